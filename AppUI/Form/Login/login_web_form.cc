/*
 * Wraps the provider's page in a window and picks the page to load by the login type, waiting with
 * the load until the window has been created.
 */
#include "AppUI/Form/Login/login_web_form.h"

#include <utility>

LoginWebForm::LoginWebForm(int third_user_type,
                           bool login,
                           LoginWebContainer::Logins logins)
    : container_(std::move(logins)), type_(third_user_type), login_(login) {
  set_element_name("LoginWebForm");
  SetWindowTitle(third_user_type == kThirdUserQQ ? L"QQ账号登录"
                                                 : L"微博账号登录");
  DisableMaximize();
  AddHeldChild(&container_);
  close_.set_element_name("Close");
  close_.set_focus_on_click(false);
  close_.SetClickHandler([this](velk_ui::Control*) {
    // Posting lets the click handler return before the window handles the close. The 2 travels in
    // wParam as the end code, distinct from the 1 of an arrived identity.
    if (GetHwnd())
      PostMessageW(GetHwnd(), WM_CLOSE, 2, 0);
  });
  container_.AddHeldChild(&close_);
}

LoginWebForm::~LoginWebForm() {}

void LoginWebForm::OnWindowCreated() {
  velk_ui::Form::OnWindowCreated();
  SetLayered(true);
  if (type_ == kThirdUserQQ)
    container_.LoadQQLoginPage(login_);
  else if (type_ == kThirdUserSina)
    container_.LoadSinaLoginPage(login_);
}

int LoginWebForm::GetThirdUserInfo(std::wstring* user_id, std::wstring* token) {
  return container_.GetThirdUserInfo(user_id, token);
}
