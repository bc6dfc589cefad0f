// The installer's and the shell's switches: install, uninstall, default
// player and taskbar pinning, with the install and uninstall counting in
// the application information and the usage statistics. Opening a file and
// bringing the main window back are the main window's, so they stay to a
// derived class.

#ifndef APP_COMMAND_LINE_SWITCH_ACTIONS_H_
#define APP_COMMAND_LINE_SWITCH_ACTIONS_H_

#include <time.h>

#include "app/command_line_actions.h"

class UsageStats;

class CommandLineSwitchActions : public CommandLineActions {
 public:
  typedef time_t (*Clock)(time_t*);

  // |stats| outlives this object; |clock| gives seconds since 1970.
  explicit CommandLineSwitchActions(UsageStats* stats, Clock clock = &time);
  ~CommandLineSwitchActions() override;

  // CommandLineActions:
  void Install() override;
  void Uninstall() override;
  void SetDefaultPlayer(bool set) override;
  void PinToTaskBar(const std::wstring& value, bool pin) override;

 private:
  UsageStats* const stats_;
  const Clock clock_;
};

#endif  // APP_COMMAND_LINE_SWITCH_ACTIONS_H_
