// zenity's file selection as one of the layer's choosers, for desktops
// without the portal: a child process whose output names the chosen
// files, read on a thread of its own ("zenity"). What it says on its error
// output (the toolkit's and the settings store's warnings) goes to the
// debug output, line by line, not to the program's terminal.

#ifndef PLATFORM_SHELL_ZENITY_CHOOSER_H_
#define PLATFORM_SHELL_ZENITY_CHOOSER_H_

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/chooser.h"

namespace platform {
namespace shell {

class ZenityChooser final : public ChooserBackend {
 public:
  ZenityChooser();
  // Ends a zenity still running and waits for its thread.
  ~ZenityChooser() override;

  // False without a display to show it on, or when zenity cannot be
  // started (not installed).
  bool Start(const ChooserRequest& request, HANDLE done) override;
  ChooserAnswer Answer() override;
  void Close() override;

  // zenity's arguments for |request| (after the program's name).
  static std::vector<std::string> Arguments(const ChooserRequest& request);

 private:
  void Wait(int output, int errors);

  pid_t pid_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  HANDLE done_ = nullptr;  // Null once abandoned or answered.
  ChooserAnswer answer_;
};

}  // namespace shell
}  // namespace platform

#endif  // PLATFORM_SHELL_ZENITY_CHOOSER_H_
