/*
 * Gives small editing dialogs their common frame: a panel with a title and message, helpers that
 * add captions and text boxes to it, and a way to close with a code. The panel's OK button leads
 * to OnOk.
 */
#include "AppUI/Form/modify_form_base.h"

#include "AppUI/Form/common_form_panel_base.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"

ModifyFormBase::ModifyFormBase(const char* name, const char* panel_name) {
  set_element_name(name);
  DisableMaximize();
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name(panel_name);
  panel_ = AddChild(std::move(panel));
  // The handler captures this form, which owns the panel as its child.
  panel_->ok_handler = [this](velk_ui::Control*) { OnOk(); };
}

ModifyFormBase::~ModifyFormBase() {
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void ModifyFormBase::OnWindowCreated() {
  Form::OnWindowCreated();
  // Done here and not in the constructor, because the window exists only now.
  SetLayered(true);
}

std::wstring ModifyFormBase::GetMessage() const {
  return panel_->GetMessageLabel()->GetText();
}

velk_ui::Label* ModifyFormBase::AddCaptionLabel(const char* name,
                                                const wchar_t* text) {
  auto label = std::make_unique<velk_ui::Label>(nullptr);
  label->set_element_name(name);
  label->SetMouseTransparent(true);
  label->set_horizontal_alignment(kCaptionAlignment);
  label->SetText(text);
  return panel_->AddChild(std::move(label));
}

velk_ui::EditBox* ModifyFormBase::AddTextBox(const char* name, bool password) {
  // No cut, copy and paste menu; no tab stop.
  auto box = std::make_unique<velk_ui::EditBox>(nullptr);
  box->set_element_name(name);
  box->set_tab_stop(false);
  box->set_password(password);
  return panel_->AddChild(std::move(box));
}

void ModifyFormBase::SetTitle(const wchar_t* title) {
  panel_->SetTitle(title);
}

void ModifyFormBase::SetMessage(const wchar_t* text) {
  panel_->SetMessage(text);
}

void ModifyFormBase::CloseWith(int code) {
  // Posted, not sent, so a button handler that calls this returns before the close is processed.
  // The code travels in wparam.
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, code, 0);
}
