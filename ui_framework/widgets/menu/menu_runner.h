// Owns the item tree of a menu and runs it, one run at a time, through a
// controller made for each run. The chosen command runs after the
// controller and every menu window are gone. Released during its own run,
// it lives until the run unwinds and then deletes itself, with its
// callbacks going to an empty delegate meanwhile.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_RUNNER_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_RUNNER_H_

#include <memory>

#include "ui_framework/widgets/menu/menu_types.h"

namespace velk_ui {

class Control;
class MenuController;
class MenuDelegate;
class MenuItemView;
class Window;

class MenuRunner {
 public:
  // Takes |root|.
  static MenuRunner* Create(MenuItemView* root);

  MenuRunner(const MenuRunner&) = delete;
  MenuRunner& operator=(const MenuRunner&) = delete;

  // 1, or 0 when the runner deleted itself (it was released during the
  // run). A second run while any menu runs cancels that menu and shows
  // nothing.
  int RunMenuAt(Window* owner,
                Control* anchor_control,
                const RECT* bounds,
                int anchor_kind,
                const MenuLoopFunction& run_nested_loop,
                const MenuTimerFunctions& timers);
  void Release();

  MenuItemView* root() const { return root_; }
  bool running() const { return running_; }

 private:
  explicit MenuRunner(MenuItemView* root);
  ~MenuRunner();

  int OnMenuClosed(MenuItemView* result, int event_flags);
  void DestroyTree();

  MenuItemView* root_;
  std::unique_ptr<MenuDelegate> empty_delegate_;
  bool running_ = false;
  bool delete_after_run_ = false;
  MenuController* controller_ = nullptr;
  bool owns_controller_ = false;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_RUNNER_H_
