/*
 * Collects the old password, the new one and its repetition in three password boxes. OK refuses a
 * blank box or a mismatch with a message and stays open; otherwise it closes and the launcher
 * reads the boxes through GetInput.
 */
#include "AppUI/Form/modify_password_form.h"

#include "ui_framework/widgets/edit/edit_box.h"

const wchar_t ModifyPasswordForm::kTitle[] = L"修改密码";
const wchar_t ModifyPasswordForm::kEmptyMessage[] = L"密码不能为空";
const wchar_t ModifyPasswordForm::kDifferMessage[] = L"新密码与重复密码不一致";

ModifyPasswordForm::ModifyPasswordForm()
    : ModifyFormBase("ModifyPasswordForm", "ModifyPasswordFormPanel") {
  SetTitle(kTitle);
  BuildContent();
}

void ModifyPasswordForm::BuildContent() {
  AddCaptionLabel("ModifyPwd_OldPwdLabel", L"原密码:");
  AddCaptionLabel("ModifyPwd_NewPwdLabel", L"新密码:");
  AddCaptionLabel("ModifyPwd_RepeatPwdLabel", L"重复密码:");
  old_ = AddTextBox("ModifyPwd_OldPwd", true);
  new_ = AddTextBox("ModifyPwd_NewPwd", true);
  repeat_ = AddTextBox("ModifyPwd_RepeatPwd", true);
}

void ModifyPasswordForm::OnOk() {
  const std::wstring new_password = new_->GetText();
  // Blank boxes are judged before the comparison: "abc" with no repetition gets the empty message,
  // not the mismatch one.
  if (old_->GetText().empty() || new_password.empty() ||
      repeat_->GetText().empty()) {
    SetMessage(kEmptyMessage);
    return;
  }
  if (new_password != repeat_->GetText()) {
    SetMessage(kDifferMessage);
    return;
  }
  CloseWith(1);
}

// New password first, the reverse of the boxes' order.
void ModifyPasswordForm::GetInput(std::wstring* new_password,
                                  std::wstring* old_password) {
  *new_password = new_->GetText();
  *old_password = old_->GetText();
}
