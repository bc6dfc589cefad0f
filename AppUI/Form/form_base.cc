/*
 * Builds the shared title bar of a dialog and turns its buttons into a closing code. Create builds
 * the controls before the window, calling the virtual text getters and BuildContent so that a
 * dialog supplies its own wording and body. Clicks go through OnTitleBarButtonClicked to the
 * virtual handlers, whose defaults end in CloseWith.
 */
#include "AppUI/Form/form_base.h"

#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"

FormBase::FormBase() {
  DisableMaximize();
}

FormBase::~FormBase() = default;

bool FormBase::Create(HWND owner) {
  // Built here and not in the constructor, where virtual calls would not reach the derived dialog.
  // The test keeps a second Create from adding the controls again.
  if (!title_)
    BuildTitleBar();
  return Form::Create(owner);
}

void FormBase::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
}

void FormBase::OnOK() {
  CloseWith(1);
}

void FormBase::OnCancel() {
  CloseWith(2);
}

void FormBase::OnCloseClicked() {
  CloseWith(2);
}

std::wstring FormBase::GetTitleText() {
  return std::wstring();
}

std::wstring FormBase::GetOkText() {
  return L"确定";
}

std::wstring FormBase::GetCancelText() {
  return L"取消";
}

std::wstring FormBase::GetCloseText() {
  return std::wstring();
}

void FormBase::BuildTitleBar() {
  auto title_back = std::make_unique<velk_ui::Image>();
  title_back->set_element_name("FormTitleBack");
  title_back->set_no_focus(true);
  title_back->SetMouseTransparent(true);
  title_back->set_draw_mode(kTileDrawMode);
  title_back_ = AddChild(std::move(title_back));

  auto title = std::make_unique<velk_ui::Label>(nullptr);
  title->set_element_name("FormTitle");
  title->set_text_color(kTitleColor);
  title->set_text_size(kTitleTextSize);
  title->set_vertical_alignment(1);
  title->SetMouseTransparent(true);
  title_ = AddChild(std::move(title));

  close_button_ = AddTitleBarButton("FormCloseButton");
  ok_button_ = AddTitleBarButton("FormOKButton");
  cancel_button_ = AddTitleBarButton("FormCancelButton");
  // Has to follow the three buttons, since it sets their texts without a null check.
  UpdateTitleBarTexts();
  BuildContent();
}

velk_ui::Button* FormBase::AddTitleBarButton(const char* name) {
  auto button = std::make_unique<velk_ui::Button>();
  button->set_element_name(name);
  button->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnTitleBarButtonClicked(clicked); });
  return AddChild(std::move(button));
}

void FormBase::UpdateTitleBarTexts() {
  // Before the title bar is built there is nothing to update; BuildTitleBar calls this itself.
  if (!title_)
    return;
  const std::wstring title = GetTitleText();
  if (title != title_->GetText())
    title_->SetText(title);
  // The title bar draws the title; the desktop names the window by it.
  SetWindowTitle(title);
  close_button_->SetText(GetCloseText().c_str());
  ok_button_->SetText(GetOkText().c_str());
  cancel_button_->SetText(GetCancelText().c_str());
}

void FormBase::OnTitleBarButtonClicked(velk_ui::Control* clicked) {
  if (!clicked)
    return;
  // The sender is told apart by pointer, and the virtual call lets a dialog replace one step, as
  // FeedbackForm does with OnOK.
  if (clicked == cancel_button_)
    OnCancel();
  else if (clicked == close_button_)
    OnCloseClicked();
  else if (clicked == ok_button_)
    OnOK();
}

// Posted rather than sent, so the click handler returns before the window handles the close. The
// code travels in wParam, and without a live window nothing happens.
void FormBase::CloseWith(int code) {
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, code, 0);
}
