// What the account and common dialogs' tests share: the forms' world (skin,
// main window stand-in), the UI loop the managers notify on, the web-service
// stand-in with its user, outside-account and media services, a database
// in a temporary folder with the user manager, a song center and the
// picture manager over it; and a wait that runs
// the UI loop's messages and tasks, also from inside a dialog's modal loop.

#ifndef APPUI_FORM_ACCOUNT_TEST_UTIL_H_
#define APPUI_FORM_ACCOUNT_TEST_UTIL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "AppUI/Form/form_test_util.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "service_standin/media_services.h"
#include "service_standin/service_standin.h"
#include "service_standin/sns_services.h"
#include "service_standin/user_services.h"
#include "support/scoped_environment.h"
#include "support/standin_trust.h"
#include "support/temp_folder.h"

class DatabaseManager;
class PhotoManager;
class SongItemCenter;
class UserManager;

namespace velk_ui {
class Form;
class WindowContainer;
}  // namespace velk_ui

namespace account_test {

class AccountWorld {
 public:
  AccountWorld();
  ~AccountWorld();

  // Runs the UI loop (messages, tasks, due timers) until |done| holds;
  // false once a hang's bound passed.
  bool PumpUntil(const std::function<bool()>& done);
  // Logs |name| in (an account made with password "secret") and waits.
  int32_t LogIn(const std::string& name);
  // Creates |form| owned by the main window stand-in and runs it modally,
  // |steps| run inside its loop once it shows; answers the close code, -1
  // when the steps left the dialog open.
  int RunModal(velk_ui::WindowContainer* form, std::function<void()> steps);

  test_support::TempFolder folder;
  service_standin::ServiceStandin standin;
  std::unique_ptr<service_standin::MediaServices> media;
  std::unique_ptr<service_standin::UserServices> accounts;
  std::unique_ptr<service_standin::SnsServices> sns;
  std::unique_ptr<DatabaseManager> database;
  std::unique_ptr<UserManager> users;
  std::unique_ptr<SongItemCenter> songs;
  std::unique_ptr<PhotoManager> photos;

 private:
  MessageLoopForUI main_loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<test_support::ScopedStandinTrust> trust_;
  std::unique_ptr<test_support::ScopedEnvironment> route_;

 public:
  // After the loop: its windows go before it.
  form_test::FormWorld forms;
};

// A person's click on |control|, then the UI loop's messages.
void Click(velk_ui::Control* control);
// Text typed into the focused control.
void Type(const wchar_t* text);
void Press(UINT vk);

}  // namespace account_test

#endif  // APPUI_FORM_ACCOUNT_TEST_UTIL_H_
