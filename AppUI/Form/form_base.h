// The frame of the program's dialogs that draw their own title bar: a form
// that, when its window is made, builds the title background, the title,
// the close, OK and cancel buttons, then lets the dialog add its body. A
// dialog ends by WM_CLOSE in its own window with wParam 1 (confirmed) or 2
// (cancelled or closed); its launcher runs it with velk_ui::RunModal, which
// answers that code. UI thread only.

#ifndef APPUI_FORM_FORM_BASE_H_
#define APPUI_FORM_FORM_BASE_H_

#include <stdint.h>

#include <string>

#include "ui_framework/core/windows/form.h"

namespace velk_ui {
class Button;
class Image;
class Label;
}  // namespace velk_ui

class FormBase : public velk_ui::Form {
 public:
  static constexpr uint32_t kTitleColor = 0xFF676767;
  static constexpr int kTitleTextSize = 16;
  // The title background's draw mode: tiled over its bounds.
  static constexpr int kTileDrawMode = 3;

  FormBase();
  ~FormBase() override;

  // Builds the title bar and the body first, so the skin finds them.
  bool Create(HWND owner) override;
  void OnWindowCreated() override;

  // The buttons' defaults close the dialog: OK with 1, the others with 2.
  virtual void OnOK();
  virtual void OnCancel();
  // The close button's step (the window's own OnClose is every close's).
  virtual void OnCloseClicked();
  // Adds the dialog's body, after the title bar's controls.
  virtual void BuildContent() {}
  virtual std::wstring GetTitleText();
  virtual std::wstring GetOkText();
  virtual std::wstring GetCancelText();
  virtual std::wstring GetCloseText();

  void BuildTitleBar();
  void UpdateTitleBarTexts();
  void OnTitleBarButtonClicked(velk_ui::Control* clicked);

  // Null until the window is made; owned by the form as its children.
  velk_ui::Image* title_back() const { return title_back_; }
  velk_ui::Label* title() const { return title_; }
  velk_ui::Button* close_button() const { return close_button_; }
  velk_ui::Button* ok_button() const { return ok_button_; }
  velk_ui::Button* cancel_button() const { return cancel_button_; }

 protected:
  // Posts WM_CLOSE with |code| to the dialog's window, when it has one.
  void CloseWith(int code);

 private:
  velk_ui::Button* AddTitleBarButton(const char* name);

  velk_ui::Image* title_back_ = nullptr;
  velk_ui::Label* title_ = nullptr;
  velk_ui::Button* close_button_ = nullptr;
  velk_ui::Button* ok_button_ = nullptr;
  velk_ui::Button* cancel_button_ = nullptr;
};

#endif  // APPUI_FORM_FORM_BASE_H_
