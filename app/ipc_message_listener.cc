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
    : window_(nullptr), replaced_proc_(nullptr), handler_(&DefWindowProcW) {}

IPCMessageListener::~IPCMessageListener() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(replaced_proc_));
    DestroyWindow(window_);
  }
  UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
}

HWND IPCMessageListener::Create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &DefWindowProcW;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  RegisterClassW(&window_class);  // already registered is fine
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, instance, nullptr);
  if (!window_)
    return nullptr;
  AllowCopyData(window_);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  replaced_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  return window_;
}

// static
LRESULT CALLBACK IPCMessageListener::SubclassProc(HWND window,
                                                  UINT message,
                                                  WPARAM wparam,
                                                  LPARAM lparam) {
  auto* listener = reinterpret_cast<IPCMessageListener*>(
      GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!listener)
    return DefWindowProcW(window, message, wparam, lparam);
  CHECK(listener->handler_);
  return listener->handler_(window, message, wparam, lparam);
}

}  // namespace DataExchange
