// Changes the account's password: the old one (judged by the service), the
// new one and its repetition, which must match.

#ifndef APPUI_FORM_MODIFY_PASSWORD_FORM_H_
#define APPUI_FORM_MODIFY_PASSWORD_FORM_H_

#include <string>

#include "AppUI/Form/modify_form_base.h"

class ModifyPasswordForm : public ModifyFormBase {
 public:
  static const wchar_t kTitle[];
  static const wchar_t kEmptyMessage[];
  static const wchar_t kDifferMessage[];

  ModifyPasswordForm();

  void OnOk() override;
  void GetInput(std::wstring* new_password, std::wstring* old_password);

  velk_ui::EditBox* old_box() const { return old_; }
  velk_ui::EditBox* new_box() const { return new_; }
  velk_ui::EditBox* repeat_box() const { return repeat_; }

 private:
  void BuildContent();

  // Owned by the panel.
  velk_ui::EditBox* old_ = nullptr;
  velk_ui::EditBox* new_ = nullptr;
  velk_ui::EditBox* repeat_ = nullptr;
};

#endif  // APPUI_FORM_MODIFY_PASSWORD_FORM_H_
