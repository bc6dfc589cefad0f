/*
 * Owns a message-only window and answers its messages with a replaceable handler. Create() makes
 * the window through velk_ui and opens it to WM_COPYDATA; from then on HandleNativeMessage returns
 * whatever handler_ gives. The destructor and OnNativeWindowDestroyed both clear window_, so a
 * window already gone is not destroyed again.
 */
#include "app/ipc_message_listener.h"

#include "base/logging.h"
#include "platform/modules.h"

namespace DataExchange {

namespace {

const wchar_t kClassName[] = L"IPCMessageListener";

typedef BOOL(WINAPI* ChangeWindowMessageFilterFn)(UINT message, DWORD flag);
typedef BOOL(WINAPI* ChangeWindowMessageFilterExFn)(HWND window,
                                                    UINT message,
                                                    DWORD action,
                                                    void* extra);
const DWORD kMessageFilterAdd = 1;
const DWORD kMessageFilterAllow = 1;

// Lets WM_COPYDATA from processes of lower integrity through, where the
// system has such a filter.
void AllowCopyData(HWND window) {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (!user)
    return;
  auto change =
      reinterpret_cast<ChangeWindowMessageFilterFn>(reinterpret_cast<void*>(
          GetProcAddress(user, "ChangeWindowMessageFilter")));
  // Both functions are looked up at run time, so the program still loads where user32 lacks one.
  // The first opens the whole process to the message; the second, tried only when the first is
  // missing, opens just this window.
  if (change) {
    change(WM_COPYDATA, kMessageFilterAdd);
    return;
  }
  auto change_ex =
      reinterpret_cast<ChangeWindowMessageFilterExFn>(reinterpret_cast<void*>(
          GetProcAddress(user, "ChangeWindowMessageFilterEx")));
  if (change_ex)
    change_ex(window, WM_COPYDATA, kMessageFilterAllow, nullptr);
}

}  // namespace

IPCMessageListener::IPCMessageListener()
    : window_(nullptr), handler_(&DefWindowProcW) {}

IPCMessageListener::~IPCMessageListener() {
  if (window_ && IsWindow(window_)) {
    // Its last messages find no listener half gone.
    HWND window = window_;
    velk_ui::DetachNativeWindow(window);
    window_ = nullptr;
    DestroyWindow(window);
  }
  // A class cannot be unregistered while a window of it exists, so this follows DestroyWindow.
  UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

HWND IPCMessageListener::Create() {
  WNDCLASSW window_class = {};
  window_class.lpszClassName = kClassName;
  // The handler is set once the window is made: until then the default
  // procedure answers.
  window_ = velk_ui::CreateNativeWindow(window_class, this,
                                        {0, 0, RECT{0, 0, 0, 0}, HWND_MESSAGE});
  if (!window_)
    return nullptr;
  AllowCopyData(window_);
  return window_;
}

bool IPCMessageListener::HandleNativeMessage(HWND hwnd,
                                             UINT message,
                                             WPARAM wparam,
                                             LPARAM lparam,
                                             LRESULT* result) {
  CHECK(handler_);
  *result = handler_(hwnd, message, wparam, lparam);
  // No message is passed on from here: a handler must itself call DefWindowProcW for those it does
  // not want.
  return true;
}

void IPCMessageListener::OnNativeWindowDestroyed(HWND hwnd) {
  if (window_ == hwnd)
    window_ = nullptr;
}

}  // namespace DataExchange
