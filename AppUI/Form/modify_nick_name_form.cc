/*
 * Asks for one nick name in a single box and keeps a copy when OK accepts it, so a cancelled
 * dialog hands back an empty string.
 */
#include "AppUI/Form/modify_nick_name_form.h"

#include "AppUI/Form/common_form_panel_base.h"
#include "ui_framework/widgets/edit/edit_box.h"

const wchar_t ModifyNickNameForm::kTitle[] = L"修改昵称";
const wchar_t ModifyNickNameForm::kPlaceholder[] = L"输入新昵称";
const wchar_t ModifyNickNameForm::kEmptyMessage[] = L"昵称不能为空";

ModifyNickNameForm::ModifyNickNameForm()
    : ModifyFormBase("ModifyNickNameForm", "ModifyNickNameFormPanel") {
  BuildContent();
}

void ModifyNickNameForm::BuildContent() {
  panel()->set_no_focus(true);
  box_ = AddTextBox("ModifyNickNameForm_NickName", false);
  box_->set_placeholder(kPlaceholder);
  SetTitle(kTitle);
}

void ModifyNickNameForm::OnOk() {
  // One reading is both tested and stored. Nothing is trimmed, so a single space passes as a name.
  const std::wstring text = box_->GetText();
  if (text.empty()) {
    SetMessage(kEmptyMessage);
    return;
  }
  nick_name_ = text;
  CloseWith(1);
}
