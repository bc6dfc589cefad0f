/*
 * Wraps a message-only window whose messages go to the virtual HandleMessage. Create passes the
 * object as the creation parameter, and WindowProc stores it in the window's user data on
 * WM_NCCREATE to find it again for later messages. hwnd_ is set and cleared by WindowProc as the
 * window comes and goes, so Create can build a new window after the old one was destroyed.
 */
#include "ui_framework/core/windows/message_window.h"

#include "platform/modules.h"

namespace velk_ui {

const wchar_t MessageWindow::kClassName[] = L"qirvo_wnd_msg";

MessageWindow::MessageWindow() = default;

MessageWindow::~MessageWindow() {
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND hwnd = hwnd_;
    // The object is going: no message may reach it any more.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
  }
}

bool MessageWindow::Create(HWND) {
  if (hwnd_)
    return true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW existing = {};
  if (!GetClassInfoW(instance, kClassName, &existing)) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &MessageWindow::WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kClassName;
    RegisterClassW(&window_class);
  }
  // The returned handle is not needed: WM_NCCREATE has already set hwnd_ during this call, and it
  // stays null when creation fails before that message.
  CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                  instance, this);
  return hwnd_ != nullptr;
}

bool MessageWindow::HandleMessage(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

// static
LRESULT CALLBACK MessageWindow::WindowProc(HWND hwnd,
                                           UINT message,
                                           WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<MessageWindow*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return 1;
  }
  auto* self =
      reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Handled before HandleMessage, so a subclass cannot swallow it and leave hwnd_ pointing at a
  // dead window.
  if (message == WM_NCDESTROY) {
    LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
    if (self)
      self->hwnd_ = nullptr;
    return result;
  }
  LRESULT result = 0;
  if (self && self->HandleMessage(message, wparam, lparam, &result))
    return result;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace velk_ui
