// What the program meets on a person's desktop, for tests and tools that
// drive the whole program: a virtual display with a window manager, a
// session bus, the desktop's file chooser program (a stand-in "zenity" on
// the program's PATH that answers what the test chose), every web service
// answered
// by the stand-in (over TLS and the web proxy as well), and the outside
// windows the program reports to: the statistics monitor ("TfrmMonitor")
// and the log viewer ("RTLog"), both in this process. Programs started
// through screen() reach all of them.

#ifndef TESTS_SUPPORT_PROGRAM_WORLD_H_
#define TESTS_SUPPORT_PROGRAM_WORLD_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/program_on_display.h"
#include "support/temp_folder.h"

namespace service_standin {
class AllServices;
class ServiceStandin;
}  // namespace service_standin

namespace test_support {

class FakeFileChooserPortal;
class FakeStatusNotifierWatcher;
class SessionBusDaemon;

class ProgramWorld {
 public:
  // One count the program mirrored to the statistics monitor.
  struct StatRecord {
    int action;
    int type;
    int64_t total;
  };
  struct LogLine {
    int level;
    std::string text;  // UTF-8
  };

  ProgramWorld();
  // Ends a program still running, then the world.
  ~ProgramWorld();
  ProgramWorld(const ProgramWorld&) = delete;
  ProgramWorld& operator=(const ProgramWorld&) = delete;

  // Starts everything; |catalogue| is a stand-in catalogue folder (empty:
  // the stand-in's example beside the sources). False with the reason in
  // |why| when a part cannot start here (no Xvfb, no dbus-daemon).
  bool Start(const std::string& catalogue, std::string* why);

  ProgramOnDisplay& screen() { return screen_; }
  // The desktop's tray, where the program's icon shows.
  FakeStatusNotifierWatcher& tray() { return *tray_; }
  FakeFileChooserPortal& portal() { return *portal_; }
  // The chooser's next answers: |paths| chosen (one a line), or a
  // cancellation when empty.
  void SetChooserAnswer(const std::vector<std::string>& paths);
  // How often the chooser was shown.
  int ChooserShown();
  service_standin::ServiceStandin& standin() { return *standin_; }
  service_standin::AllServices& services() { return *services_; }

  // Counts mirrored to the monitor so far, in the order they came.
  std::vector<StatRecord> stats();
  // Waits until the monitor was shown a total of at least |total| for
  // |type|; false after kNoHangMs.
  bool AwaitStat(int type, int64_t total);
  // The latest total shown for |type| (0 when none).
  int64_t StatTotal(int type);
  // Log records the program sent to the viewer so far.
  std::vector<LogLine> log();

  // The program's files in the test's home.
  std::string DatabasePath() const;
  std::string SettingsPath() const;

 private:
  void RunWindows();

  ProgramOnDisplay screen_;
  std::unique_ptr<SessionBusDaemon> bus_;
  std::unique_ptr<FakeStatusNotifierWatcher> tray_;
  std::unique_ptr<FakeFileChooserPortal> portal_;
  std::unique_ptr<service_standin::ServiceStandin> standin_;
  std::unique_ptr<service_standin::AllServices> services_;
  TempFolder folder_;

  std::thread windows_thread_;
  // The windows' thread, once it runs (for its quit message).
  unsigned long windows_thread_id_ = 0;
  std::mutex lock_;
  bool windows_ready_ = false;     // Under |lock_|.
  std::vector<StatRecord> stats_;  // Under |lock_|.
  std::vector<LogLine> log_;       // Under |lock_|.
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_PROGRAM_WORLD_H_
