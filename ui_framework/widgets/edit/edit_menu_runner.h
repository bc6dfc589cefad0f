// The context menu of an edit box: the application's edit menu implements
// it; a box without one opens nothing on a right click.

#ifndef UI_FRAMEWORK_WIDGETS_EDIT_EDIT_MENU_RUNNER_H_
#define UI_FRAMEWORK_WIDGETS_EDIT_EDIT_MENU_RUNNER_H_

#include "platform/types.h"

namespace velk_ui {

class EditBox;

class EditMenuRunner {
 public:
  virtual ~EditMenuRunner() = default;
  // Shows the menu for |box| at |screen_point|; returns when it closed.
  virtual void Run(EditBox* box, const POINT& screen_point) = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_EDIT_EDIT_MENU_RUNNER_H_
