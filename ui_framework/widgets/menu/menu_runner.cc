/*
 * Takes a menu through one run and its clean-up. RunMenuAt makes the controller, waits in its Run
 * and passes the result to OnMenuClosed, which takes the run apart and then executes the command.
 * Release destroys an idle runner at once; during a run it only marks the runner and asks the
 * controller to exit, and OnMenuClosed does the deleting.
 */
#include "ui_framework/widgets/menu/menu_runner.h"

#include <string>

#include "ui_framework/core/controls/event_recorder.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_delegate.h"
#include "ui_framework/widgets/menu/menu_item_view.h"

namespace velk_ui {

MenuRunner* MenuRunner::Create(MenuItemView* root) {
  return new MenuRunner(root);
}

MenuRunner::MenuRunner(MenuItemView* root) : root_(root) {}

MenuRunner::~MenuRunner() = default;

int MenuRunner::RunMenuAt(Window* owner,
                          Control* anchor_control,
                          const RECT* bounds,
                          int anchor_kind,
                          const MenuLoopFunction& run_nested_loop,
                          const MenuTimerFunctions& timers) {
  if (running_)
    return 1;
  if (MenuController* active = MenuController::GetActiveInstance()) {
    // A menu already leaving with All or Destroyed isn't told again, so a pending Destroyed is not
    // weakened to All.
    if (active->exit_type() != MenuExitType::Destroyed &&
        active->exit_type() != MenuExitType::All && active->showing()) {
      active->SetExitType(MenuExitType::All);
      active->SetSelection(nullptr, kMenuUpdateNow | kMenuExiting);
    }
    return 1;
  }
  running_ = true;
  root_->CreateSubmenu();
  MenuItemView::ComputeItemHeight();
  controller_ = new MenuController();
  owns_controller_ = true;
  root_->set_controller(controller_);
  int flags = 0;
  // Null bounds become an empty rectangle at the origin.
  const RECT at = bounds ? *bounds : RECT{0, 0, 0, 0};
  MenuItemView* result =
      controller_->Run(owner, anchor_control, root_, at, anchor_kind, &flags,
                       run_nested_loop, timers);
  return OnMenuClosed(result, flags);
}

int MenuRunner::OnMenuClosed(MenuItemView* result, int event_flags) {
  // The root lets go before the controller is deleted. A controller left here would also make
  // MenuModelAdapter::BuildMenu take the menu for a running one.
  root_->set_controller(nullptr);
  if (owns_controller_)
    delete controller_;
  controller_ = nullptr;
  root_->DestroySubmenuHosts();
  if (delete_after_run_) {
    DestroyTree();
    // No member may be touched after this.
    delete this;
    return 0;
  }
  // Cleared before the command runs, because the command may run this menu again or release it.
  // For the same reason no member is used after the command.
  running_ = false;
  MenuDelegate* delegate = root_->GetDelegate();
  if (result && delegate) {
    const int command = result->command_id();
    // A delegate named "edit" and command 7 give "edit/7"; without a name the path is "/7".
    std::string path = delegate->name() ? delegate->name() : "";
    path += "/" + std::to_string(command);
    // A command without a record is reported with a default one, so the event carries a valid
    // pointer either way.
    static const MenuCommandRecord kNoRecord;
    auto found = delegate->records().find(command);
    const MenuCommandRecord& record =
        found == delegate->records().end() ? kNoRecord : found->second;
    RecordUiEvent(path, kUiEventMenuCommand, 0,
                  reinterpret_cast<LPARAM>(&record));
    delegate->ExecuteCommandWithFlags(command, event_flags);
  }
  return 1;
}

void MenuRunner::Release() {
  if (!running_) {
    DestroyTree();
    delete this;
    return;
  }
  if (delete_after_run_)
    return;
  delete_after_run_ = true;
  if (!empty_delegate_)
    empty_delegate_ = std::make_unique<MenuDelegate>();
  root_->set_delegate(empty_delegate_.get());
  if (controller_ && controller_->showing() &&
      controller_->exit_type() != MenuExitType::Destroyed) {
    controller_->SetExitType(MenuExitType::Destroyed);
    controller_->SetSelection(nullptr, kMenuUpdateNow | kMenuExiting);
  }
}

// The tree goes first, since its root may still point at the empty delegate.
void MenuRunner::DestroyTree() {
  delete root_;
  root_ = nullptr;
  empty_delegate_.reset();
}

}  // namespace velk_ui
