// What the search box's tests share: the web-service stand-in with its
// suggestion and user services, the search history over a temporary
// database, the user, suggestion and statistics managers, and the UI loop
// the managers notify on.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_SEARCH_TEST_UTIL_H_
#define APPUI_TOPPANEL_SEARCHPANEL_SEARCH_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>

#include "AppUI/TopPanel/SearchPanel/search_services.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "service_standin/media_services.h"
#include "service_standin/service_standin.h"
#include "service_standin/user_services.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

class DatabaseManager;
class MusicLibSearchManager;
class SearchHistoryManager;
class StatManager;
class UserManager;

namespace search_test {

// The drop lists' elements as the program's skin places them, for a test
// skin's "Forms": the delete button centred in the history rows' last
// column.
extern const char kDropBoxForms[];

class SearchWorld {
 public:
  SearchWorld();
  ~SearchWorld();

  // Logs the account in through the stand-in and waits for it; answers its
  // user id.
  int32_t LogIn(const std::string& name);
  void LogOut();
  // Runs the UI loop (its messages, tasks and due timers) until |done|
  // answers true, or a hang's bound passes (false).
  bool PumpUntil(const std::function<bool()>& done);
  // The statistics counted for the search box's action.
  int StatCount(int type);

  SearchServices services() const { return services_; }

  test_support::TempFolder folder;
  service_standin::ServiceStandin standin;
  std::unique_ptr<service_standin::MediaServices> media;
  std::unique_ptr<service_standin::UserServices> accounts;
  std::unique_ptr<DatabaseManager> database;
  std::unique_ptr<SearchHistoryManager> history;
  std::unique_ptr<UserManager> users;
  std::unique_ptr<MusicLibSearchManager> suggestions;
  std::unique_ptr<StatManager> stats;

 private:
  MessageLoopForUI main_loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<test_support::ScopedEnvironment> route_;
  SearchServices services_;
};

}  // namespace search_test

#endif  // APPUI_TOPPANEL_SEARCHPANEL_SEARCH_TEST_UTIL_H_
