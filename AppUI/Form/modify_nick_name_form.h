// Takes a new nick name; anything but an empty box is accepted.

#ifndef APPUI_FORM_MODIFY_NICK_NAME_FORM_H_
#define APPUI_FORM_MODIFY_NICK_NAME_FORM_H_

#include <string>

#include "AppUI/Form/modify_form_base.h"

class ModifyNickNameForm : public ModifyFormBase {
 public:
  static const wchar_t kTitle[];
  static const wchar_t kPlaceholder[];
  static const wchar_t kEmptyMessage[];

  ModifyNickNameForm();

  void OnOk() override;
  // Empty until OK accepted a name.
  std::wstring GetNickName() const { return nick_name_; }

  velk_ui::EditBox* nick_name_box() const { return box_; }

 private:
  void BuildContent();

  // Owned by the panel.
  velk_ui::EditBox* box_ = nullptr;
  std::wstring nick_name_;
};

#endif  // APPUI_FORM_MODIFY_NICK_NAME_FORM_H_
