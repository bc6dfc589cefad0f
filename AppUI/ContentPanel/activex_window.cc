#include "AppUI/ContentPanel/activex_window.h"

#include "platform/input.h"
#include "platform/kernel.h"
#include "platform/window_manager.h"

const wchar_t ActivexWindow::kClassName[] = L"___ActiveX__Wnd__Class___";

namespace {

// The window style: WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN.
const DWORD kStyle = 0x86000000;

bool OfThisProcess(HWND hwnd) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  return process == GetCurrentProcessId();
}

}  // namespace

ActivexWindow::~ActivexWindow() {
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND hwnd = hwnd_;
    DestroyWindow(hwnd);
  }
  hwnd_ = nullptr;
}

bool ActivexWindow::Create(HWND parent) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_BYTEALIGNWINDOW;
  window_class.lpfnWndProc = &ActivexWindow::StaticWindowProc;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  DWORD style = kStyle, ex_style = 0;
  PreCreateWindow(&window_class, &style, &ex_style);
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  if (GetClassInfoExW(nullptr, kClassName, &existing) &&
      existing.lpfnWndProc != window_class.lpfnWndProc) {
    UnregisterClassW(kClassName, nullptr);
  }
  RegisterClassExW(&window_class);
  CreateWindowExW(ex_style, kClassName, nullptr, style, 100, 100, 600, 200,
                  parent, nullptr, nullptr, this);
  return hwnd_ != nullptr;
}

bool ActivexWindow::HandleMessage(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

LRESULT CALLBACK ActivexWindow::StaticWindowProc(HWND hwnd,
                                                 UINT message,
                                                 WPARAM wparam,
                                                 LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<ActivexWindow*>(create->lpCreateParams);
    if (self) {
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    return 1;
  }
  auto* self =
      reinterpret_cast<ActivexWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
  if (!self || !OfThisProcess(hwnd))
    return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->WindowProc(hwnd, message, wparam, lparam);
}

LRESULT ActivexWindow::WindowProc(HWND hwnd,
                                  UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam) {
  if (message == WM_NCDESTROY) {
    LRESULT result = CallWindowProcW(previous_, hwnd, message, wparam, lparam);
    SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
    hwnd_ = nullptr;
    return result;
  }
  LRESULT result = 0;
  if (HandleMessage(message, wparam, lparam, &result))
    return result;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}
