// The native-window face of the framework's objects, and a hidden
// message-only window whose messages reach a virtual handler: the animator
// and the widgets' private timer windows receive their ticks through it.

#ifndef UI_FRAMEWORK_CORE_BASE_MESSAGE_WINDOW_H_
#define UI_FRAMEWORK_CORE_BASE_MESSAGE_WINDOW_H_

#include "platform/display.h"
#include "platform/input.h"
#include "platform/user.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/native_window.h"

namespace velk_ui {

class Window {
 public:
  // The owner destroys the window; this face never does.
  virtual ~Window() = default;
  virtual HWND GetHwnd() const = 0;
  virtual bool Create(HWND parent) = 0;
  // Brings native child windows in line with the control tree.
  virtual void SyncNativeWindow() {}

  // The window exists and is shown.
  bool IsWindowVisible() const {
    HWND hwnd = GetHwnd();
    return hwnd && ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
  }
  // Posts or sends when the window still exists; 0 otherwise.
  LRESULT PostMessageIfAlive(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND hwnd = GetHwnd();
    return hwnd && ::IsWindow(hwnd)
               ? ::PostMessageW(hwnd, message, wparam, lparam)
               : 0;
  }
  LRESULT SendMessageIfAlive(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND hwnd = GetHwnd();
    return hwnd && ::IsWindow(hwnd)
               ? ::SendMessageW(hwnd, message, wparam, lparam)
               : 0;
  }
};

class MessageWindow : public Window, public NativeWindowOwner {
 public:
  static const wchar_t kClassName[];

  MessageWindow();
  ~MessageWindow() override;

  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND GetHwnd() const override { return hwnd_; }
  // A message-only window (|parent| is not used).
  bool Create(HWND parent = nullptr) override;
  // Unhandled messages go to DefWindowProcW.
  virtual bool HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result);

 private:
  // NativeWindowOwner:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnNativeWindowCreated(HWND hwnd) override;
  void OnNativeWindowDestroyed(HWND hwnd) override;

  HWND hwnd_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_BASE_MESSAGE_WINDOW_H_
