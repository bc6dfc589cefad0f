/*
 * Turns a filled model into item views under a runner, then shows them in a nested message loop
 * that blocks the caller. SetModel must come before a show, since without a runner RunMenu returns
 * at once. Both show functions reduce their position to an empty screen rectangle and meet in
 * RunMenu; the chosen id comes back through ExecuteCommand.
 */
#include "AppControl/menu/menu.h"

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu_timer_impl.h"
#include "base/message_loop.h"
#include "base/message_pump_dispatcher.h"
#include "ui_framework/core/controls/control.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"

namespace {

// The loop's dispatcher in front of the menu's.
class LoopDispatcher : public base::MessagePumpDispatcher {
 public:
  explicit LoopDispatcher(velk_ui::incr_hack::MenuMessageDispatcher* menu)
      : menu_(menu) {}
  bool Dispatch(const MSG& msg) override {
    // The loop hands over a const message and the menu takes a mutable one, so changes the menu
    // makes stay in the copy.
    MSG copy = msg;
    return menu_->Dispatch(&copy);
  }

 private:
  velk_ui::incr_hack::MenuMessageDispatcher* menu_;
};

// Runs the thread's UI loop with the menu first to see each message;
// posted tasks and timers keep running meanwhile.
void RunNestedMenuLoop(velk_ui::incr_hack::MenuMessageDispatcher* menu) {
  MessageLoop* current = MessageLoop::current();
  if (!current || current->type() != MessageLoop::TYPE_UI) {
    // No UI loop on this thread: its window messages only.
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (!menu->Dispatch(&msg))
        return;
    }
    return;
  }
  MessageLoopForUI* loop = static_cast<MessageLoopForUI*>(current);
  // A menu can open from inside a running task, and a nested loop holds back other tasks unless
  // this allows them. The earlier setting returns when the scope ends.
  MessageLoop::ScopedNestableTaskAllower allow(loop);
  LoopDispatcher dispatcher(menu);
  loop->RunWithDispatcher(&dispatcher);
}

void RunMenu(Menu* menu,
             velk_ui::Window* owner,
             velk_ui::Control* anchor,
             const RECT& at) {
  if (!menu->runner())
    return;
  menu->runner()->RunMenuAt(owner, anchor, &at, 2, &RunNestedMenuLoop,
                            MakeMenuTimerFunctions());
}

}  // namespace

Menu::Menu() = default;

Menu::~Menu() {
  // Cleared before the release, so nothing that follows can reach the caller's handler.
  command_handler_ = nullptr;
  // At once when idle; after the run when it is running.
  if (runner_)
    runner_->Release();
}

void Menu::SetModel(FixedMenuModel* model) {
  velk_ui::MenuItemView* root = new velk_ui::MenuItemView(this);
  set_root_model(model);
  BuildMenu(root, model);
  // A second call replaces the tree: runner_ already points to the new runner when the old one is
  // released.
  velk_ui::MenuRunner* previous = runner_;
  runner_ = velk_ui::MenuRunner::Create(root);
  if (previous)
    previous->Release();
}

void Menu::SetCommandHandler(std::function<void(int)> handler) {
  command_handler_ = std::move(handler);
}

void Menu::ExecuteCommand(int command_id) {
  // Without a handler the choice is dropped. A subclass may override this, as EditMenu does with
  // its own function.
  if (command_handler_)
    command_handler_(command_id);
}

void ShowMenuAtPoint(Menu* menu, velk_ui::Window* owner, POINT screen_point) {
  RunMenu(menu, owner, nullptr,
          RECT{screen_point.x, screen_point.y, screen_point.x, screen_point.y});
}

void ShowMenuBelowControl(velk_ui::Control* control,
                          Menu* menu,
                          velk_ui::Window* owner) {
  if (!control)
    return;
  const RECT local = control->GetLocalRect();
  POINT top_left = {local.left, local.top};
  POINT bottom_right = {local.right, local.bottom};
  control->ClientToScreen(&top_left);
  control->ClientToScreen(&bottom_right);
  // An empty rectangle at the control's bottom left corner: a control at 100,50 to 180,74 on the
  // screen gives {100, 74, 100, 74}.
  RunMenu(menu, owner, control,
          RECT{top_left.x, bottom_right.y, top_left.x, bottom_right.y});
}
