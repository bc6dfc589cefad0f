// What the secondary forms' tests share: the program's skin package
// loaded, a window standing for the main form (registered as the forms'
// main window, shown at a known place), and the screen under a window kept
// as a picture.

#ifndef APPUI_FORM_FORM_TEST_UTIL_H_
#define APPUI_FORM_FORM_TEST_UTIL_H_

#include <memory>
#include <string>

#include "platform/platform.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {
class Control;
class Form;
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

  // Reads the screen under |window| (once it shows what it drew) and keeps
  // it as NAME; answers the file's path, empty when nothing was kept.
  static std::string Keep(HWND window, const std::string& name);

 private:
  velk_ui::SkinManager manager_;
  std::unique_ptr<velk_ui::Form> main_;
};

}  // namespace form_test

#endif  // APPUI_FORM_FORM_TEST_UTIL_H_
