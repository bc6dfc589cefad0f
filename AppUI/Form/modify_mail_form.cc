/*
 * Asks for a mail address and a password in one of two modes chosen at construction, bind or
 * change, which differ only in title and password placeholder. OK tests the boxes and closes; the
 * launcher then pulls the text out with GetInput.
 */
#include "AppUI/Form/modify_mail_form.h"

#include "ui_framework/widgets/edit/edit_box.h"

const wchar_t ModifyMailForm::kChangeTitle[] = L"修改绑定邮箱";
const wchar_t ModifyMailForm::kBindTitle[] = L"绑定邮箱";
const wchar_t ModifyMailForm::kBindPlaceholder[] =
    L"首次绑定邮箱请设置登录密码";
const wchar_t ModifyMailForm::kEmptyMessage[] = L"邮箱或密码不能为空";

ModifyMailForm::ModifyMailForm(bool change)
    : ModifyFormBase("ModifyMailForm", "ModifyMailFormPanel") {
  BuildContent(change);
  SetTitle(change ? kChangeTitle : kBindTitle);
}

void ModifyMailForm::BuildContent(bool change) {
  AddCaptionLabel("ModifyMail_NewMailLabel", L"新邮箱:");
  AddCaptionLabel("ModifyMail_PasswordLabel", L"当前密码:");
  new_mail_ = AddTextBox("ModifyMail_NewMail", false);
  password_ = AddTextBox("ModifyMail_Password", true);
  // Without a bound mail the account has no password of its own yet.
  if (!change)
    password_->set_placeholder(kBindPlaceholder);
}

void ModifyMailForm::OnOk() {
  // Only emptiness counts: a box holding one space passes.
  if (password_->GetText().empty() || new_mail_->GetText().empty()) {
    SetMessage(kEmptyMessage);
    return;
  }
  CloseWith(1);
}

// Password first, mail second: swapped arguments would still compile.
void ModifyMailForm::GetInput(std::wstring* password, std::wstring* new_mail) {
  *password = password_->GetText();
  *new_mail = new_mail_->GetText();
}
