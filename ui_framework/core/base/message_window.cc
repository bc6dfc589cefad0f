/*
 * Ties a C++ object to a message-only window. Create makes the window, the window procedure
 * reports its handle and messages back through the private overrides, and these pass messages on
 * to the virtual HandleMessage.
 */
#include "ui_framework/core/base/message_window.h"
#include "ui_framework/core/base/ui_thread.h"

namespace velk_ui {

const wchar_t MessageWindow::kClassName[] = L"qirvo_wnd_msg";

MessageWindow::MessageWindow() = default;

MessageWindow::~MessageWindow() {
  if (hwnd_ && IsWindow(hwnd_)) {
    HWND hwnd = hwnd_;
    // The object is going: no message may reach it any more.
    DetachNativeWindow(hwnd);
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
  }
}

bool MessageWindow::Create(HWND) {
  DCHECK_ON_UI_THREAD();
  if (hwnd_)
    return true;
  WNDCLASSW window_class = {};
  window_class.lpszClassName = kClassName;
  // hwnd_ is not assigned here: OnNativeWindowCreated sets it while the window is still being
  // created.
  return CreateNativeWindow(window_class, this, {0, 0, RECT{}, HWND_MESSAGE}) !=
         nullptr;
}

bool MessageWindow::HandleMessage(UINT, WPARAM, LPARAM, LRESULT*) {
  return false;
}

bool MessageWindow::HandleNativeMessage(HWND,
                                        UINT message,
                                        WPARAM wparam,
                                        LPARAM lparam,
                                        LRESULT* result) {
  return HandleMessage(message, wparam, lparam, result);
}

void MessageWindow::OnNativeWindowCreated(HWND hwnd) {
  hwnd_ = hwnd;
}

// Lets the destructor skip a window that is already gone, and lets Create make a new one.
void MessageWindow::OnNativeWindowDestroyed(HWND) {
  hwnd_ = nullptr;
}

}  // namespace velk_ui
