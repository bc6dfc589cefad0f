#include "AppUI/Form/form_base.h"

#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/label/label.h"

FormBase::FormBase() {
  DisableMaximize();
}

FormBase::~FormBase() = default;

bool FormBase::Create(HWND owner) {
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
  title_back_ = new velk_ui::Image();
  title_back_->set_element_name("FormTitleBack");
  title_back_->set_no_focus(true);
  title_back_->SetMouseTransparent(true);
  title_back_->set_draw_mode(kTileDrawMode);
  AddChild(title_back_);

  title_ = new velk_ui::Label(nullptr);
  title_->set_element_name("FormTitle");
  title_->set_text_color(kTitleColor);
  title_->set_text_size(kTitleTextSize);
  title_->set_vertical_alignment(1);
  title_->SetMouseTransparent(true);
  AddChild(title_);

  close_button_ = AddTitleBarButton("FormCloseButton");
  ok_button_ = AddTitleBarButton("FormOKButton");
  cancel_button_ = AddTitleBarButton("FormCancelButton");
  UpdateTitleBarTexts();
  BuildContent();
}

velk_ui::Button* FormBase::AddTitleBarButton(const char* name) {
  velk_ui::Button* button = new velk_ui::Button();
  button->set_element_name(name);
  button->SetClickHandler(
      [this](velk_ui::Control* clicked) { OnTitleBarButtonClicked(clicked); });
  AddChild(button);
  return button;
}

void FormBase::UpdateTitleBarTexts() {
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
  if (clicked == cancel_button_)
    OnCancel();
  else if (clicked == close_button_)
    OnCloseClicked();
  else if (clicked == ok_button_)
    OnOK();
}

void FormBase::CloseWith(int code) {
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, code, 0);
}
