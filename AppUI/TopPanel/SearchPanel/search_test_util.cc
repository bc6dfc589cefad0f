#include "AppUI/TopPanel/SearchPanel/search_test_util.h"

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/musiclib/music_lib_search_manager.h"
#include "core/search/search_history_manager.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_manager.h"
#include "gtest/gtest.h"
#include "platform/platform.h"
#include "support/no_hang.h"

namespace search_test {

const char kDropBoxForms[] =
    "<KeywordSearchEditBox Name=\"KeywordSearchEditBox\"/>"
    "<HistoryEditDropBox Name=\"HistoryEditDropBox\">"
    "<TreeView Name=\"HistorySearchTipList\">"
    "<TreeNode Name=\"KeywordSearchListNode\">"
    "<Button Name=\"CloseBtn\" Position=\"5,10,15,20\"/>"
    "</TreeNode></TreeView></HistoryEditDropBox>";

SearchWorld::SearchWorld() {
  qirvo::SetMainMessageLoop(&main_loop_);
  EXPECT_TRUE(standin.Start());
  media = std::make_unique<service_standin::MediaServices>(&standin);
  accounts = std::make_unique<service_standin::UserServices>(&standin);
  route_ = std::make_unique<test_support::ScopedEnvironment>(
      Qirvo_Net::kConnectToVariable, standin.ConnectTo());
  // Singletons first used after this point register their cleanup here; resetting it in the
  // destructor runs that cleanup.
  exit_manager_ = std::make_unique<base::AtExitManager>();
  database = std::make_unique<DatabaseManager>();
  EXPECT_TRUE(database->Init(folder.WidePath("qirvo.db")));
  history = std::make_unique<SearchHistoryManager>(database.get());
  history->Load();
  const std::wstring heads = folder.WidePath("heads") + L"/";
  users =
      std::make_unique<UserManager>(database.get(), [heads] { return heads; });
  suggestions = std::make_unique<MusicLibSearchManager>();
  // The clock is a constant, so the counts don't depend on when the test runs.
  stats = std::make_unique<StatManager>(
      [] { return StatClientFacts(); }, [] { return int64_t{1800000000000}; },
      StatManager::PlaySources(), folder.WidePath("backlog"));
  services_.history = history.get();
  services_.users = users.get();
  services_.suggestions = suggestions.get();
  services_.stats = stats.get();
}

SearchWorld::~SearchWorld() {
  // The user manager and the history were given the database pointer, so both go before it is shut
  // down.
  stats.reset();
  suggestions.reset();
  users.reset();
  history.reset();
  database->Shutdown();
  database.reset();
  // Ends the network client while the stand-in still answers.
  exit_manager_.reset();
  main_loop_.RunAllPending();
  standin.Stop();
  qirvo::SetMainMessageLoop(nullptr);
}

int32_t SearchWorld::LogIn(const std::string& name) {
  // The account must exist, with the same password, before the login is sent.
  const int32_t tuid = accounts->AddAccount(name, "secret", "Nick");
  users->Login(UTF8ToWide(name), L"secret", false, false);
  EXPECT_TRUE(PumpUntil([this] { return users->IsLoggedIn(); }));
  return tuid;
}

void SearchWorld::LogOut() {
  users->Logout();
  EXPECT_TRUE(PumpUntil([this] { return !users->IsLoggedIn(); }));
}

bool SearchWorld::PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG give_up = GetTickCount64() + test_support::kNoHangMs;
  for (;;) {
    // Tasks run only inside a run of the loop; this one ends when idle.
    main_loop_.RunAllPending();
    if (done())
      return true;
    // Checked after the condition, so success in the last round still counts.
    if (GetTickCount64() >= give_up)
      return false;
    // Waits for a message or at most 20 ms, which avoids spinning yet soon notices due timers and
    // posted tasks.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

int SearchWorld::StatCount(int type) {
  StatCounts counts = stats->GetCounts(3);
  // A type that was not counted has no entry and reads as 0.
  auto it = counts.find(type);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace search_test
