// (In the web display test binary: see AppUI/CMakeLists.txt.)
// The web login window as a person meets it, under the program's skin on a
// real X display: opened by the login form's QQ and Weibo buttons, by a
// binding box of the general settings page and by the share dialog's Weibo
// box, each time showing the stand-in's authorization page in the real
// browser, whose button a person clicks, through to the caller's end (the
// user logged in, the account bound). The window is kept as a picture
// (QIRVO_SCREENSHOT_DIR).

#include <functional>
#include <memory>
#include <string>

#include "AppUI/Form/ConfigForm/config_form.h"
#include "AppUI/Form/ConfigForm/config_services.h"
#include "AppUI/Form/ConfigForm/general_config_panel.h"
#include "AppUI/Form/Login/login_web_form.h"
#include "AppUI/Form/Login/user_login_form.h"
#include "AppUI/Form/account_test_util.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/Form/share_form.h"
#include "HttpClient/CURLWraper/connect_to.h"
#include "core/Config/config_ex.h"
#include "core/user/user_bind_item.h"
#include "core/user/user_info.h"
#include "core/user/user_manager.h"
#include "core/user/user_session.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "support/display_backend.h"
#include "support/no_hang.h"
#include "support/scoped_environment.h"
#include "support/screenshot.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/icon_button.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

// The stand-in's authorization page: its button's colour, over the
// page's top 120 pixels.
const uint32_t kWebLoginPageButton = 0xE05A2A;

// The web login window the running modal loop shows; null before.
LoginWebForm* ShownWebLogin(HWND owner) {
  for (HWND hwnd : {GetActiveWindow(), GetWindow(owner, GW_ENABLEDPOPUP)}) {
    velk_ui::WindowContainer* window =
        hwnd ? velk_ui::WindowContainer::FromHwnd(hwnd) : nullptr;
    if (window && std::string(window->element_name()) == "LoginWebForm" &&
        IsWindowVisible(hwnd)) {
      return static_cast<LoginWebForm*>(window);
    }
  }
  return nullptr;
}

void WebLoginClick(Person* person, velk_ui::Control* control) {
  POINT point = {control->GetWidth() / 2, control->GetHeight() / 2};
  control->ClientToScreen(&point);
  person->Click(point.x, point.y);
}

// The world of one test: the forms' skin and main window, the stand-in
// with its outside accounts behind the browser's proxy, OLE for the
// browser.
class WebLoginWorld {
 public:
  WebLoginWorld() {
    EXPECT_TRUE(world.standin.StartWebProxy());
    route_ = std::make_unique<test_support::ScopedEnvironment>(
        Qirvo_Net::kConnectToVariable, world.standin.ConnectTo());
    world.sns->AddQQAccount("qq-token-1", "QQOPENID1");
    world.sns->AddSinaAccount("code-1", "5550001", "sina-token-1");
    EXPECT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  }
  ~WebLoginWorld() { OleUninitialize(); }

  // Once a web login shows owned by |owner|: checks its place, waits for
  // the page, keeps the picture as |picture|, clicks the page's button and
  // runs |then| in the window's loop.
  void AllowInTheWebLogin(velk_ui::NestedLoopStepper* stepper,
                          HWND owner,
                          const std::string& picture,
                          std::function<void(LoginWebForm*)> then = nullptr) {
    stepper->When([owner] { return ShownWebLogin(owner) != nullptr; },
                  [this, owner, picture, then] {
                    velk_ui::PumpMessages();
                    LoginWebForm* web = ShownWebLogin(owner);
                    AllowIn(web, owner, picture);
                    if (then)
                      then(web);
                  });
  }

  account_test::AccountWorld world;
  Person person;

 private:
  void AllowIn(LoginWebForm* web, HWND owner, const std::string& picture) {
    RECT area = {};
    ASSERT_TRUE(GetWindowRect(web->GetHwnd(), &area));
    EXPECT_EQ(600, area.right - area.left);
    EXPECT_EQ(440, area.bottom - area.top);
    EXPECT_EQ(owner, GetWindow(web->GetHwnd(), GW_OWNER));
    velk_ui::Control* page = web->container()->host();
    ASSERT_TRUE(page->IsVisible());
    ASSERT_GT(page->GetWidth(), 0);
    ASSERT_TRUE(web->close_button()->IsVisible());
    POINT button = {page->GetWidth() / 2, 60};
    page->ClientToScreen(&button);
    ASSERT_EQ(kWebLoginPageButton,
              test_support::AwaitScreenPixel(button.x, button.y,
                                             kWebLoginPageButton));
    EXPECT_FALSE(world.forms.Keep(web->GetHwnd(), picture).empty());
    person.Click(button.x, button.y);
  }

  std::unique_ptr<test_support::ScopedEnvironment> route_;
};

// A page's first load starts the web engine's processes: a program's
// start, not a wait, on a loaded machine.
void OnWebLoginDisplay(std::function<void()> body) {
  test_support::RunOnDisplayBackend(DisplayBackend::kX11, {}, [&body] {
    test_support::ScopedPumpBound bound(test_support::kProgramNoHangMs);
    body();
  });
}

TEST(WebLoginFormOnDisplay, TheLoginFormsButtonsLogInThroughTheWebLogin) {
  struct Case {
    const char* name;
    velk_ui::IconButton* (UserLoginForm::*button)() const;
    int login_kind;
  } cases[] = {{"qq", &UserLoginForm::qq_button, kLoginQQ},
               {"sina", &UserLoginForm::sina_button, kLoginSina}};
  OnWebLoginDisplay([&] {
    WebLoginWorld web;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      UserLoginForm form(UserLoginForm::kLogin, web.world.users.get());
      velk_ui::NestedLoopStepper allow;
      const int code = web.world.RunModal(&form, [&] {
        web.AllowInTheWebLogin(
            &allow, web.world.forms.main_form()->GetHwnd(),
            std::string("login_web_form_") + c.name + ".png");
        WebLoginClick(&web.person, (form.*c.button)());
        web.world.PumpUntil([&] { return form.closing(); });
      });
      EXPECT_EQ(1, code);
      ASSERT_TRUE(web.world.users->IsLoggedIn());
      EXPECT_EQ(c.login_kind,
                web.world.users->GetUserSession()->GetLoginKind());
      web.world.users->Logout();
      ASSERT_TRUE(
          web.world.PumpUntil([&] { return !web.world.users->IsLoggedIn(); }));
    }
  });
}

TEST(WebLoginFormOnDisplay, TheGeneralPageBindsAQQAccountThroughIt) {
  OnWebLoginDisplay([] {
    WebLoginWorld web;
    web.world.LogIn("ann@mail.com");
    ConfigEx::GetInstance()->Load(web.world.folder.WidePath("qirvo.ini"));
    ConfigServices services;
    services.users = web.world.users.get();
    ConfigForm form(ConfigForm::kGeneralPage, services);
    auto* general =
        static_cast<GeneralConfigPanel*>(form.page(ConfigForm::kGeneralPage));
    // The identity's answer waits: the window shows that the login goes
    // on.
    service_standin::Fault hold;
    hold.kind = service_standin::FaultKind::kHold;
    web.world.standin.AddFault("/oauth2.0/me", hold);
    velk_ui::NestedLoopStepper allow;
    UserBindItem bound;
    web.world.RunModal(&form, [&] {
      web.AllowInTheWebLogin(
          &allow, form.GetHwnd(), "login_web_form_bind.png",
          [&web](LoginWebForm* login) {
            LoginWebContainer* page = login->container();
            EXPECT_TRUE(web.world.PumpUntil([page] {
              return !page->host()->IsVisible() && page->overlay()->IsVisible();
            }));
            EXPECT_FALSE(
                web.world.forms
                    .Keep(login->GetHwnd(), "login_web_form_waiting.png")
                    .empty());
            web.world.standin.ReleaseHeld();
          });
      WebLoginClick(&web.person, general->qq_box());
      EXPECT_TRUE(web.world.PumpUntil(
          [&] { return web.world.users->GetBindItem(&bound, kThirdUserQQ); }));
      PostMessageW(form.GetHwnd(), WM_CLOSE, 2, 0);
    });
    EXPECT_EQ(L"qq-token-1", bound.Token);
    EXPECT_EQ(velk_ui::CheckBoxButton::kFull, general->qq_box()->check_state());
  });
}

TEST(WebLoginFormOnDisplay, TheShareDialogAuthorizesWeiboThroughIt) {
  OnWebLoginDisplay([] {
    WebLoginWorld web;
    web.world.LogIn("ann@mail.com");
    ShareForm::Services services;
    services.users = web.world.users.get();
    services.photos = web.world.photos.get();
    services.songs = web.world.songs.get();
    services.authorize = ShareForm::WebAuthorize(web.world.users.get());
    ShareForm form(L"林默", L"", L"夏夜", 42, -1, ShareForm::kSong, services);
    velk_ui::NestedLoopStepper allow;
    UserBindItem bound;
    web.world.RunModal(&form, [&] {
      web.AllowInTheWebLogin(&allow, form.GetHwnd(),
                             "login_web_form_share.png");
      WebLoginClick(&web.person, form.box(ShareForm::kSinaWeibo));
      EXPECT_TRUE(web.world.PumpUntil([&] {
        return web.world.users->GetBindItem(&bound, kThirdUserSina);
      }));
      PostMessageW(form.GetHwnd(), WM_CLOSE, 2, 0);
    });
    EXPECT_EQ(L"sina-token-1", bound.Token);
    EXPECT_EQ(velk_ui::CheckBoxButton::kFull,
              form.box(ShareForm::kSinaWeibo)->check_state());
  });
}

}  // namespace
