#include "AppUI/Form/account_test_util.h"

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/photo/photo_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/user/user_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/no_hang.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace account_test {

AccountWorld::AccountWorld() {
  qirvo::SetMainMessageLoop(&main_loop_);
  EXPECT_TRUE(standin.Start());
  // Sina Weibo's hosts are reached over TLS.
  EXPECT_TRUE(standin.StartTls());
  trust_ = std::make_unique<test_support::ScopedStandinTrust>(standin,
                                                              folder.path());
  media = std::make_unique<service_standin::MediaServices>(&standin);
  accounts = std::make_unique<service_standin::UserServices>(&standin);
  sns =
      std::make_unique<service_standin::SnsServices>(&standin, accounts.get());
  route_ = std::make_unique<test_support::ScopedEnvironment>(
      Qirvo_Net::kConnectToVariable, standin.ConnectTo());
  // At-exit callbacks registered from here on run when the destructor resets this manager.
  exit_manager_ = std::make_unique<base::AtExitManager>();
  database = std::make_unique<DatabaseManager>();
  EXPECT_TRUE(database->Init(folder.WidePath("qirvo.db")));
  const std::wstring heads = folder.WidePath("heads") + L"/";
  users =
      std::make_unique<UserManager>(database.get(), [heads] { return heads; });
  users->LoadUserHistory();
  songs = std::make_unique<SongItemCenter>(database.get(), nullptr);
  photos = std::make_unique<PhotoManager>(songs.get(), [this](ConfigKey key) {
    return folder.WidePath("pictures" + std::to_string(key)) + L"/";
  });
}

AccountWorld::~AccountWorld() {
  // Users of an object go before it: photos was given a raw pointer to songs, and users one to the
  // database. Pending tasks run while songs and database still exist.
  photos.reset();
  users.reset();
  main_loop_.RunAllPending();
  songs.reset();
  database->Shutdown();
  database.reset();
  // Ends the network client while the stand-in still answers.
  exit_manager_.reset();
  main_loop_.RunAllPending();
  standin.Stop();
  qirvo::SetMainMessageLoop(nullptr);
}

bool AccountWorld::PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG give_up = GetTickCount64() + test_support::kNoHangMs;
  for (;;) {
    main_loop_.RunAllPending();
    velk_ui::PumpMessages();
    // Tested before the deadline, so the condition is checked at least once, even after a slow
    // round.
    if (done())
      return true;
    if (GetTickCount64() >= give_up)
      return false;
    // With no handles this sleeps until input arrives or 10 ms pass, so conditions that no message
    // announces are still polled.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Reuses an existing account of that name, but logs in with the same fixed password either way. A
// timeout is recorded as a test failure and the tuid is still returned.
int32_t AccountWorld::LogIn(const std::string& name) {
  int32_t tuid = 0;
  service_standin::UserServices::Account account;
  if (accounts->FindAccount(name, &account))
    tuid = account.tuid;
  else
    tuid = accounts->AddAccount(name, "secret", "Nick");
  users->Login(UTF8ToWide(name), L"secret", true, false);
  EXPECT_TRUE(PumpUntil([this] { return users->IsLoggedIn(); }));
  return tuid;
}

int AccountWorld::RunModal(velk_ui::WindowContainer* form,
                           std::function<void()> steps) {
  EXPECT_TRUE(form->Create(forms.main_form()->GetHwnd()));
  velk_ui::NestedLoopStepper stepper;
  // Registered before the modal call below, which blocks until the dialog closes.
  stepper.When(
      [form] { return IsWindowVisible(form->GetHwnd()) != 0; },
      [form, steps] {
        velk_ui::PumpMessages();
        steps();
        // Steps that failed before closing the dialog: it ends
        // with -1 rather than waiting for a person forever.
        HWND hwnd = form->GetHwnd();
        MSG pending;
        // A dialog that is gone, closing or has a close message queued keeps its own result;
        // PM_NOREMOVE leaves that message in place.
        if (IsWindow(hwnd) && !form->closing() &&
            !PeekMessageW(&pending, hwnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE)) {
          PostMessageW(hwnd, WM_CLOSE, static_cast<WPARAM>(-1), 0);
        }
      });
  return velk_ui::RunModal(form);
}

void Click(velk_ui::Control* control) {
  form_test::ClickOrClose(control);
  velk_ui::PumpMessages();
}

void Type(const wchar_t* text) {
  EXPECT_TRUE(PlatformHeadlessType(text));
  velk_ui::PumpMessages();
}

void Press(UINT vk) {
  PlatformHeadlessKey(vk, TRUE);
  PlatformHeadlessKey(vk, FALSE);
  velk_ui::PumpMessages();
}

}  // namespace account_test
