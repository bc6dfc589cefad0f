// What the secondary forms' tests share: the program's skin package
// loaded, a window standing for the main form (registered as the forms'
// main window, shown at a known place), a dialog run modal over it, the
// screen under a window kept as a picture; and a fixture for dialogs over a
// song library of the test's own.

#ifndef APPUI_FORM_FORM_TEST_UTIL_H_
#define APPUI_FORM_FORM_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "gtest/gtest.h"
#include "platform/platform.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {
class Control;
class Form;
class WindowContainer;
}  // namespace velk_ui

namespace form_test {

// Where the main window stands.
const RECT kMainRect = {100, 100, 1100, 780};

// A person's click in the middle of |control|; a control the skin gave no
// place fails the test and closes its window with -1 instead, so a modal
// loop waiting for the click ends.
void ClickOrClose(velk_ui::Control* control);

class FormWorld {
 public:
  FormWorld();
  ~FormWorld();

  velk_ui::Form* main_form() const { return main_.get(); }

  // Runs |form| modally over the main form, |steps| done inside its loop
  // once it shows; answers the loop's close code.
  int RunModal(velk_ui::WindowContainer* form, std::function<void()> steps);

  // Reads the screen under |window| (once it shows what it drew) and keeps
  // it as NAME; answers the file's path, empty when nothing was kept.
  static std::string Keep(HWND window, const std::string& name);

 private:
  velk_ui::SkinManager manager_;
  std::unique_ptr<velk_ui::Form> main_;
};

// A dialog's test over a song library of its own (a real database, song
// center and playlist manager) on the test's main loop.
class SongLibraryFormTest : public testing::Test {
 protected:
  explicit SongLibraryFormTest(
      list_test::SongLibrary::ReaderFactory reader = nullptr);

  // Runs the library's tasks and the windows' messages until |done|
  // answers true; false once the no-hang limit passed.
  bool Pump(const std::function<bool()>& done);
  int Run(velk_ui::WindowContainer* form, std::function<void()> steps) {
    return forms_.RunModal(form, std::move(steps));
  }

  list_test::SongLibrary library_;
  FormWorld forms_;
};

}  // namespace form_test

#endif  // APPUI_FORM_FORM_TEST_UTIL_H_
