// Work a command-line switch leaves until the main window is shown.

#ifndef APP_COMMAND_LINE_DELAY_TASK_H_
#define APP_COMMAND_LINE_DELAY_TASK_H_

#include <string>

class CommandLineActions;

class CommandLineDelayTask {
 public:
  virtual ~CommandLineDelayTask() {}
  virtual void Run() = 0;
};

class CommandLineOpenFileTask : public CommandLineDelayTask {
 public:
  CommandLineOpenFileTask(CommandLineActions* actions,
                          const std::wstring& path);

  // CommandLineDelayTask:
  void Run() override;

  const std::wstring& path() const { return path_; }

 private:
  CommandLineActions* const actions_;
  const std::wstring path_;
};

// A further file of an open, added after the first without playing.
class CommandLineAddFileTask : public CommandLineDelayTask {
 public:
  CommandLineAddFileTask(CommandLineActions* actions, const std::wstring& path);

  // CommandLineDelayTask:
  void Run() override;

 private:
  CommandLineActions* const actions_;
  const std::wstring path_;
};

#endif  // APP_COMMAND_LINE_DELAY_TASK_H_
