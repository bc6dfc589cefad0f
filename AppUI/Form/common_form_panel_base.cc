/*
 * Builds the shared parts of a dialog panel and decides what a click on its buttons does. Every
 * button leads to a virtual click method, which looks up the handler assigned at that moment and,
 * if there is none, posts a close message with a result code to the window that holds the panel.
 */
#include "AppUI/Form/common_form_panel_base.h"

#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"

// The virtual call made here runs this class's BuildButtons; an override in a subclass is not
// reached during construction.
CommonFormPanelBase::CommonFormPanelBase() {
  BuildButtons();
}

CommonFormPanelBase::~CommonFormPanelBase() {
  cancel_handler = nullptr;
  close_handler = nullptr;
  ok_handler = nullptr;
}

void CommonFormPanelBase::BuildButtons() {
  auto title = std::make_unique<velk_ui::Label>(nullptr);
  title->set_element_name("Title");
  title->SetMouseTransparent(true);
  title->set_horizontal_alignment(0);
  title->set_vertical_alignment(1);
  title->set_text_color(kTitleColor);
  title_ = AddChild(std::move(title));

  auto message = std::make_unique<velk_ui::Label>(nullptr);
  message->set_element_name("Message");
  message->SetMouseTransparent(true);
  message->set_horizontal_alignment(1);
  message_ = AddChild(std::move(message));

  ok_button_ = AddButton(L"确定", "Confirm");
  // The lambda goes through OnOkClicked instead of capturing ok_handler, so a handler assigned
  // after construction still takes effect.
  ok_button_->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnOkClicked(clicked); });
  close_button_ = AddButton(L"", "Close");
  close_button_->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnCancelClicked(clicked); });
  cancel_button_ = AddButton(L"取消", "Cancel");
  cancel_button_->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnCancelClicked(clicked); });
}

velk_ui::Button* CommonFormPanelBase::AddButton(const wchar_t* text,
                                                const char* name) {
  auto button = std::make_unique<velk_ui::Button>();
  button->set_element_name(name);
  button->SetText(text);
  button->set_no_focus(true);
  return AddChild(std::move(button));
}

void CommonFormPanelBase::OnOkClicked(velk_ui::Control* clicked) {
  if (ok_handler) {
    // A copy: the handler may replace itself or end the dialog.
    ClickHandler handler = ok_handler;
    handler(clicked);
    return;
  }
  CloseWindowWith(1);
}

// Serves both the close and the cancel button and tells them apart by the clicked pointer. Neither
// borrows the other's handler: with only cancel_handler set, the close button closes the window
// with 2. The local copy keeps the running handler alive if it replaces itself.
void CommonFormPanelBase::OnCancelClicked(velk_ui::Control* clicked) {
  ClickHandler handler;
  if (clicked == close_button_ && close_handler)
    handler = close_handler;
  else if (clicked == cancel_button_ && cancel_handler)
    handler = cancel_handler;
  if (handler) {
    handler(clicked);
    return;
  }
  CloseWindowWith(2);
}

void CommonFormPanelBase::SetTitle(const std::wstring& text) {
  title_->SetText(text);
  if (velk_ui::WindowContainer* window = GetWindowContainer())
    window->SetWindowTitle(text);
}

void CommonFormPanelBase::SetMessage(const std::wstring& text) {
  message_->SetText(text);
}

void CommonFormPanelBase::CloseWindowWith(int code) {
  velk_ui::WindowContainer* window = GetWindowContainer();
  // Posting lets the click finish before the window handles WM_CLOSE; the code travels in wParam.
  if (window && window->GetHwnd() && IsWindow(window->GetHwnd()))
    PostMessageW(window->GetHwnd(), WM_CLOSE, code, 0);
}
