// Binds a mail address to the account (bind mode, which also sets the
// account's login password) or changes the bound one, with the password.
// Both boxes must be filled; the address rule is the launcher's.

#ifndef APPUI_FORM_MODIFY_MAIL_FORM_H_
#define APPUI_FORM_MODIFY_MAIL_FORM_H_

#include <string>

#include "AppUI/Form/modify_form_base.h"

class ModifyMailForm : public ModifyFormBase {
 public:
  static const wchar_t kChangeTitle[];
  static const wchar_t kBindTitle[];
  static const wchar_t kBindPlaceholder[];
  static const wchar_t kEmptyMessage[];

  // |change|: the account already has a bound mail.
  explicit ModifyMailForm(bool change);

  void OnOk() override;
  void GetInput(std::wstring* password, std::wstring* new_mail);

  velk_ui::EditBox* password_box() const { return password_; }
  velk_ui::EditBox* mail_box() const { return new_mail_; }

 private:
  void BuildContent(bool change);

  // Owned by the panel.
  velk_ui::EditBox* password_ = nullptr;
  velk_ui::EditBox* new_mail_ = nullptr;
};

#endif  // APPUI_FORM_MODIFY_MAIL_FORM_H_
