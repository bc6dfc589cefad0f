// The logged-in listener's profile: nick name, head picture, sex, birthday
// with its zodiac sign, the bound mail, the password and a logout link.
// Sex and birthday are edited in place and sent together on OK; nick name,
// head picture, mail and password each open their change dialog and are
// sent when it is confirmed. The user manager's answers refresh the
// fields. UI thread only.

#ifndef APPUI_FORM_ABOUT_ME_FORM_H_
#define APPUI_FORM_ABOUT_ME_FORM_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "AppUI/Form/date_wrapper.h"
#include "AppUI/Form/text_list_model.h"
#include "base/scoped_observer.h"
#include "base/task.h"
#include "core/user/user_manager.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/label/label.h"

class CommonFormPanelBase;

namespace velk_ui {
class Button;
class Combobox;
class DefaultImage;
}  // namespace velk_ui

// At least 4 characters ending in ".com" (any case) with an at sign.
bool IsValidMailName(const std::wstring& name);

class AboutMeForm : public velk_ui::Form,
                    public velk_ui::Label::EventListener,
                    public UserInfoEventObserver,
                    public UserManagerInfoObserver,
                    public LoginEventObserver {
 public:
  static constexpr int kHeadSize = 90;
  static constexpr int kHideDelayMs = 10;
  static const wchar_t kNotBound[];
  static const wchar_t kBindMail[];
  static const wchar_t kChangeMail[];
  static const wchar_t kBadMailMessage[];
  static const wchar_t kAlterFailed[];
  static const wchar_t kFetchFailed[];
  static const wchar_t kChangingHead[];

  explicit AboutMeForm(UserManager* users);
  AboutMeForm();
  ~AboutMeForm() override;

  void OnWindowCreated() override;
  virtual void OnOk();

  void OnLabelClicked(velk_ui::Label* label, int part) override;
  void ChangeHeadImage(velk_ui::Control* clicked);
  void ChangeNickName(velk_ui::Control* clicked);
  void OnMouseEnterNickName(velk_ui::Control* control);
  void OnMouseLeaveNickName(velk_ui::Control* control);

  // UserInfoEventObserver:
  void OnUserHeadChanged(int32_t user_id,
                         int32_t ok,
                         const std::wstring& text) override;
  void OnAlterPwd(int32_t code, const std::wstring& text) override;
  void OnAlterInfo(int32_t code,
                   const std::wstring& text,
                   int32_t flags) override;
  // UserManagerInfoObserver:
  void OnChangingUserHeadImage(int32_t user_id) override;
  // LoginEventObserver: nothing.
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override {}
  void OnLogout(int32_t user_id) override {}

  // The change dialog running over this one; null between them.
  velk_ui::Form* running_child() const { return running_child_; }
  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::Label* nick_name() const { return nick_name_; }
  velk_ui::Button* edit_nick_name_button() const { return edit_nick_; }
  velk_ui::Label* mail_value() const { return mail_value_; }
  velk_ui::Label* mail_link() const { return modify_mail_; }
  velk_ui::Label* password_link() const { return modify_password_; }
  velk_ui::Label* logout_link() const { return logout_; }
  velk_ui::Label* constellation() const { return constellation_; }
  velk_ui::Combobox* sex_box() const { return sex_box_; }
  velk_ui::DefaultImage* head() const { return head_; }
  const velk_ui::Bitmap& head_bitmap() const { return head_bitmap_; }
  DateWrapper* date() const { return date_.get(); }

 private:
  void BuildContent();
  std::shared_ptr<UserInfo> User() const;
  velk_ui::Label* AddLabel(const char* name, const wchar_t* text, bool link);
  void SetNickNameText(const std::wstring& text);
  void HideNickNameButton();
  void UpdateConstellation();
  void ShowSex(int sex);
  void UpdateMail();
  // Shows the user's head picture scaled to |width| x |height|.
  void ShowHead(int width, int height);
  // Runs |child| modally over this dialog; its close code.
  int RunChild(velk_ui::Form* child);
  void CloseWith(int code);

  UserManager* const users_;
  // The controls belong to the panel, the panel to the form.
  CommonFormPanelBase* panel_ = nullptr;
  velk_ui::Label* logout_ = nullptr;
  velk_ui::Label* mail_value_ = nullptr;
  velk_ui::Label* modify_mail_ = nullptr;
  velk_ui::Label* modify_password_ = nullptr;
  velk_ui::Label* constellation_ = nullptr;
  velk_ui::Button* edit_nick_ = nullptr;
  bool hovered_ = false;
  bool saving_ = false;
  // The fields OK sent: the answer to that save names exactly them, where
  // the profile's load, asked for at creation, answers for all of them and
  // may come after the save went out.
  int32_t saving_flags_ = 0;
  // The sex the box was last given from the profile: a box that shows
  // another holds the listener's pick, which a load must not undo.
  int shown_sex_ = 0;
  velk_ui::Bitmap head_bitmap_;
  TextListModel sex_model_;
  velk_ui::Combobox* sex_box_ = nullptr;
  velk_ui::DefaultImage* head_ = nullptr;
  velk_ui::Label* nick_name_ = nullptr;
  std::unique_ptr<DateWrapper> date_;
  velk_ui::Form* running_child_ = nullptr;
  base::ScopedObserver<UserInfoEventObserver> observed_user_info_{this};
  base::ScopedObserver<UserManagerInfoObserver> observed_manager_info_{this};
  base::ScopedObserver<LoginEventObserver> observed_logins_{this};
  // Last: the delayed hide is dropped when the dialog goes.
  ScopedRunnableMethodFactory<AboutMeForm> tasks_;
};

#endif  // APPUI_FORM_ABOUT_ME_FORM_H_
