/*
 * Shows the session user's profile and turns edits into requests on the user manager. BuildContent
 * fills the controls from the UserInfo the session already holds, and OnWindowCreated then asks
 * for fresh data, which arrives in OnAlterInfo. Sex and birthday wait in their boxes until OnOk
 * sends them in one request, while the other changes are sent after their own dialog, run through
 * RunChild, closes with 1. The fields saving_ and saving_flags_ tie an answer to the OK that
 * caused it, and that answer, if it reports success, closes the form with 1.
 */
#include "AppUI/Form/about_me_form.h"

#include <wctype.h>

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_pictures.h"
#include "AppUI/Form/modify_mail_form.h"
#include "AppUI/Form/modify_nick_name_form.h"
#include "AppUI/Form/modify_password_form.h"
#include "AppUI/Form/modify_user_head_form.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "core/user/user_info.h"
#include "core/user/user_session.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/image/default_image.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kLinkHoverColor = 0xFFB8E1FF;
constexpr int kNickNameTextSize = 14;
constexpr int kHandCursor = 0x7F89;  // IDC_HAND

}  // namespace

bool IsValidMailName(const std::wstring& name) {
  // The size test must come first: for a shorter name size() - 4 would wrap around and substr
  // would throw. "@com" passes this line with exactly 4 characters and fails below, because its
  // tail is "@com" and not ".com".
  if (name.size() < 4 || name.find(L'@') == std::wstring::npos)
    return false;
  std::wstring tail = name.substr(name.size() - 4);
  for (wchar_t& c : tail)
    c = static_cast<wchar_t>(towlower(c));
  return tail == L".com";
}

const wchar_t AboutMeForm::kNotBound[] = L"未绑定";
const wchar_t AboutMeForm::kBindMail[] = L"绑定邮箱";
const wchar_t AboutMeForm::kChangeMail[] = L"修改绑定邮箱";
const wchar_t AboutMeForm::kBadMailMessage[] = L"用户名不符合规范";
const wchar_t AboutMeForm::kAlterFailed[] = L"用户资料修改失败";
const wchar_t AboutMeForm::kFetchFailed[] = L"用户资料获取失败";
const wchar_t AboutMeForm::kChangingHead[] = L"正在切换";

AboutMeForm::AboutMeForm() : AboutMeForm(UserManager::GetInstance()) {}

AboutMeForm::AboutMeForm(UserManager* users)
    : users_(users), sex_model_({L"美女", L"帅哥"}), tasks_(this) {
  DisableMaximize();
  set_element_name("AboutMeForm");
  // The profile draws no title line; the desktop still names its window.
  SetWindowTitle(L"个人资料");
  auto panel = std::make_unique<CommonFormPanelBase>();
  panel->set_element_name("AboutMeFormPanel");
  panel_ = AddChild(std::move(panel));
  BuildContent();
  // Registered only after BuildContent, because the callbacks write to controls whose pointers are
  // null until then.
  observed_user_info_.Add(users_, &UserManager::AddUserInfoObserver,
                          &UserManager::RemoveUserInfoObserver);
  observed_manager_info_.Add(users_, &UserManager::AddManagerInfoObserver,
                             &UserManager::RemoveManagerInfoObserver);
  observed_logins_.Add(users_, &UserManager::AddLoginObserver,
                       &UserManager::RemoveLoginObserver);
}

AboutMeForm::~AboutMeForm() {
  tasks_.RevokeAll();
  // The boxes belong to the panel and outlive the models.
  sex_box_->SetModel(nullptr);
  date_.reset();
  // A window still open is destroyed here, while the members its messages may reach are alive.
  if (GetHwnd())
    DestroyWindow(GetHwnd());
}

// Asks the manager on each call instead of keeping the pointer, so callers read the session that
// is current now.
std::shared_ptr<UserInfo> AboutMeForm::User() const {
  return users_->GetUserSession()->GetUserInfo();
}

velk_ui::Label* AboutMeForm::AddLabel(const char* name,
                                      const wchar_t* text,
                                      bool link) {
  // Only a link gets this form as its listener, which is how its clicks reach OnLabelClicked.
  auto label = std::make_unique<velk_ui::Label>(link ? this : nullptr);
  label->set_element_name(name);
  label->SetText(text);
  if (link)
    label->set_underline_on_hover(true);
  else
    label->SetMouseTransparent(true);
  return panel_->AddChild(std::move(label));
}

// The order matters: UpdateMail writes to the mail and password labels, ShowSex to the combobox,
// and the constellation label reads date_, so each comes after what it uses.
void AboutMeForm::BuildContent() {
  const std::shared_ptr<UserInfo> user = User();
  AddLabel("AboutMe_SexLabel", L"性别", false);
  AddLabel("AboutMe_BirthdayLabel", L"生日", false);
  AddLabel("AboutMe_ConstellationLabel", L"星座", false);
  AddLabel("AboutMe_MailLabel", L"邮箱", false);
  logout_ = AddLabel("AboutMe_Logout", L"退出登录", true);
  logout_->set_underline_on_hover(false);
  logout_->set_text_color(kWhite);
  logout_->SetHoverTextColor(kLinkHoverColor);
  hovered_ = false;

  // Stays empty until OnWindowCreated sets the name through SetNickNameText, which also places the
  // edit button beside it.
  nick_name_ = AddLabel("AboutMe_NickName", L"", true);
  nick_name_->set_text_size(kNickNameTextSize);
  nick_name_->set_text_color(kWhite);
  auto edit_nick = std::make_unique<velk_ui::Button>();
  edit_nick->set_element_name("AboutMe_EditNickNameBtn");
  edit_nick->SetClickHandler(
      [this](velk_ui::Control* clicked) { ChangeNickName(clicked); });
  edit_nick->SetVisible(false);
  edit_nick_ = panel_->AddChild(std::move(edit_nick));
  // Both controls share the hover handlers, so hovered_ holds for the name and its button alike.
  for (velk_ui::Control* control :
       {static_cast<velk_ui::Control*>(nick_name_),
        static_cast<velk_ui::Control*>(edit_nick_)}) {
    control->SetMouseEnterHandler(
        [this](velk_ui::Control* c) { OnMouseEnterNickName(c); });
    control->SetMouseLeaveHandler(
        [this](velk_ui::Control* c) { OnMouseLeaveNickName(c); });
  }

  mail_value_ = AddLabel("AboutMe_MailValue", L"", false);
  modify_mail_ = AddLabel("AboutMe_ModifyMail", L"", true);
  modify_password_ = AddLabel("AboutMe_ModifyPassword", L"修改密码", true);
  UpdateMail();

  auto sex_box = std::make_unique<velk_ui::Combobox>();
  sex_box->set_element_name("AboutMe_SexCombobox");
  sex_box->set_auto_complete(true);
  // The row number doubles as the profile's sex value: OnOk sends selected_index() as it is, and
  // ShowSex selects the stored value as a row.
  sex_box->SetModel(&sex_model_);
  sex_box->SetSelectedIndex(0);
  sex_box->SetReadOnly();
  sex_box_ = panel_->AddChild(std::move(sex_box));
  ShowSex(user->GetSex());

  date_ = std::make_unique<DateWrapper>(panel_);
  date_->SetDateText(user->GetBirthday());
  // The handler writes to constellation_, which is still null here, so it must not run before the
  // label below exists.
  date_->set_change_handler([this] { UpdateConstellation(); });
  constellation_ = AddLabel("AboutMe_Constellation",
                            GetConstellationName(*date_).c_str(), false);

  auto head = std::make_unique<velk_ui::DefaultImage>();
  head->set_element_name("AboutMe_Head");
  head->set_cursor_id(kHandCursor);
  head->SetClickHandler(
      [this](velk_ui::Control* clicked) { ChangeHeadImage(clicked); });
  head_ = panel_->AddChild(std::move(head));
  ShowHead(kHeadSize, kHeadSize);

  panel_->ok_handler = [this](velk_ui::Control*) { OnOk(); };
}

void AboutMeForm::OnWindowCreated() {
  Form::OnWindowCreated();
  SetLayered(true);
  SetNickNameText(User()->GetNickName());
  // The answer arrives as OnAlterInfo.
  users_->GetUserInfo();
}

void AboutMeForm::UpdateMail() {
  const std::wstring mail = User()->GetUserName();
  mail_value_->SetText(mail.empty() ? kNotBound : mail);
  modify_mail_->SetText(mail.empty() ? kBindMail : kChangeMail);
  // An empty user name means no mail is bound, and without one the password link is hidden.
  modify_password_->SetVisible(!mail.empty());
}

void AboutMeForm::UpdateConstellation() {
  constellation_->SetText(GetConstellationName(*date_));
}

// Moves the box and shown_sex_ together, since OnAlterInfo takes a difference between them for the
// listener's own pick.
void AboutMeForm::ShowSex(int sex) {
  sex_box_->SetSelectedIndex(sex);
  shown_sex_ = sex;
}

void AboutMeForm::ShowHead(int width, int height) {
  std::shared_ptr<const std::string> bytes = User()->GetHeadImage();
  velk_ui::Bitmap picture;
  if (!bytes || width <= 0 || height <= 0 ||
      !form_pictures::DecodeBytes(*bytes, &picture)) {
    return;
  }
  velk_ui::Bitmap scaled;
  velk_ui::ScaleBitmap(&scaled, picture, width, height);
  // SetImage takes a pointer, so the picture lives in a member and not in a local that ends with
  // this call.
  head_bitmap_ = scaled.Copy();
  head_->SetImage(&head_bitmap_);
  // Removes the text OnChangingUserHeadImage put in the picture's place.
  head_->SetText(L"");
}

void AboutMeForm::SetNickNameText(const std::wstring& text) {
  if (nick_name_->GetText() != text)
    nick_name_->SetText(text);
  nick_name_->FitWidthToText();
  // The edit mark follows the name's right edge.
  const RECT label = nick_name_->GetBounds();
  // Only the left and right edges move and the width is kept: with the label ending at 150, a
  // button 20 wide goes to 150..170.
  RECT button = edit_nick_->GetBounds();
  const int width = button.right - button.left;
  button.left = label.right;
  button.right = label.right + width;
  edit_nick_->SetBounds(&button);
  // An empty name has no width to hover: its button is the only way in.
  if (text.empty())
    edit_nick_->SetVisible(true);
  else
    HideNickNameButton();
}

void AboutMeForm::OnMouseEnterNickName(velk_ui::Control* control) {
  hovered_ = true;
  if (!edit_nick_->IsVisible())
    edit_nick_->SetVisible(true);
}

void AboutMeForm::OnMouseLeaveNickName(velk_ui::Control* control) {
  hovered_ = false;
  // Later, so that moving from the name onto its button keeps the button.
  if (MessageLoop* loop = qirvo::GetMainMessageLoop()) {
    loop->PostDelayedTask(
        FROM_HERE, tasks_.NewRunnableMethod(&AboutMeForm::HideNickNameButton),
        kHideDelayMs);
  }
}

// Reads hovered_ when the delayed task runs, not when it was posted: if the pointer reached the
// button within those 10 ms, hovered_ is true again and the button stays.
void AboutMeForm::HideNickNameButton() {
  if (!hovered_ && edit_nick_->IsVisible() && !nick_name_->GetText().empty())
    edit_nick_->SetVisible(false);
}

void AboutMeForm::OnOk() {
  // Cleared on every OK, because the form stays open after a failed save and OK can be pressed
  // again.
  saving_ = false;
  saving_flags_ = 0;
  const std::shared_ptr<UserInfo> user = User();
  UserAlterInfo info;
  const int sex = sex_box_->selected_index();
  if (sex != user->GetSex()) {
    info.flags = kAlterSex;
    info.sex = sex;
    saving_ = true;
  }
  const base::Time::Exploded& date = date_->date();
  base::Time::Exploded local = date;
  const base::Time time = base::Time::FromLocalExploded(local);
  const int64_t seconds = time.is_null() ? 0 : time.ToTimeT();
  // Without a stored birthday the boxes show 1970-01-01; that is no
  // change until the listener picks a date.
  const bool unset = user->GetBirthday().empty() && !date_->changed();
  // The stored birthday is decimal seconds as text. With none stored, a picked date is sent even
  // if it comes to 0, since "0" differs from the empty string.
  if (!unset && std::to_wstring(seconds) != user->GetBirthday()) {
    info.flags |= kAlterBirthday;
    info.birthday = seconds;
    saving_ = true;
  }
  if (saving_) {
    // Recorded before the request goes out, so its answer can be matched however soon it comes.
    // The form then stays open until OnAlterInfo closes it.
    saving_flags_ = info.flags;
    users_->AlterUserInfo(info);
  } else {
    CloseWith(0);
  }
}

// A child that can't be created returns 2, which the callers treat like a cancel, since they go on
// only with 1.
int AboutMeForm::RunChild(velk_ui::Form* child) {
  if (!child->Create(GetHwnd()))
    return 2;
  running_child_ = child;
  const int code = velk_ui::RunModal(child);
  running_child_ = nullptr;
  return code;
}

void AboutMeForm::OnLabelClicked(velk_ui::Label* label, int part) {
  if (label == modify_mail_) {
    const bool bound = !User()->GetUserName().empty();
    ModifyMailForm form(bound);
    if (RunChild(&form) != 1)
      return;
    std::wstring password;
    std::wstring mail;
    form.GetInput(&password, &mail);
    // Checked after the mail dialog has closed, so the refusal shows on the profile's own panel
    // and nothing is sent.
    if (!IsValidMailName(mail)) {
      panel_->SetMessage(kBadMailMessage);
      return;
    }
    if (!bound) {
      users_->BindLocalUser(mail, password);
    } else {
      UserAlterInfo info;
      info.flags = kAlterUserName;
      info.user_name = mail;
      // What was typed, not the session's: an outside login has none, and
      // the service is the one to judge it.
      info.password = password;
      users_->AlterUserInfo(info);
    }
  } else if (label == modify_password_) {
    ModifyPasswordForm form;
    if (RunChild(&form) != 1)
      return;
    std::wstring new_password;
    std::wstring old_password;
    form.GetInput(&new_password, &old_password);
    users_->AlterPassword(old_password, new_password);
  } else if (label == logout_) {
    // CloseWith only posts the close message, so the form still exists while Logout runs.
    CloseWith(0);
    users_->Logout();
  } else if (label == nick_name_) {
    ChangeNickName(label);
  }
}

void AboutMeForm::ChangeNickName(velk_ui::Control* clicked) {
  ModifyNickNameForm form;
  if (RunChild(&form) != 1)
    return;
  UserAlterInfo info;
  info.flags = kAlterNickName;
  info.nick_name = form.GetNickName();
  // The label keeps the old name until OnAlterInfo reports kAlterNickName.
  users_->AlterUserInfo(info);
}

void AboutMeForm::ChangeHeadImage(velk_ui::Control* clicked) {
  auto slot = std::make_shared<velk_ui::Bitmap>();
  std::shared_ptr<const std::string> bytes = User()->GetHeadImage();
  if (!bytes || !form_pictures::DecodeBytes(*bytes, slot.get()))
    slot.reset();
  // The dialog gets the slot's address and can change what it holds, hence the second check for
  // null and empty afterwards. The slot starts null if there is no picture that decodes.
  ModifyUserHeadForm form(&slot);
  if (RunChild(&form) != 1 || !slot || slot->empty())
    return;
  std::string jpeg;
  if (form_pictures::EncodeJpeg(*slot, &jpeg))
    users_->SaveUserHeadImage(std::make_shared<const std::string>(jpeg));
}

void AboutMeForm::OnAlterInfo(int32_t code,
                              const std::wstring& text,
                              int32_t flags) {
  // Flags must match exactly. After an OK that sent only the sex, an answer naming all the fields
  // also contains kAlterSex but isn't taken for the save.
  const bool saved = saving_ && flags == saving_flags_;
  if (code != 1) {
    // The answer's own text is shown unless it is empty or the code is -1; then the message
    // depends on whether a save or something else failed.
    if (!text.empty() && code != -1)
      panel_->SetMessage(text);
    else
      panel_->SetMessage(saved ? kAlterFailed : kFetchFailed);
    return;
  }
  if (flags == 0)
    return;
  const std::shared_ptr<UserInfo> user = User();
  if (flags & kAlterUserName) {
    UpdateMail();
    panel_->SetMessage(std::wstring());
  }
  if (flags & kAlterNickName) {
    SetNickNameText(user->GetNickName());
    panel_->SetMessage(std::wstring());
  }
  // A date or sex the listener picked stays until its own save answers.
  if ((flags & kAlterBirthday) && (saved || !date_->changed())) {
    date_->SetDateText(user->GetBirthday());
    UpdateConstellation();
  }
  // Example: the profile gave 0 and the listener picked 1, so a load finds 1 against shown_sex_ 0
  // and leaves the box alone.
  if ((flags & kAlterSex) &&
      (saved || sex_box_->selected_index() == shown_sex_)) {
    ShowSex(user->GetSex());
  }
  if (saved)
    CloseWith(1);
}

void AboutMeForm::OnAlterPwd(int32_t code, const std::wstring& text) {
  panel_->SetMessage(code == 1 ? std::wstring() : text);
}

void AboutMeForm::OnChangingUserHeadImage(int32_t user_id) {
  head_->SetImage(nullptr);
  head_->SetText(kChangingHead);
}

void AboutMeForm::OnUserHeadChanged(int32_t user_id,
                                    int32_t ok,
                                    const std::wstring& text) {
  if (user_id != User()->GetUserId())
    return;
  // Runs whatever |ok| says, so the picture the user has now replaces the changing text after a
  // failure too.
  ShowHead(head_->GetWidth(), head_->GetHeight());
}

void AboutMeForm::CloseWith(int code) {
  // Posted rather than sent, so the handler that asked for the close finishes first. The code
  // travels in wParam, and a window already gone is left alone.
  if (GetHwnd() && IsWindow(GetHwnd()))
    PostMessageW(GetHwnd(), WM_CLOSE, code, 0);
}
