/*
 * Connects windows to owner objects through one shared window procedure. The owner pointer travels
 * as the creation parameter, is kept in the window's user data from WM_NCCREATE to WM_NCDESTROY,
 * and receives the messages in between. Without an owner, messages get the default handling.
 */
#include "ui_framework/core/base/native_window.h"

#include "platform/modules.h"

namespace velk_ui {

namespace {

LRESULT CALLBACK NativeWindowProc(HWND hwnd,
                                  UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* owner = static_cast<NativeWindowOwner*>(create->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    if (owner)
      owner->OnNativeWindowCreated(hwnd);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  // Null for messages that come before WM_NCCREATE and after DetachNativeWindow.
  auto* owner = reinterpret_cast<NativeWindowOwner*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY) {
    LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
    // Cleared before the owner is told, and the owner is not used afterwards.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (owner)
      owner->OnNativeWindowDestroyed(hwnd);
    return result;
  }
  LRESULT result = 0;
  if (owner &&
      owner->HandleNativeMessage(hwnd, message, wparam, lparam, &result)) {
    // The handler may have deleted the owner, so only the local result is used.
    return result;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

HWND CreateNativeWindow(WNDCLASSW window_class,
                        NativeWindowOwner* owner,
                        const NativeWindowParams& params) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  window_class.lpfnWndProc = &NativeWindowProc;
  window_class.hInstance = instance;
  WNDCLASSW existing = {};
  // A class of this name with another procedure would make windows whose messages do not reach the
  // owner.
  if (GetClassInfoW(instance, window_class.lpszClassName, &existing) &&
      existing.lpfnWndProc != &NativeWindowProc) {
    UnregisterClassW(window_class.lpszClassName, instance);
  }
  // Registering a class that exists with this procedure changes nothing.
  RegisterClassW(&window_class);
  const RECT& bounds = params.bounds;
  return CreateWindowExW(params.ex_style, window_class.lpszClassName,
                         params.title, params.style, bounds.left, bounds.top,
                         bounds.right - bounds.left, bounds.bottom - bounds.top,
                         params.parent, nullptr, instance, owner);
}

NativeWindowOwner* NativeWindowOwnerOf(HWND hwnd) {
  // The user data is a plain pointer, used only on the thread that made the window.
  if (!hwnd || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
    return nullptr;
  // Another procedure may keep something else in the user data, so it is not read as an owner.
  if (GetWindowLongPtrW(hwnd, GWLP_WNDPROC) !=
      reinterpret_cast<LONG_PTR>(&NativeWindowProc)) {
    return nullptr;
  }
  return reinterpret_cast<NativeWindowOwner*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void DetachNativeWindow(HWND hwnd) {
  if (NativeWindowOwnerOf(hwnd))
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
}

}  // namespace velk_ui
