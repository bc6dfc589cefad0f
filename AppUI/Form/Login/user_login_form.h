// The modal dialog of a login or a registration with the user service. Login
// mode offers the remembered accounts in a combo box (the latest first);
// register mode asks for the password twice. Requests go through the user
// manager and its answers come back through its observers: a success closes
// the dialog with 1, a failure shows the service's text and keeps what was
// typed. Two buttons log in through Sina Weibo or QQ in the web login
// window. UI thread only.

#ifndef APPUI_FORM_LOGIN_USER_LOGIN_FORM_H_
#define APPUI_FORM_LOGIN_USER_LOGIN_FORM_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/scoped_observer.h"
#include "core/user/user_manager.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/list/table_model.h"

class CommonFormPanelBase;

namespace velk_ui {
class CheckBoxButton;
class Combobox;
class EditBox;
class IconButton;
}  // namespace velk_ui

// The account name rule: a '.' after the first character (the last '.'
// counts) and an at sign anywhere.
bool IsValidAccountName(const std::wstring& name);

class UserLoginForm : public velk_ui::Form,
                      public velk_ui::Label::EventListener,
                      public velk_ui::TxNotifyHandler,
                      public LoginEventObserver,
                      public UserInfoEventObserver,
                      public UserManagerInfoObserver {
 public:
  enum Mode { kLogin = 0, kRegister = 1 };

  // The remembered accounts of name-and-password logins, in the reverse
  // order of the user manager's list (the latest login first).
  class UserListModel : public velk_ui::TableModel {
   public:
    explicit UserListModel(
        const std::vector<std::shared_ptr<UserHistoryItem>>& history);

    int RowCount() override;
    std::wstring GetText(int row, int column) override;

    bool GetItem(int index, int* key, std::shared_ptr<UserHistoryItem>* item);
    void RemoveAt(int index);
    // The index of the first item of account |tuid|; -1 when none.
    int FindTuid(int32_t tuid) const;

   private:
    void InsertFront(int key, std::shared_ptr<UserHistoryItem> item);

    std::vector<std::pair<int, std::shared_ptr<UserHistoryItem>>> items_;
  };

  static const wchar_t kLoginTitle[];
  static const wchar_t kRegisterTitle[];
  static const wchar_t kLoginButton[];
  static const wchar_t kRegisterButton[];
  static const wchar_t kToRegisterLink[];
  static const wchar_t kToLoginLink[];
  static const wchar_t kBadNameMessage[];
  static const wchar_t kPasswordsDifferMessage[];
  static const wchar_t kLoggingInMessage[];
  static const wchar_t kRegisteringMessage[];

  UserLoginForm(int mode, UserManager* users);
  explicit UserLoginForm(int mode);
  ~UserLoginForm() override;

  void OnWindowCreated() override;

  void OnOkClicked(velk_ui::Control* clicked);
  // The two links.
  void OnLabelClicked(velk_ui::Label* label, int part) override;
  void OnReturnKey(velk_ui::EditBox* box) override;
  void OnUserSelected(velk_ui::Combobox* box, int index);
  void OnUserDeleteClicked(velk_ui::Combobox* box, int index);
  // -1 stands for the first remembered account.
  void SelectRememberedUser(int index);

  // LoginEventObserver:
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;
  void OnLogout(int32_t user_id) override {}
  void OnRegisterResult(int32_t user_id,
                        int32_t code,
                        const std::wstring& text) override;
  // UserInfoEventObserver:
  void OnCheckUserName(int32_t code, const std::wstring& text) override;
  // UserManagerInfoObserver:
  void OnUserHistoryDelete(int32_t tuid) override;

  // The password recovery page of the user service's web host.
  static std::wstring ForgottenPasswordUrl();

  int mode() const { return mode_; }
  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::Combobox* user_box() const { return user_box_.get(); }
  velk_ui::EditBox* register_name_box() const { return register_name_; }
  velk_ui::EditBox* password_box() const { return password_; }
  velk_ui::EditBox* confirm_box() const { return confirm_; }
  velk_ui::CheckBoxButton* save_password_box() const { return save_password_; }
  velk_ui::CheckBoxButton* auto_login_box() const { return auto_login_; }
  velk_ui::Label* mode_link() const { return mode_link_; }
  velk_ui::Label* forgot_link() const { return forgot_; }
  velk_ui::IconButton* qq_button() const { return qq_; }
  velk_ui::IconButton* sina_button() const { return sina_; }
  UserListModel* model() const { return model_.get(); }

 private:
  void DoLogin();
  void DoRegister();
  // Clears the last message; false for an empty name (nothing said) and for
  // a name the service would refuse (said on the panel).
  bool CheckAccountName(const std::wstring& name);
  // Lays the form out for |mode_|.
  void ApplyMode();
  void RunWebLogin(int third_user_type);
  void CloseWith(int code);
  velk_ui::CheckBoxButton* AddCheckBox(const char* name, const wchar_t* text);
  velk_ui::Label* AddLabel(const char* name, const wchar_t* text, bool link);
  velk_ui::EditBox* AddEditBox(const char* name,
                               const wchar_t* placeholder,
                               bool password);

  UserManager* const users_;
  int mode_;
  // The controls belong to the panel, the panel to the form; the combo box
  // is the form's, held by the panel.
  CommonFormPanelBase* panel_ = nullptr;
  velk_ui::EditBox* register_name_ = nullptr;
  velk_ui::EditBox* password_ = nullptr;
  velk_ui::CheckBoxButton* save_password_ = nullptr;
  velk_ui::CheckBoxButton* auto_login_ = nullptr;
  velk_ui::Label* mode_link_ = nullptr;
  velk_ui::EditBox* confirm_ = nullptr;
  velk_ui::Label* other_login_ = nullptr;
  velk_ui::Label* forgot_ = nullptr;
  // Outlives the combo box, which reads it until it goes.
  std::unique_ptr<UserListModel> model_;
  // Held by the panel; goes before the model it reads.
  std::unique_ptr<velk_ui::Combobox> user_box_;
  velk_ui::IconButton* qq_ = nullptr;
  velk_ui::IconButton* sina_ = nullptr;
  base::ScopedObserver<LoginEventObserver> observed_logins_{this};
  base::ScopedObserver<UserInfoEventObserver> observed_user_info_{this};
  base::ScopedObserver<UserManagerInfoObserver> observed_manager_info_{this};
};

#endif  // APPUI_FORM_LOGIN_USER_LOGIN_FORM_H_
