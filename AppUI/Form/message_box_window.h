// The skinned message box: a caption, a wrapped message, an icon and OK
// (type 0) or OK and Cancel (type 1). Made on the caller's stack for one
// question; answers 1 for OK, 2 for Cancel or the close button. UI thread
// only.

#ifndef APPUI_FORM_MESSAGE_BOX_WINDOW_H_
#define APPUI_FORM_MESSAGE_BOX_WINDOW_H_

#include <string>

#include "ui_framework/core/windows/form.h"

class CommonFormPanelBase;

namespace velk_ui {
class Image;
}

class MessageBoxWindow : public velk_ui::Form {
 public:
  enum Type { kOk = 0, kOkCancel = 1 };

  static constexpr int kMessageTextSize = 14;

  MessageBoxWindow(const std::wstring& message,
                   const std::wstring& caption,
                   int type);
  ~MessageBoxWindow() override;

  // Runs the box modally over |parent| and answers how it closed.
  static int Show(const std::wstring& caption,
                  int type,
                  HWND parent,
                  const std::wstring& message);
  // "提示" with OK and Cancel over the main window.
  static int ShowTip(const std::wstring& message);

  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::Image* icon() const { return icon_; }

 private:
  // Owned by the form (the panel) and the panel (the icon) as children.
  CommonFormPanelBase* panel_ = nullptr;
  velk_ui::Image* icon_ = nullptr;
};

#endif  // APPUI_FORM_MESSAGE_BOX_WINDOW_H_
