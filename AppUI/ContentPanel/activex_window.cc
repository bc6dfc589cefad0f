/*
 * Keeps the native window behind a hosted control: the framework's callbacks set and clear hwnd_,
 * and messages go through HandleNativeMessage to the virtual HandleMessage.
 */
#include "AppUI/ContentPanel/activex_window.h"

#include "platform/input.h"

const wchar_t ActivexWindow::kClassName[] = L"___ActiveX__Wnd__Class___";

namespace {

// The window style: WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN.
const DWORD kStyle = 0x86000000;

}  // namespace

ActivexWindow::~ActivexWindow() {
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND hwnd = hwnd_;
    // Derived parts are already gone, so messages forwarded during this call reach ActivexWindow's
    // own HandleMessage, not an override.
    DestroyWindow(hwnd);
  }
  hwnd_ = nullptr;
}

bool ActivexWindow::Create(HWND parent) {
  WNDCLASSW window_class = {};
  window_class.style = CS_BYTEALIGNWINDOW;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kClassName;
  DWORD style = kStyle, ex_style = 0;
  // Called after the defaults are filled in, so an override can change the window class and both
  // styles.
  PreCreateWindow(&window_class, &style, &ex_style);
  // The window is known (hwnd_) from its first message on.
  velk_ui::CreateNativeWindow(window_class, this,
                              {ex_style, style, {100, 100, 700, 300}, parent});
  return hwnd_ != nullptr;
}

bool ActivexWindow::HandleMessage(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

bool ActivexWindow::HandleNativeMessage(HWND,
                                        UINT message,
                                        WPARAM wparam,
                                        LPARAM lparam,
                                        LRESULT* result) {
  return HandleMessage(message, wparam, lparam, result);
}

void ActivexWindow::OnNativeWindowCreated(HWND hwnd) {
  hwnd_ = hwnd;
}

void ActivexWindow::OnNativeWindowDestroyed(HWND hwnd) {
  // A report about some other window must not clear the current handle.
  if (hwnd_ == hwnd)
    hwnd_ = nullptr;
}
