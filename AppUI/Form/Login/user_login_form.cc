/*
 * Runs the dialog that logs a user in or registers one, with a single set of widgets switched
 * between the two modes. Input is checked here and passed to the user manager, whose answers come
 * back through the observer methods: code 1 closes the window, another code shows its text.
 * Remembered accounts are copied into a list model behind the combobox, and a row leaves it only
 * when the manager reports the deletion. The QQ and Weibo buttons run a nested modal window, and
 * their outcome arrives by the same login result. Without a user manager the form still shows but
 * sends nothing.
 */
#include "AppUI/Form/Login/user_login_form.h"

#include <map>
#include <memory>

#include "AppUI/Form/Login/login_web_form.h"
#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/main_window_form.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "network/service_list.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/icon_button.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/edit/edit_box.h"

namespace {

constexpr uint32_t kCheckBoxTextColor = 0xFF999999;

bool IsOn(velk_ui::CheckBoxButton* box) {
  return box->check_state() == velk_ui::CheckBoxButton::kFull;
}

}  // namespace

bool IsValidAccountName(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && dot > 0 &&
         name.find(L'@') != std::wstring::npos;
}

const wchar_t UserLoginForm::kLoginTitle[] = L"用户登录";
const wchar_t UserLoginForm::kRegisterTitle[] = L"用户注册";
const wchar_t UserLoginForm::kLoginButton[] = L"登 录";
const wchar_t UserLoginForm::kRegisterButton[] = L"注 册";
const wchar_t UserLoginForm::kToRegisterLink[] = L"注册新账号";
const wchar_t UserLoginForm::kToLoginLink[] = L"已有账号，直接登录";
const wchar_t UserLoginForm::kBadNameMessage[] = L"用户名不符合规范";
const wchar_t UserLoginForm::kPasswordsDifferMessage[] =
    L"密码与确认密码不一致！";
const wchar_t UserLoginForm::kLoggingInMessage[] = L"正在登录...";
const wchar_t UserLoginForm::kRegisteringMessage[] = L"正在注册...";

// UserListModel --------------------------------------------------------------

UserLoginForm::UserListModel::UserListModel(
    const std::vector<std::shared_ptr<UserHistoryItem>>& history) {
  // Keys number the accepted entries in history order, while each goes in at the front, so rows
  // run backwards. Entries A, B, C become row 0 = C with key 2, row 1 = B with key 1 and row 2 = A
  // with key 0.
  int key = 0;
  for (const auto& item : history) {
    // Null entries, nameless ones and those with a nonzero LocalLoginMode are left out and use up
    // no key.
    if (!item || item->UserName.empty() || item->LocalLoginMode != 0)
      continue;
    InsertFront(key++, item);
  }
}

int UserLoginForm::UserListModel::RowCount() {
  return static_cast<int>(items_.size());
}

std::wstring UserLoginForm::UserListModel::GetText(int row, int) {
  if (row < 0 || row >= RowCount())
    return std::wstring();
  return items_[row].second->UserName;
}

// On a bad index it returns false and leaves both outputs as they were. The item is shared with
// the model, not copied.
bool UserLoginForm::UserListModel::GetItem(
    int index,
    int* key,
    std::shared_ptr<UserHistoryItem>* item) {
  if (index < 0 || index >= RowCount())
    return false;
  *key = items_[index].first;
  *item = items_[index].second;
  return true;
}

void UserLoginForm::UserListModel::RemoveAt(int index) {
  if (index < 0 || index >= RowCount())
    return;
  // Erased before the notice, so whoever reacts to it already sees the new row count.
  items_.erase(items_.begin() + index);
  NotifyItemsRemoved(index, 1);
}

// Gives the row, not the key; the two differ because rows shift with insertions and removals. -1
// means no such user.
int UserLoginForm::UserListModel::FindTuid(int32_t tuid) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].second->TUID == tuid)
      return static_cast<int>(i);
  }
  return -1;
}

void UserLoginForm::UserListModel::InsertFront(
    int key,
    std::shared_ptr<UserHistoryItem> item) {
  items_.insert(items_.begin(), std::make_pair(key, std::move(item)));
  NotifyItemsAdded(0, 1);
}

// UserLoginForm --------------------------------------------------------------

UserLoginForm::UserLoginForm(int mode)
    : UserLoginForm(mode, UserManager::GetInstance()) {}

// A null |users| is accepted: the history is then empty, no observer is added and each request is
// skipped.
UserLoginForm::UserLoginForm(int mode, UserManager* users)
    : users_(users), mode_(mode) {
  DisableMaximize();
  set_element_name("UserLoginForm");
  panel_ = AddChild(std::make_unique<CommonFormPanelBase>());
  panel_->set_element_name("UserLoginFormPanel");
  panel_->ok_handler = [this](velk_ui::Control* clicked) {
    OnOkClicked(clicked);
  };
  panel_->ok_button()->SetText(kLoginButton);
  panel_->SetTitle(kLoginTitle);

  save_password_ = AddCheckBox("SavePassword", L"记住密码");
  auto_login_ = AddCheckBox("AutoLogin", L"自动登录");
  // Logging in by itself needs the password: the two boxes move together.
  auto_login_->SetClickHandler([this](velk_ui::Control*) {
    if (IsOn(auto_login_))
      save_password_->SetCheckState(velk_ui::CheckBoxButton::kFull);
  });
  save_password_->SetClickHandler([this](velk_ui::Control*) {
    if (save_password_->check_state() == velk_ui::CheckBoxButton::kClear)
      auto_login_->SetCheckState(velk_ui::CheckBoxButton::kClear);
  });

  mode_link_ = AddLabel("LoginOrRegister", kToRegisterLink, true);
  forgot_ = AddLabel("FogotPassword", L"忘记密码？", true);
  other_login_ = AddLabel("OtherLogin", L"其它账号登录：", false);

  // The model is a copy of the history taken now; later it changes only through RemoveAt. It has
  // to exist before the combobox is given it.
  model_ = std::make_unique<UserListModel>(
      users_ ? users_->GetUserHistory()
             : std::vector<std::shared_ptr<UserHistoryItem>>());
  user_box_ = std::make_unique<velk_ui::Combobox>();
  panel_->AddHeldChild(user_box_.get());
  user_box_->set_element_name("ComboBox_User");
  user_box_->set_auto_complete(true);
  user_box_->SetModel(model_.get());
  user_box_->SetEmailPlaceholder();
  user_box_->set_close_buttons(true);
  user_box_->set_selection_function(
      [this](velk_ui::Combobox* box, int row) { OnUserSelected(box, row); });
  user_box_->set_row_close_function([this](velk_ui::Combobox* box, int row) {
    OnUserDeleteClicked(box, row);
  });

  register_name_ = AddEditBox("UserName", L"请输入您的邮箱", false);
  register_name_->SetVisible(false);
  password_ = AddEditBox("Password", L"请输入您的密码", true);
  confirm_ = AddEditBox("PasswordConfirm", L"请确认您的密码", true);
  confirm_->SetVisible(false);

  // -1 stands for the first row, the last usable history entry. This comes after the boxes it
  // fills have been made.
  SelectRememberedUser(-1);

  qq_ = panel_->AddChild(std::make_unique<velk_ui::IconButton>());
  qq_->set_element_name("QQLogin");
  qq_->SetText(L"QQ账号");
  qq_->SetClickHandler([this](velk_ui::Control*) { RunWebLogin(1); });
  sina_ = panel_->AddChild(std::make_unique<velk_ui::IconButton>());
  sina_->set_element_name("SinaLogin");
  sina_->SetText(L"微博账号");
  sina_->SetClickHandler([this](velk_ui::Control*) { RunWebLogin(2); });

  // The widgets are built in their login look, so only registering needs the switch. Calling it
  // for a login as well would wipe the remembered password just filled in.
  if (mode_ == kRegister)
    ApplyMode();

  // Observed last, when the widgets that the results write to exist.
  if (users_) {
    observed_logins_.Add(users_, &UserManager::AddLoginObserver,
                         &UserManager::RemoveLoginObserver);
    observed_user_info_.Add(users_, &UserManager::AddUserInfoObserver,
                            &UserManager::RemoveUserInfoObserver);
    observed_manager_info_.Add(users_, &UserManager::AddManagerInfoObserver,
                               &UserManager::RemoveManagerInfoObserver);
  }
}

UserLoginForm::~UserLoginForm() {
  // The window is destroyed while the members are still there, since they go only after this body.
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

void UserLoginForm::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
}

velk_ui::CheckBoxButton* UserLoginForm::AddCheckBox(const char* name,
                                                    const wchar_t* text) {
  auto* box = panel_->AddChild(std::make_unique<velk_ui::CheckBoxButton>());
  box->set_element_name(name);
  box->SetText(text);
  for (int look : {velk_ui::Button::kNormal, velk_ui::Button::kHover,
                   velk_ui::Button::kDown}) {
    box->set_text_color_of(look, kCheckBoxTextColor);
  }
  box->SetCheckState(velk_ui::CheckBoxButton::kFull);
  return box;
}

velk_ui::Label* UserLoginForm::AddLabel(const char* name,
                                        const wchar_t* text,
                                        bool link) {
  // A link reports its clicks to this form through OnLabelClicked. A plain label gets no listener
  // and lets the mouse through.
  auto* label =
      panel_->AddChild(std::make_unique<velk_ui::Label>(link ? this : nullptr));
  label->set_element_name(name);
  label->SetText(text);
  if (!link)
    label->SetMouseTransparent(true);
  return label;
}

velk_ui::EditBox* UserLoginForm::AddEditBox(const char* name,
                                            const wchar_t* placeholder,
                                            bool password) {
  // No cut, copy and paste menu.
  auto* box = panel_->AddChild(std::make_unique<velk_ui::EditBox>(nullptr));
  box->set_element_name(name);
  box->set_tab_stop(true);
  box->set_placeholder(placeholder);
  if (password) {
    box->set_password(true);
    // Only the two password boxes notify the form, so OnReturnKey has just these to tell apart.
    box->set_notify_handler(this);
  }
  return box;
}

void UserLoginForm::OnOkClicked(velk_ui::Control* clicked) {
  // An empty password ends the click silently, in either mode and before the name is checked.
  if (password_->GetText().empty())
    return;
  if (mode_ == kLogin)
    DoLogin();
  else
    DoRegister();
}

// Return submits from the last box of the current mode: the password when logging in, the
// confirmation when registering. In the password box while registering it does nothing.
void UserLoginForm::OnReturnKey(velk_ui::EditBox* box) {
  if (box == password_ && mode_ == kLogin && !user_box_->GetText().empty())
    DoLogin();
  else if (box == confirm_ && mode_ == kRegister &&
           !register_name_->GetText().empty())
    DoRegister();
}

// Only starts the login. The message stays until OnLoginResult replaces it or closes the window.
void UserLoginForm::DoLogin() {
  const std::wstring name = user_box_->GetText();
  if (!CheckAccountName(name))
    return;
  if (users_) {
    users_->Login(name, password_->GetText(), IsOn(save_password_),
                  IsOn(auto_login_));
  }
  panel_->SetMessage(kLoggingInMessage);
}

void UserLoginForm::DoRegister() {
  const std::wstring name = register_name_->GetText();
  if (!CheckAccountName(name))
    return;
  // Compared before the manager is called, so a mistyped password never reaches the registration.
  if (confirm_->GetText() != password_->GetText()) {
    panel_->SetMessage(kPasswordsDifferMessage);
    return;
  }
  if (users_)
    users_->Register(name, password_->GetText(), std::wstring());
  panel_->SetMessage(kRegisteringMessage);
}

// Clears the previous message first, so an old error does not outlive a new attempt. An empty name
// is refused without a word, a malformed one with a message.
bool UserLoginForm::CheckAccountName(const std::wstring& name) {
  panel_->SetMessage(std::wstring());
  if (name.empty())
    return false;
  if (!IsValidAccountName(name)) {
    panel_->SetMessage(kBadNameMessage);
    return false;
  }
  return true;
}

void UserLoginForm::OnLabelClicked(velk_ui::Label* label, int part) {
  if (label == forgot_) {
    OpenUrlInBrowser(ForgottenPasswordUrl(),
                     std::map<std::wstring, std::wstring>());
    return;
  }
  if (label != mode_link_)
    return;
  panel_->SetMessage(std::wstring());
  mode_ = mode_ == kLogin ? kRegister : kLogin;
  ApplyMode();
}

// Both modes share the password box, so its text is cleared with the confirmation. The two name
// boxes take turns being visible and keep their text, so switching back finds the name again.
void UserLoginForm::ApplyMode() {
  const bool login = mode_ == kLogin;
  auto_login_->SetVisible(login);
  save_password_->SetVisible(login);
  user_box_->SetVisible(login);
  mode_link_->SetText(login ? kToRegisterLink : kToLoginLink);
  panel_->ok_button()->SetText(login ? kLoginButton : kRegisterButton);
  panel_->SetTitle(login ? kLoginTitle : kRegisterTitle);
  password_->SetText(L"");
  confirm_->SetText(L"");
  confirm_->SetVisible(!login);
  register_name_->SetVisible(!login);
}

// static
std::wstring UserLoginForm::ForgottenPasswordUrl() {
  // The web host of the user service's address.
  std::string base = ServiceList::DefaultServiceUrl(kServiceUser);
  const size_t scheme = base.find("://");
  const size_t path =
      base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (path != std::string::npos)
    base.resize(path);
  return UTF8ToWide(base + "/find_pwd/index.html");
}

void UserLoginForm::SelectRememberedUser(int index) {
  if (index == -1)
    index = 0;
  // With an empty model even row 0 is out of range, and the boxes keep what they hold.
  if (index < 0 || index >= model_->RowCount())
    return;
  // Reset first, so an account without a saved password does not show the one of the account
  // chosen before.
  password_->SetText(L"");
  save_password_->SetCheckState(velk_ui::CheckBoxButton::kFull);
  auto_login_->SetCheckState(velk_ui::CheckBoxButton::kFull);
  int key = 0;
  std::shared_ptr<UserHistoryItem> item;
  if (!model_->GetItem(index, &key, &item))
    return;
  user_box_->SetText(item->UserName.c_str());
  if (!item->SavePassword.empty())
    password_->SetText(item->SavePassword.c_str());
  // With either flag set, both boxes follow the entry: remembered but not automatic gives a tick
  // and a clear box. With neither set, both keep the ticks given above.
  if (item->RememberPassword || item->AutoLogin) {
    save_password_->SetCheckState(item->RememberPassword
                                      ? velk_ui::CheckBoxButton::kFull
                                      : velk_ui::CheckBoxButton::kClear);
    auto_login_->SetCheckState(item->AutoLogin
                                   ? velk_ui::CheckBoxButton::kFull
                                   : velk_ui::CheckBoxButton::kClear);
  }
}

void UserLoginForm::OnUserSelected(velk_ui::Combobox* box, int index) {
  // The box hands the row of its filtered list; the model's index is its
  // selection.
  SelectRememberedUser(box ? box->selected_index() : index);
}

void UserLoginForm::OnUserDeleteClicked(velk_ui::Combobox* box, int index) {
  if (index == -1)
    index = 0;
  int key = 0;
  std::shared_ptr<UserHistoryItem> item;
  if (!model_->GetItem(index, &key, &item))
    return;
  // The row goes once the manager confirms.
  if (users_)
    users_->DeleteUserHistory(item->TUID);
}

void UserLoginForm::OnUserHistoryDelete(int32_t tuid) {
  const int index = model_->FindTuid(tuid);
  if (index < 0)
    return;
  int key = 0;
  std::shared_ptr<UserHistoryItem> item;
  // The shared pointer keeps the item alive past its removal from the model.
  model_->GetItem(index, &key, &item);
  // The boxes are emptied only if they show the deleted account; another name being typed is left
  // alone.
  if (user_box_->GetText() == item->UserName) {
    user_box_->SetText(L"");
    password_->SetText(L"");
  }
  model_->RemoveAt(index);
}

// Takes 1 for QQ and 2 for Weibo. The window lives on this stack frame, which holds because
// RunModal returns only when its loop has ended. Its end code is ignored, as closing this form is
// left to the login result.
void UserLoginForm::RunWebLogin(int third_user_type) {
  LoginWebForm web(third_user_type, true,
                   LoginWebContainer::Logins::Of(users_));
  // Owned by the main window if there is one, otherwise by this form.
  velk_ui::Form* main = GetMainWindowForm();
  if (!web.Create(main ? main->GetHwnd() : GetHwnd()))
    return;
  // The login itself ends in OnLoginResult.
  velk_ui::RunModal(&web);
}

void UserLoginForm::CloseWith(int code) {
  // Posted, so the observer call that led here returns before the window closes. Without a live
  // window nothing happens.
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, code, 0);
}

void UserLoginForm::OnLoginResult(std::shared_ptr<UserSession> session,
                                  int32_t code,
                                  const std::wstring& text) {
  // Web logins end here too, as they go through the same manager. A failure leaves the form open
  // for another try.
  if (code == 1)
    CloseWith(1);
  else
    panel_->SetMessage(text);
}

void UserLoginForm::OnRegisterResult(int32_t user_id,
                                     int32_t code,
                                     const std::wstring& text) {
  // A successful registration ends the dialog with the same 1 as a login, so the caller cannot
  // tell them apart by the code.
  if (code == 1)
    CloseWith(1);
  else
    panel_->SetMessage(text);
}

void UserLoginForm::OnCheckUserName(int32_t code, const std::wstring& text) {
  // A good name changes nothing, so a message already showing stays.
  if (code != 1)
    panel_->SetMessage(text);
}
