// (In the web display test binary: see AppUI/CMakeLists.txt.)
// A QQ or Sina Weibo login as a person makes it: the stand-in's
// authorization page in the real browser, reached through the stand-in's
// proxy over TLS, a click on its button, the redirect recognised and the
// token or code handed to a real user manager, which logs in with the
// stand-in's services.

#include <memory>
#include <string>

#include "AppUI/Form/Login/login_web_container.h"
#include "HttpClient/CURLWraper/connect_to.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/user/user_manager.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "service_standin/service_standin.h"
#include "service_standin/sns_services.h"
#include "service_standin/user_services.h"
#include "support/display_backend.h"
#include "support/message_window.h"
#include "support/no_hang.h"
#include "support/pump_messages.h"
#include "support/scoped_environment.h"
#include "support/screenshot.h"
#include "support/standin_trust.h"
#include "support/temp_folder.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace {

using test_support::DisplayBackend;
using test_support::PumpMessagesUntil;

// The authorization page's button (the stand-in's page).
const uint32_t kAllowButton = 0xE05A2A;

// Logs in through |provider|'s page; the token the user manager got.
void LogInThroughThePage(int provider, const std::wstring& expected_token) {
  test_support::RunOnDisplayBackend(DisplayBackend::kX11, {}, [&] {
    // A page's first load starts the web engine's processes: a program's
    // start, not a wait, on a loaded machine.
    test_support::ScopedPumpBound bound(test_support::kProgramNoHangMs);
    test_support::TempFolder folder;
    MessageLoop main_loop;
    qirvo::SetMainMessageLoop(&main_loop);
    service_standin::ServiceStandin standin;
    ASSERT_TRUE(standin.Start() && standin.StartTls() &&
                standin.StartWebProxy());
    service_standin::UserServices accounts(&standin);
    service_standin::SnsServices sns(&standin, &accounts);
    sns.AddQQAccount("qq-token-1", "QQOPENID1");
    sns.AddSinaAccount("code-1", "5550001", "sina-token-1");
    test_support::ScopedStandinTrust trust(standin, folder.path());
    test_support::ScopedEnvironment route(Qirvo_Net::kConnectToVariable,
                                          standin.ConnectTo());
    auto exit_manager = std::make_unique<base::AtExitManager>();
    auto database = std::make_unique<DatabaseManager>();
    ASSERT_TRUE(database->Init(folder.WidePath("qirvo.db")));
    const std::wstring heads = UTF8ToWide(folder.Path("heads")) + L"/";
    auto users = std::make_unique<UserManager>(database.get(),
                                               [&heads] { return heads; });

    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
      LoginWebContainer::Logins logins;
      UserManager* manager = users.get();
      logins.set_callback = [manager](UserManager::ThirdUserInfoCallback c) {
        manager->SetThirdUserInfoCallback(std::move(c));
      };
      logins.with_qq = [manager](const std::wstring& token,
                                 const std::wstring& expires, bool login) {
        manager->LoginWithQQ(token, expires, login);
      };
      logins.with_sina = [manager](const std::wstring& code, bool login) {
        manager->LoginWithSina(code, login);
      };
      velk_ui::WindowContainer form;
      RECT bounds = {0, 0, 480, 360};
      form.SetBounds(&bounds);
      auto* container =
          form.AddChild(std::make_unique<LoginWebContainer>(logins));
      container->SetBounds(&bounds);
      container->host()->SetBounds(&bounds);
      container->SetVisible(true);
      ASSERT_TRUE(form.Create(nullptr));
      form.ShowWindow(true, true);

      if (provider == kThirdUserQQ)
        container->LoadQQLoginPage(true);
      else
        container->LoadSinaLoginPage(true);
      ASSERT_EQ(kAllowButton,
                test_support::AwaitScreenPixel(240, 60, kAllowButton));
      const RECT page = {0, 0, 480, 200};
      EXPECT_FALSE(
          test_support::KeepScreenshot(
              page,
              test_support::AwaitScreenArea(
                  page, [](const std::vector<uint32_t>&) { return true; }),
              "qq_login_page.png")
              .empty());
      test_support::Person person;
      person.Click(240, 60);
      std::wstring user_id, token;
      EXPECT_TRUE(PumpMessagesUntil([&] {
        main_loop.RunAllPending();
        return manager->IsLoggedIn() &&
               container->GetThirdUserInfo(&user_id, &token) == provider &&
               !token.empty();
      }));
      EXPECT_EQ(expected_token, token);
      if (provider == kThirdUserQQ) {
        EXPECT_EQ(1u, standin.RequestCount("/oauth2.0/authorize"));
        EXPECT_EQ(1u, standin.RequestCount("/oauth2.0/me"));
      } else {
        // The address carries the redirect's own "?" as it stands.
        EXPECT_EQ(1u, standin.RequestCount("/oauth2/authorize"));
        EXPECT_EQ(1u, standin.RequestCount("/oauth2/access_token"));
      }
      if (form.GetHwnd())
        DestroyWindow(form.GetHwnd());
    }
    OleUninitialize();
    velk_ui::UiShutdown();
    users.reset();
    database->Shutdown();
    database.reset();
    exit_manager.reset();
    main_loop.RunAllPending();
    standin.Stop();
    qirvo::SetMainMessageLoop(nullptr);
  });
}

TEST(WebLoginOnDisplay, AQQLoginThroughTheStandInLogsTheUserIn) {
  LogInThroughThePage(kThirdUserQQ, L"qq-token-1");
}

TEST(WebLoginOnDisplay, ASinaWeiboLoginThroughTheStandInLogsTheUserIn) {
  LogInThroughThePage(kThirdUserSina, L"sina-token-1");
}

}  // namespace
