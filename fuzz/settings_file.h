// The program's settings file for the targets that read it: the input's
// bytes written as the file and loaded by the settings model, which with
// its file lives for one input (the caller holds a SettingsRun).

#ifndef FUZZ_SETTINGS_FILE_H_
#define FUZZ_SETTINGS_FILE_H_

#include <stdlib.h>

#include <string>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/utf_string_conversions.h"
#include "core/Config/config_ex.h"
#include "scratch_file.h"

namespace fuzz {

class SettingsRun {
 public:
  // Loads |text| as the settings file; config() then answers from it.
  explicit SettingsRun(const std::string& text) {
    static const bool once = [] {
      // Nothing the settings touch reaches the user's own folders.
      setenv("XDG_CONFIG_HOME", ScratchFolder().c_str(), 1);
      setenv("XDG_DATA_HOME", ScratchFolder().c_str(), 1);
      unsetenv("DISPLAY");
      return true;
    }();
    (void)once;
    const std::string path = ScratchPath("qirvo.ini");
    if (WriteScratch(path, text.data(), text.size()))
      loaded_ = ConfigEx::GetInstance()->Load(UTF8ToWide(path));
  }

  ConfigEx* config() { return ConfigEx::GetInstance(); }
  bool loaded() const { return loaded_; }

 private:
  // The save timer's loop; it goes after the singletons, which go first.
  MessageLoop loop_;
  base::AtExitManager exit_manager_;
  bool loaded_ = false;
};

}  // namespace fuzz

#endif  // FUZZ_SETTINGS_FILE_H_
