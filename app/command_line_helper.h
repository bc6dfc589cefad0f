// The program's command-line switches and their hand-over between
// instances. The first instance runs its own switches (at start-up) and
// listens on a message-only window whose handle it publishes in the shared
// block (data_exchange.h); a second instance sends each of its switches
// there as one WM_COPYDATA, kind = the switch's number (only "open" carries
// its value, the path), in switch-name order, then kind 16 to bring the
// first instance to the front, and ends.
//
// Kinds: 0 unknown switch, 1 "open", 2 "install", 3 "uninstall",
// 4 "defaultplayer", 5 "removedefaultplayer", 6 "pintotaskbar",
// 7 "unpintotaskbar", 16 activation, 17 a further file of an open (the
// loose values of a command line with "open": `--open a b c` plays a and
// adds b and c after it; sent after the switches, with its path as "open"
// carries it). The listener answers every WM_COPYDATA with 1.
//
// Lives on the main thread.

#ifndef APP_COMMAND_LINE_HELPER_H_
#define APP_COMMAND_LINE_HELPER_H_

#include <stdint.h>

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "base/basictypes.h"
#include "base/threading/thread_checker.h"
#include "platform/copydata.h"
#include "platform/user.h"

class CommandLineActions;
class CommandLineDelayTask;
class SingleApp;

namespace DataExchange {
class FileMapping;
class IPCMessageListener;
}  // namespace DataExchange

enum CommandLineKind {
  kCommandUnknown = 0,
  kCommandOpen = 1,
  kCommandInstall = 2,
  kCommandUninstall = 3,
  kCommandDefaultPlayer = 4,
  kCommandRemoveDefaultPlayer = 5,
  kCommandPinToTaskbar = 6,
  kCommandUnpinToTaskbar = 7,
  kCommandActivate = 16,
  kCommandAddFile = 17,
};

class CommnadLineHelper {
 public:
  // How long a second instance waits for a first instance that has not
  // published its listener yet (both started at once).
  static constexpr DWORD kListenerWaitMs = 10000;

  // Makes sure the process-wide command line exists (parsed from this
  // process's arguments) and opens the shared block. |actions| may be null
  // in a second instance; otherwise it outlives the helper.
  explicit CommnadLineHelper(CommandLineActions* actions);
  // Deletes the process-wide command line; queued tasks are dropped unrun.
  ~CommnadLineHelper();

  // The switch's number, kCommandUnknown for a name not in the table.
  static CommandLineKind KindOfSwitch(const std::string& name);

  // First instance: makes the listener and publishes it. False when the
  // window could not be made.
  bool StartListening();

  // Runs one switch of this process. True when the program goes on to show
  // its window ("open", whose file waits for the window; the command line's
  // loose values wait with it, to be added after it).
  bool HandleSwitch(const std::wstring& value, int kind);

  // Once the main window is shown: runs the queued tasks in order. Files
  // forwarded from then on open at once.
  void RunDelayedTasks();

  // One hand-over message to the published listener; false when it was not
  // delivered.
  bool SendToRunningInstance(int kind, const std::wstring& value);

  // The hand-over receiver (the listener's WM_COPYDATA).
  LRESULT OnCopyData(const COPYDATASTRUCT* data);

  size_t delayed_task_count() const { return delayed_tasks_.size(); }
  HWND listener_window() const;
  void* shared_view() const;

 private:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void QueueOpenFile(const std::wstring& path);
  void QueueAddFile(const std::wstring& path);

  CommandLineActions* const actions_;
  std::unique_ptr<DataExchange::FileMapping> shared_block_;
  std::unique_ptr<DataExchange::IPCMessageListener> listener_;
  std::list<std::unique_ptr<CommandLineDelayTask>> delayed_tasks_;
  // Set once the main window is shown (RunDelayedTasks).
  bool window_shown_;
  base::ThreadChecker thread_checker_;

  DISALLOW_COPY_AND_ASSIGN(CommnadLineHelper);
};

// The whole second-instance path: sends this process's switches and the
// activation request to the running instance. Waits up to kListenerWaitMs
// for a listener to be published. False when nothing could be delivered.
bool PassCommandLineToRunningInstance();

// How a start that found another instance ended.
enum class ForwardResult {
  kDelivered,     // the running instance has the command line
  kNotDelivered,  // nothing arrived
  kInstanceEnded  // the other instance is gone: this process takes over
};
// As above, while |instance_ended| (given a time to wait) watches the
// instance found: one killed as this start began leaves a stale listener
// and no one to answer, and this start then becomes the first instead of
// waiting for it or giving up.
ForwardResult PassCommandLineToRunningInstance(
    const std::function<bool(DWORD wait_ms)>& instance_ended);

// The start's decision: true when this process is the first instance, or
// becomes it because the instance it found ended; false when it forwarded
// its command line (|delivered|, when given, tells whether it arrived).
bool BecomeFirstInstanceOrForward(SingleApp* guard, bool* delivered);

#endif  // APP_COMMAND_LINE_HELPER_H_
