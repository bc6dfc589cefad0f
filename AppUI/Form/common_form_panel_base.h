// The body of a dialog that is a plain form: a title line, a message line
// and three buttons (OK, close, cancel). A click runs the handler the
// dialog assigned, or else closes the dialog's window by WM_CLOSE with 1
// (OK) or 2 (close, cancel). The dialog names the panel after itself
// followed by "Panel" and adds its own controls to it. UI thread only.

#ifndef APPUI_FORM_COMMON_FORM_PANEL_BASE_H_
#define APPUI_FORM_COMMON_FORM_PANEL_BASE_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "ui_framework/core/controls/container.h"

namespace velk_ui {
class Button;
class Label;
}  // namespace velk_ui

class CommonFormPanelBase : public velk_ui::Container {
 public:
  typedef std::function<void(velk_ui::Control* clicked)> ClickHandler;

  static constexpr uint32_t kTitleColor = 0xFF676767;

  CommonFormPanelBase();
  ~CommonFormPanelBase() override;

  virtual void OnCancelClicked(velk_ui::Control* clicked);
  virtual void OnOkClicked(velk_ui::Control* clicked);
  virtual void BuildButtons();

  // Shows |text| in the title line and names the dialog's window by it
  // (the panel is in the dialog's window by then).
  void SetTitle(const std::wstring& text);
  // Shows a message in the message line (a refused input, a result).
  void SetMessage(const std::wstring& text);
  velk_ui::Label* GetMessageLabel() const { return message_; }

  // Owned by the panel as its children.
  velk_ui::Label* title() const { return title_; }
  velk_ui::Button* ok_button() const { return ok_button_; }
  velk_ui::Button* close_button() const { return close_button_; }
  velk_ui::Button* cancel_button() const { return cancel_button_; }

  // Empty: the click closes the dialog.
  ClickHandler ok_handler;
  ClickHandler close_handler;
  ClickHandler cancel_handler;

 private:
  velk_ui::Button* AddButton(const wchar_t* text, const char* name);
  // Posts WM_CLOSE with |code| to the panel's window, when it has one.
  void CloseWindowWith(int code);

  velk_ui::Label* title_ = nullptr;
  velk_ui::Label* message_ = nullptr;
  velk_ui::Button* ok_button_ = nullptr;
  velk_ui::Button* close_button_ = nullptr;
  velk_ui::Button* cancel_button_ = nullptr;
};

#endif  // APPUI_FORM_COMMON_FORM_PANEL_BASE_H_
