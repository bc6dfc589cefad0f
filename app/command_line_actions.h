// What the program's command-line switches do, as the rest of the program
// provides it: the song library and playing list, the shell registration,
// the main window. The command-line helper decides when each runs.

#ifndef APP_COMMAND_LINE_ACTIONS_H_
#define APP_COMMAND_LINE_ACTIONS_H_

#include <string>

namespace qirvo {
struct LogPosition;
}

class CommandLineActions {
 public:
  // Adds the file to the song library and plays it.
  virtual void OpenFile(const std::wstring& path) = 0;
  // Adds the file to the song library and the playing list without playing
  // it: the files named after the first of an open.
  virtual void AddFile(const std::wstring& path) = 0;
  virtual void Install() = 0;
  virtual void Uninstall() = 0;
  virtual void SetDefaultPlayer(bool set) = 0;
  // |value| is the switch's value (a program path to unpin first, or empty).
  virtual void PinToTaskBar(const std::wstring& value, bool pin) = 0;
  // Restores the main window in the normal window mode.
  virtual void ActivateMainWindow() = 0;

 protected:
  virtual ~CommandLineActions() {}
};

// The switches and their hand-over log as the command-line helper. A second
// instance installs no log output, so this writes nothing there unless a
// test installs one.
void CommandLineLog(const qirvo::LogPosition& position,
                    const wchar_t* format,
                    ...);

#endif  // APP_COMMAND_LINE_ACTIONS_H_
