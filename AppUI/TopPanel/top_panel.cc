/*
 * Builds the bar's children, turns their clicks into calls on the Services callbacks, and keeps
 * the user's name and picture in step with the user manager. Observers registered at the end of
 * the constructor bring in login results, logouts and picture changes. A login result from another
 * thread is first moved to the UI loop; after that the handlers change the controls directly. The
 * picture is read from the manager's current user, while the name comes from the session that is
 * passed along.
 */
#include "AppUI/TopPanel/top_panel.h"

#include <algorithm>
#include <utility>

#include "AppUI/MainForm/dialog_launchers.h"
#include "AppUI/TopPanel/SearchPanel/search_panel.h"
#include "base/message_loop.h"
#include "common/decode_image.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/Config/config_ex.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_info.h"
#include "core/user/user_manager.h"
#include "core/user/user_session.h"
#include "platform/user.h"
#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/image/image.h"

const wchar_t TopPanel::kLoginText[] = L"登录Qirvo账号";
const wchar_t TopPanel::kSwitchingText[] = L"正在切换";
const wchar_t TopPanel::kProgramName[] = L"Qirvo";

namespace {

constexpr uint32_t kNameColor = 0xFFFFFFFF;
constexpr int kNameTextSize = 14;
constexpr WPARAM kWindowMinimized = 2;
// Between a long nick name and the settings button.
constexpr int kNameGap = 8;

// Null when there is no manager, no session or no user info, so callers need a single check.
std::shared_ptr<UserInfo> CurrentUser(UserManager* users) {
  std::shared_ptr<UserSession> session =
      users ? users->GetUserSession() : nullptr;
  return session ? session->GetUserInfo() : nullptr;
}

}  // namespace

TopPanel::Services TopPanel::Services::Program() {
  // The window callbacks stay empty here. Until the owner fills them in, the minimise and close
  // buttons do nothing and the mini-mode button only counts its press.
  Services services;
  services.users = UserManager::GetInstance();
  services.stats = StatManager::GetInstance();
  services.close_selection = [] {
    return ConfigEx::GetInstance()->GetInt(kConfigCloseSelection);
  };
  services.show_login = [] { ShowUserLoginForm(0); };
  services.show_profile = [] { ShowAboutMeForm(); };
  services.show_config = [] { ShowConfigForm(0); };
  return services;
}

// services_ is declared first and so is initialised first; the initialiser of search_ depends on
// that, as it reads make_search_panel from it. AddChild takes over each child and returns the
// plain pointer kept here.
TopPanel::TopPanel(Services services)
    : services_(std::move(services)),
      program_mark_(AddChild(std::make_unique<velk_ui::Image>())),
      program_name_(AddChild(std::make_unique<velk_ui::Label>(nullptr))),
      user_image_(AddChild(std::make_unique<velk_ui::DefaultImage>())),
      user_name_(AddChild(std::make_unique<velk_ui::Label>(this))),
      option_(AddChild(std::make_unique<velk_ui::Button>())),
      minimize_(AddChild(std::make_unique<velk_ui::Button>())),
      mini_mode_(AddChild(std::make_unique<velk_ui::Button>())),
      close_(AddChild(std::make_unique<velk_ui::Button>())),
      search_(AddChild(services_.make_search_panel
                           ? services_.make_search_panel()
                           : std::make_unique<SearchPanel>())),
      self_(std::make_shared<TopPanel*>(this)) {
  set_element_name("TopPanel");
  set_no_focus(true);

  // The mark and the name only show: a press on them is one on the bar.
  program_mark_->set_element_name("ProgramMark");
  program_mark_->SetMouseTransparent(true);
  program_name_->set_element_name("ProgramName");
  program_name_->SetText(kProgramName);
  program_name_->SetMouseTransparent(true);

  user_image_->set_element_name("UserImage");
  user_image_->set_cursor_id(32649);  // IDC_HAND
  user_image_->set_fade(true);
  user_image_->SetClickHandler(
      [this](velk_ui::Control* control) { OnUserImageClicked(control); });

  user_name_->set_element_name("UserText");
  user_name_->SetText(kLoginText);
  user_name_->set_text_only_hit_area(true);
  user_name_->SetHoverTextColor(kNameColor);
  user_name_->set_text_color(kNameColor);
  user_name_->set_text_size(kNameTextSize);

  struct ButtonSetUp {
    velk_ui::Button* button;
    const char* element;
    const wchar_t* tooltip;
    void (TopPanel::*clicked)(velk_ui::Control*);
  } const buttons[] = {
      {option_, "MainForm_Option", L"设置", &TopPanel::OnOptionButtonClicked},
      {minimize_, "MainForm_Minize", L"最小化",
       &TopPanel::OnMinimizeButtonClicked},
      {mini_mode_, "MainForm_Simple", L"精简",
       &TopPanel::OnMiniModeButtonClicked},
      {close_, "MainForm_Close", L"", &TopPanel::OnCloseButtonClicked},
  };
  for (const ButtonSetUp& setup : buttons) {
    setup.button->set_element_name(setup.element);
    setup.button->set_tooltip(setup.tooltip);
    setup.button->set_no_focus(true);
    // Copied out of the table because the lambda outlives it: buttons is a local array that ends
    // with the constructor, so a captured reference to setup would dangle.
    auto clicked = setup.clicked;
    setup.button->SetClickHandler([this, clicked](velk_ui::Control* control) {
      (this->*clicked)(control);
    });
  }
  // The table leaves this button's tooltip empty; it depends on a setting and is filled in when
  // the mouse enters.
  close_->SetMouseEnterHandler(
      [this](velk_ui::Control* control) { OnCloseButtonEnter(control); });
  search_->set_element_name("MainForm_Search");

  // Covers a user who was already logged in before the panel was made.
  if (ShowHeadImage())
    user_image_->set_draw_mode(1);  // fit
  // Registered last, once the children that the event handlers touch exist.
  if (UserManager* users = services_.users) {
    observed_logins_.Add(users, &UserManager::AddLoginObserver,
                         &UserManager::RemoveLoginObserver);
    observed_user_info_.Add(users, &UserManager::AddUserInfoObserver,
                            &UserManager::RemoveUserInfoObserver);
    observed_manager_info_.Add(users, &UserManager::AddManagerInfoObserver,
                               &UserManager::RemoveManagerInfoObserver);
  }
}

// Clears the shared cell before the members are destroyed, so a task that can still lock it finds
// null and not a half-destroyed panel.
TopPanel::~TopPanel() {
  *self_ = nullptr;
}

void TopPanel::SetSearchHandler(
    std::function<void(const std::wstring&)> handler) {
  search_->SetSearchHandler(std::move(handler));
}

// Each early return leaves the shown picture as it was: no user, no bytes, bytes that don't
// decode, or an empty bitmap. head_ is overwritten only after all these checks have passed.
bool TopPanel::ShowHeadImage() {
  std::shared_ptr<UserInfo> user = CurrentUser(services_.users);
  std::shared_ptr<const std::string> bytes =
      user ? user->GetHeadImage() : nullptr;
  if (!bytes || bytes->empty())
    return false;
  HBITMAP decoded = nullptr;
  if (!DecodeImageFromMemory(bytes->data(), bytes->size(), &decoded))
    return false;
  velk_ui::Bitmap picture = velk_ui::Bitmap::FromHBitmap(decoded);
  // Released before the check for an empty picture, so that return doesn't leak the handle.
  DeleteObject(decoded);
  if (picture.empty())
    return false;
  // Scaled into a member and not a local, since the image control is handed its address.
  velk_ui::ScaleBitmap(&head_, picture, user_image_->GetWidth(),
                       user_image_->GetHeight());
  user_image_->SetImage(&head_);
  // Removes the switching notice that OnChangingUserHeadImage may have put there.
  user_image_->SetText(L"");
  return true;
}

void TopPanel::SetNameText(const std::wstring& text) {
  user_name_->SetText(text);
  user_name_->FitWidthToText();
  // The name sits left of the buttons; a long one is cut, not drawn under
  // them.
  RECT name = user_name_->GetBounds();
  const LONG limit = option_->GetBounds().left - kNameGap;
  // With the settings button at 700 the limit is 692, so a name spanning 600 to 720 is cut to 692.
  // If the name starts at 695, beyond the limit, std::max makes its right edge 695: an empty
  // width, not a negative one. A button without width sets no limit.
  if (option_->GetWidth() > 0 && name.right > limit) {
    name.right = std::max(name.left, limit);
    user_name_->SetBounds(&name);
  }
}

void TopPanel::UpdateUserArea(const std::shared_ptr<UserSession>& session) {
  if (!session || !session->GetUserInfo())
    return;
  SetNameText(session->GetUserInfo()->GetNickName());
  ShowHeadImage();
}

void TopPanel::OnLoginResult(std::shared_ptr<UserSession> session,
                             int32_t code,
                             const std::wstring& text) {
  // On another thread the call posts itself to the UI loop with copies of its arguments, and the
  // second pass goes on below. The task holds only a weak pointer to the cell, as the panel may be
  // destroyed before it runs. With no main loop set, the result is handled at once on the calling
  // thread.
  MessageLoop* ui_loop = qirvo::GetMainMessageLoop();
  if (ui_loop && MessageLoop::current() != ui_loop) {
    std::weak_ptr<TopPanel*> self = self_;
    ui_loop->PostTask(FROM_HERE,
                      baseutils::NewFunctionTask([self, session, code, text] {
                        std::shared_ptr<TopPanel*> panel = self.lock();
                        if (panel && *panel)
                          (*panel)->OnLoginResult(session, code, text);
                      }));
    return;
  }
  // Any other code leaves the name and picture as they were.
  if (code == 1)
    UpdateUserArea(session);
}

void TopPanel::OnLogout(int32_t user_id) {
  SetNameText(kLoginText);
  user_image_->SetImage(nullptr);
  // Also clears a switching notice if the logout comes before the new picture.
  user_image_->SetText(L"");
}

void TopPanel::OnUserHeadChanged(int32_t user_id,
                                 int32_t ok,
                                 const std::wstring& text) {
  // The event may concern a user other than the current one, whose picture must stay. The ok value
  // is not consulted: whatever picture the user info now holds is drawn, which also brings back
  // the old one after a failed change.
  std::shared_ptr<UserInfo> user = CurrentUser(services_.users);
  if (user && user->GetUserId() == user_id)
    ShowHeadImage();
}

void TopPanel::OnChangingUserHeadImage(int32_t user_id) {
  // The picture is taken down so that the notice stands in its place until ShowHeadImage succeeds
  // or the user logs out.
  user_image_->SetImage(nullptr);
  user_image_->SetText(kSwitchingText);
}

void TopPanel::OnLabelClicked(velk_ui::Label* label, int part) {
  if (label == user_name_)
    OnUserAreaClicked();
}

void TopPanel::OnUserImageClicked(velk_ui::Control* control) {
  OnUserAreaClicked();
}

void TopPanel::OnUserAreaClicked() {
  // show_profile blocks until its form closes, so the refresh sees the edited data. The login
  // state is asked again afterwards because the user may have logged out in the meantime.
  if (services_.users && services_.users->IsLoggedIn()) {
    if (services_.show_profile)
      services_.show_profile();
    // The profile form may have changed the nick name or the picture.
    if (services_.users->IsLoggedIn())
      UpdateUserArea(services_.users->GetUserSession());
  } else if (services_.show_login) {
    // Nothing is refreshed here; a successful login reaches the bar through OnLoginResult.
    services_.show_login();
  }
}

void TopPanel::OnOptionButtonClicked(velk_ui::Control* control) {
  if (services_.show_config)
    services_.show_config();
}

void TopPanel::OnMinimizeButtonClicked(velk_ui::Control* control) {
  HWND window = services_.main_window ? services_.main_window() : nullptr;
  // A window that is already minimised gets neither the call nor a second state message.
  if (!window || IsIconic(window))
    return;
  ::ShowWindow(window, SW_MINIMIZE);
  ::SendMessageW(window, kWindowStateMessage, kWindowMinimized, 0);
}

void TopPanel::OnMiniModeButtonClicked(velk_ui::Control* control) {
  if (control != mini_mode_)
    return;
  if (services_.switch_window_mode)
    services_.switch_window_mode(1);
  // Counted even when no switch callback is set.
  if (services_.stats)
    services_.stats->StatCount(kStatMiniMode, kStatAction);
}

void TopPanel::OnCloseButtonClicked(velk_ui::Control* control) {
  HWND window = services_.main_window ? services_.main_window() : nullptr;
  // Posted, not sent: the click handler returns before the window handles WM_CLOSE, which may
  // destroy this panel and the button being clicked.
  if (window)
    PostMessageW(window, WM_CLOSE, 0, 0);
}

void TopPanel::OnCloseButtonEnter(velk_ui::Control* control) {
  if (control != close_ || !services_.close_selection)
    return;
  // Asked on each entry, so a changed setting shows the next time the mouse comes in. A value
  // other than 0 or 1 keeps the previous tooltip.
  const int selection = services_.close_selection();
  if (selection == 0)
    close_->set_tooltip(L"关闭");
  else if (selection == 1)
    close_->set_tooltip(L"退出");
}
