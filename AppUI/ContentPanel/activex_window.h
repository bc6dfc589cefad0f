// A native window for a control hosted in place: a popup of the class
// "___ActiveX__Wnd__Class___" owned by the given parent, which its hosting
// control then makes a child. Its messages reach HandleMessage of the
// object the window was created for.

#ifndef APPUI_CONTENTPANEL_ACTIVEX_WINDOW_H_
#define APPUI_CONTENTPANEL_ACTIVEX_WINDOW_H_

#include "platform/user.h"
#include "ui_framework/core/base/native_window.h"

class ActivexWindow : public velk_ui::NativeWindowOwner {
 public:
  static const wchar_t kClassName[];

  ActivexWindow() = default;
  ~ActivexWindow() override;
  ActivexWindow(const ActivexWindow&) = delete;
  ActivexWindow& operator=(const ActivexWindow&) = delete;

  // Creates the window owned by |parent| (null allowed); false when it
  // cannot be made.
  virtual bool Create(HWND parent);
  virtual void PreCreateWindow(WNDCLASSW* window_class,
                               DWORD* style,
                               DWORD* ex_style) {}
  // true when handled, with |result|.
  virtual bool HandleMessage(UINT message,
                             WPARAM wparam,
                             LPARAM lparam,
                             LRESULT* result);

  HWND hwnd() const { return hwnd_; }

 protected:
  HWND hwnd_ = nullptr;

 private:
  // velk_ui::NativeWindowOwner:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override;
  void OnNativeWindowCreated(HWND hwnd) override;
  void OnNativeWindowDestroyed(HWND hwnd) override;
};

#endif  // APPUI_CONTENTPANEL_ACTIVEX_WINDOW_H_
