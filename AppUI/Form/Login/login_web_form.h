// The small modal window of a login through Sina Weibo (2) or QQ (1): the
// provider's page in a LoginWebContainer and a close button. It ends with 1
// once the provider's identity arrived (read it with GetThirdUserInfo), 2
// when closed.

#ifndef APPUI_FORM_LOGIN_LOGIN_WEB_FORM_H_
#define APPUI_FORM_LOGIN_LOGIN_WEB_FORM_H_

#include <string>

#include "AppUI/Form/Login/login_web_container.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/buttons/button.h"

class LoginWebForm : public velk_ui::Form {
 public:
  LoginWebForm(
      int third_user_type,
      bool login,
      LoginWebContainer::Logins logins = LoginWebContainer::Logins::Program());
  ~LoginWebForm() override;

  // Layered, then the provider's page (none for another type).
  void OnWindowCreated() override;
  int GetThirdUserInfo(std::wstring* user_id, std::wstring* token);

  LoginWebContainer* container() { return &container_; }
  velk_ui::Button* close_button() { return &close_; }

 private:
  // Held children: the button leaves the container, then the container the
  // form, as the members go.
  LoginWebContainer container_;
  int type_;
  bool login_;
  velk_ui::Button close_;
};

#endif  // APPUI_FORM_LOGIN_LOGIN_WEB_FORM_H_
