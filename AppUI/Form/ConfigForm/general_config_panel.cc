/*
 * Builds the page's controls and sends their clicks down two separate paths. The start, default
 * player and close settings are edited in record_, which LoadConfig fills and ApplyConfig writes
 * back to ConfigEx before it notifies ConfigApply. The two account boxes bypass the record: a
 * click on one calls the user manager or the user's info directly, and may first run a login. The
 * handlers compare a control with the record, so a control that merely repeats the recorded value
 * does not mark the page as modified.
 */
#include "AppUI/Form/ConfigForm/general_config_panel.h"

#include <memory>
#include <string>

#include "AppUI/Form/Login/login_web_form.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "core/user/user_info.h"
#include "core/user/user_manager.h"
#include "core/user/user_session.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/label/label.h"

namespace {

std::unique_ptr<velk_ui::CheckBoxButton> MakeCheckBox(const char* name,
                                                      const wchar_t* text) {
  auto box = std::make_unique<velk_ui::CheckBoxButton>();
  box->set_element_name(name);
  if (text)
    box->SetText(text);
  return box;
}

void Check(velk_ui::CheckBoxButton* box, bool on) {
  box->SetCheckState(on ? velk_ui::CheckBoxButton::kFull
                        : velk_ui::CheckBoxButton::kClear);
  box->Invalidate(nullptr);
}

// Takes the plain Control a click handler receives, so the caller must already know it is a check
// box. Any state other than kFull counts as off.
bool Checked(velk_ui::Control* box) {
  return static_cast<velk_ui::CheckBoxButton*>(box)->check_state() ==
         velk_ui::CheckBoxButton::kFull;
}

}  // namespace

GeneralConfigPanel::GeneralConfigPanel(const ConfigServices& services)
    : services_(services) {
  set_element_name("GeneralConfigPanel");
  auto_launch_ =
      AddChild(MakeCheckBox("AutoLaunchCheckBox", L"开机时启动Qirvo"));
  default_player_ = AddChild(
      MakeCheckBox("AsDefaultPlayerCheckBox", L"将Qirvo设为默认播放器"));
  close_label_ = AddChild(MakeLabel("CloseOptionLabel", L"关闭主界面时"));
  close_group_ = AddChild(std::make_unique<velk_ui::RadioGroup>());
  // A button joins its group as it is made; the group holds it, the page
  // owns it.
  to_tray_ = std::make_unique<velk_ui::RadioBoxButton>(close_group_);
  close_group_->AddHeldChild(to_tray_.get());
  quit_ = std::make_unique<velk_ui::RadioBoxButton>(close_group_);
  close_group_->AddHeldChild(quit_.get());
  close_group_->set_element_name("CloseOptionGroup");
  close_group_->SetSelectionChangedHandler(
      [this](velk_ui::RadioBoxButton* button) {
        OnCloseOptionChanged(button);
      });
  to_tray_->set_element_name("MinizeToTrayIconRadioBox");
  to_tray_->SetText(L"最小化到系统托盘，不退出程序");
  quit_->set_element_name("QuiteDirectlyRadioBox");
  quit_->SetText(L"退出程序");
  bind_label_ = AddChild(MakeLabel("BindOtherAccountLabel", L"绑定账号"));
  // The skin carries no texts: the platforms are named here.
  bind_qq_ = AddChild(MakeCheckBox("BindQQAccountCheckBox", L"QQ"));
  bind_weibo_ = AddChild(MakeCheckBox("BindWeiboAccountCheckBox", L"新浪微博"));
  // One handler serves all four boxes; OnControlClicked tells them apart by pointer.
  for (velk_ui::CheckBoxButton* box :
       {auto_launch_, default_player_, bind_qq_, bind_weibo_}) {
    box->SetClickHandler(
        [this](velk_ui::Control* clicked) { OnControlClicked(clicked); });
  }

  // The account boxes are ticked here and not in LoadConfig, because bindings come from the user
  // manager and not from the settings. Without a manager or a login both stay as they were made.
  UserManager* users = services_.users;
  if (users && users->IsLoggedIn()) {
    UserBindItem item;
    if (users->GetBindItem(&item, kThirdUserSina))
      Check(bind_weibo_, true);
    if (users->GetBindItem(&item, kThirdUserQQ))
      Check(bind_qq_, true);
  }
}

GeneralConfigPanel::~GeneralConfigPanel() {}

// The record is filled before the controls are set, so a selection reported back to
// OnCloseOptionChanged finds its value already recorded. With 0 stored the tray button is
// selected, with any other value the quit button.
void GeneralConfigPanel::LoadConfig() {
  ConfigEx* config = ConfigEx::GetInstance();
  record_.auto_launch = config->GetBool(kConfigAutoLaunch);
  record_.default_player = config->GetBool(kConfigAsDefaultPlayer);
  record_.close_selection = config->GetInt(kConfigCloseSelection);
  Check(auto_launch_, record_.auto_launch);
  Check(default_player_, record_.default_player);
  (record_.close_selection != 0 ? quit_ : to_tray_)->SetSelected(true, true);
}

void GeneralConfigPanel::ApplyConfig() {
  ConfigEx* config = ConfigEx::GetInstance();
  config->SetBool(kConfigAutoLaunch, record_.auto_launch);
  config->SetBool(kConfigAsDefaultPlayer, record_.default_player);
  config->SetInt(kConfigCloseSelection, record_.close_selection);
  // Comes after the three writes, so that settings read from ConfigEx during this call are the new
  // ones.
  ConfigApply::GetInstance()->GeneralConfigChanged();
}

void GeneralConfigPanel::OnCloseOptionChanged(
    velk_ui::RadioBoxButton* selected) {
  // Any button but the tray one counts as quitting. With 0 recorded, selecting quit_ gives 1,
  // which is recorded and marks the page; selecting to_tray_ gives 0 and returns below.
  const int selection = selected == to_tray_.get() ? 0 : 1;
  if (selection == record_.close_selection)
    return;
  record_.close_selection = selection;
  set_modified(true);
}

void GeneralConfigPanel::OnControlClicked(velk_ui::Control* clicked) {
  if (clicked == bind_qq_) {
    OnBindingBoxClicked(bind_qq_, kThirdUserQQ);
    return;
  }
  if (clicked == bind_weibo_) {
    OnBindingBoxClicked(bind_weibo_, kThirdUserSina);
    return;
  }
  // Maps the box to the field it edits. An unknown control gives null, which the next test catches
  // before Checked casts it.
  bool* value = clicked == auto_launch_      ? &record_.auto_launch
                : clicked == default_player_ ? &record_.default_player
                                             : nullptr;
  if (!value || *value == Checked(clicked))
    return;
  *value = Checked(clicked);
  set_modified(true);
}

// The box has already taken its new state when the click arrives: clear means the user asks to
// unbind, otherwise to bind.
void GeneralConfigPanel::OnBindingBoxClicked(velk_ui::CheckBoxButton* box,
                                             ThirdUserType kind) {
  UserManager* users = services_.users;
  if (box->check_state() == velk_ui::CheckBoxButton::kClear) {
    if (!users || !users->IsLoggedIn())
      return;
    std::shared_ptr<UserSession> session = users->GetUserSession();
    std::shared_ptr<UserInfo> user = session ? session->GetUserInfo() : nullptr;
    // Removed at the click, without waiting for ApplyConfig. When the session has no user info
    // nothing is removed, but the page is still marked.
    if (user)
      user->RemoveBindItem(user->GetUserId(), kind);
    set_modified(true);
    return;
  }
  if (!users || !users->IsLoggedIn()) {
    // The order matters: the manager and the callback are tested before the callback is run, and
    // the login state is asked again afterwards, since a result other than 2 alone does not prove
    // a login. On failure the tick is taken back and the page is not marked.
    if (!users || !services_.login || services_.login() == 2 ||
        !users->IsLoggedIn()) {
      Check(box, false);
      return;
    }
  }
  BindAccount(box, kind);
}

// Expects a non-null user manager and a logged-in user, which OnBindingBoxClicked has checked; the
// manager is used here without another test.
void GeneralConfigPanel::BindAccount(velk_ui::CheckBoxButton* box,
                                     ThirdUserType kind) {
  UserManager* users = services_.users;
  std::shared_ptr<UserSession> session = users->GetUserSession();
  if (!session) {
    Check(box, false);
    set_modified(true);
    return;
  }
  // Logged in through this very platform: nothing to bind.
  const int32_t own_kind = kind == kThirdUserQQ ? kLoginQQ : kLoginSina;
  if (session->GetLoginKind() == own_kind)
    return;
  std::wstring platform_user;
  std::wstring token;
  // Doubles as the success flag: it stays kThirdUserNone unless a known binding or a completed web
  // login supplies the account.
  int bound_kind = kThirdUserNone;
  UserBindItem item;
  // A binding the manager already knows is sent again with its stored user and token, so no web
  // login is shown.
  if (users->GetBindItem(&item, kind)) {
    platform_user = item.UserId;
    token = item.Token;
    bound_kind = item.GetThirdUserType();
  } else {
    LoginWebForm web_login(kind, false, LoginWebContainer::Logins::Of(users));
    velk_ui::WindowContainer* window = GetWindowContainer();
    // The modal run starts only if the window was created, and only a result of 1 yields an
    // account. Otherwise the tick is taken back at the end.
    if (web_login.Create(window ? window->GetHwnd() : nullptr) &&
        velk_ui::RunModal(&web_login) == 1)
      bound_kind = web_login.GetThirdUserInfo(&platform_user, &token);
  }
  if (bound_kind != kThirdUserNone) {
    std::shared_ptr<UserInfo> user = session->GetUserInfo();
    // The box keeps its tick, and the page is not marked as modified on this path. The user id
    // falls back to 0 when the session has no user info.
    users->BindThirdAccount(token, static_cast<ThirdUserType>(bound_kind),
                            user ? user->GetUserId() : 0, platform_user);
    return;
  }
  Check(box, false);
  set_modified(true);
}
