// What the settings dialog's tests share: the secondary forms' world (the
// skin, a main window), a settings file of the test's own that a restart
// of the settings reads again, and a modal run of the dialog with steps
// done inside its loop.

#ifndef APPUI_FORM_CONFIGFORM_CONFIG_FORM_TEST_UTIL_H_
#define APPUI_FORM_CONFIGFORM_CONFIG_FORM_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>

#include "AppUI/Form/form_test_util.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "support/temp_folder.h"

class ConfigForm;

namespace velk_ui {
class Control;
class WindowContainer;
}  // namespace velk_ui

namespace config_test {

class ConfigWorld {
 public:
  // |ini| is the settings file's text as the test starts ("" for none).
  explicit ConfigWorld(const std::string& ini = std::string());
  ~ConfigWorld();

  // The settings as a new start of the program finds them: every
  // singleton goes (the settings file is written as at exit) and the file
  // is read again.
  void Restart();
  // The value of |key| in the file on disk, once pending changes are
  // written; "<missing>" when it has none.
  std::wstring OnDisk(const std::wstring& key);
  // The whole file; empty when there is none.
  std::string FileText() const;

  // Creates |dialog| over the main window and runs it; |steps| run inside
  // its loop once it shows. Answers the loop's close code.
  int Run(velk_ui::WindowContainer* dialog, std::function<void()> steps);

  std::string folder() const { return folder_.path(); }
  velk_ui::Form* main_form() const { return world_.main_form(); }
  MessageLoop& loop() { return loop_; }

 private:
  void Load();

  test_support::TempFolder folder_;
  MessageLoopForUI loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  form_test::FormWorld world_;
};

// A person's click in the middle of |control|, and what it set off.
void Click(velk_ui::Control* control);

}  // namespace config_test

#endif  // APPUI_FORM_CONFIGFORM_CONFIG_FORM_TEST_UTIL_H_
