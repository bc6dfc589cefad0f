/*
 * Gives menu tests a list-backed model, a delegate that records commands, and a scripted message
 * loop. TestMenu builds the item tree and its runner from a model, and MenuDriver::RunAt runs that
 * runner with the driver's own loop and timer functions. The two meet in one shared State, where a
 * started timer leaves its callback. The loop drains window messages first, then fires a waiting
 * show callback, and only then takes one step, so a step acts on a menu that has settled after the
 * one before.
 */
#include "ui_framework/widgets/testing/menu_test_util.h"

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/user.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"

namespace velk_ui {

ListMenuModel& ListMenuModel::Add(int id,
                                  const std::wstring& label,
                                  bool enabled) {
  items.push_back({id, label, Command, enabled, nullptr, false});
  return *this;
}

ListMenuModel& ListMenuModel::AddCheck(int id,
                                       const std::wstring& label,
                                       bool checked) {
  items.push_back({id, label, Check, true, nullptr, checked});
  return *this;
}

ListMenuModel& ListMenuModel::AddSeparator() {
  // A separator takes up an index like any other row: with one between two commands, the second
  // command is at index 2.
  items.push_back({-1, L"", Separator, true, nullptr, false});
  return *this;
}

ListMenuModel& ListMenuModel::AddSubmenu(int id,
                                         const std::wstring& label,
                                         MenuModel* sub) {
  // Only the pointer is kept, so the submenu's model must outlive its use through this one.
  items.push_back({id, label, Submenu, true, sub, false});
  return *this;
}

bool ListMenuModel::HasIcons() const {
  return false;
}
int ListMenuModel::GetItemCount() const {
  return static_cast<int>(items.size());
}
MenuModel::ItemType ListMenuModel::GetTypeAt(int index) const {
  // at() throws on a bad index, and a negative one becomes a huge unsigned value, so it throws
  // too.
  return items.at(index).type;
}
int ListMenuModel::GetCommandIdAt(int index) const {
  return items.at(index).command_id;
}
std::wstring ListMenuModel::GetLabelAt(int index) const {
  return items.at(index).label;
}
int ListMenuModel::GetReservedValueAt(int) const {
  return 0;
}
bool ListMenuModel::GetReservedFlagAt(int) const {
  return false;
}
bool ListMenuModel::IsItemCheckedAt(int index) const {
  return items.at(index).checked;
}
int ListMenuModel::GetGroupIdAt(int) const {
  return -1;
}
MenuIcons ListMenuModel::GetIconsAt(int) const {
  return MenuIcons();
}
bool ListMenuModel::IsEnabledAt(int index) const {
  return items.at(index).enabled;
}
MenuModel* ListMenuModel::GetSubmenuModelAt(int index) const {
  return items.at(index).submenu;
}
void ListMenuModel::HighlightChangedTo(int) {}
void ListMenuModel::ActivatedAt(int index) {
  activated.push_back(index);
}

TestMenu::TestMenu(MenuModel* model) {
  MenuItemView* root = new MenuItemView(this);
  set_root_model(model);
  BuildMenu(root, model);
  runner_ = MenuRunner::Create(root);
}

TestMenu::~TestMenu() {
  ReleaseRunner();
}

void TestMenu::ReleaseRunner() {
  // The check and the reset let a test release the runner early without the destructor releasing
  // it a second time.
  if (runner_)
    runner_->Release();
  runner_ = nullptr;
}

void TestMenu::ExecuteCommand(int command_id) {
  executed.push_back(command_id);
}

// Held by shared_ptr because the timer functions keep their own reference: they stay callable even
// after the driver is gone.
struct MenuDriver::State {
  MenuTimerCallback show;
  MenuTimerCallback scroll;
};

MenuDriver::MenuDriver() : state_(std::make_shared<State>()) {}

MenuDriver::~MenuDriver() = default;

bool MenuDriver::scroll_timer_running() const {
  return state_->scroll != nullptr;
}

MenuTimerFunctions MenuDriver::Timers() {
  std::shared_ptr<State> state = state_;
  MenuTimerFunctions timers;
  timers.start_show_timer = [state](int, MenuTimerCallback callback) {
    state->show = std::move(callback);
  };
  timers.stop_show_timer = [state] { state->show = nullptr; };
  timers.start_scroll_timer = [state](int, MenuTimerCallback callback) {
    state->scroll = std::move(callback);
  };
  timers.stop_scroll_timer = [state] { state->scroll = nullptr; };
  return timers;
}

MenuLoopFunction MenuDriver::Loop() {
  // Unlike the timer functions, the loop captures the driver itself, which must therefore outlive
  // it.
  return [this](incr_hack::MenuMessageDispatcher* dispatcher) {
    for (;;) {
      MSG msg;
      bool idle = true;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        idle = false;
        if (!dispatcher->Dispatch(&msg))
          return;
      }
      // Handling a message may have posted others, so the queue is looked at again before a
      // callback or step runs.
      if (!idle)
        continue;
      if (state_->show) {
        // Moved out and cleared before the call, because the callback may start the show timer
        // again; clearing afterwards would wipe out the new callback.
        MenuTimerCallback show = std::move(state_->show);
        state_->show = nullptr;
        show();
        continue;
      }
      if (steps.empty()) {
        ++stranded;
        return;
      }
      // Leaves the queue before it runs, so a step may add further steps or enter another loop
      // without being run twice.
      std::function<void()> step = std::move(steps.front());
      steps.pop_front();
      step();
    }
  };
}

int MenuDriver::RunAt(TestMenu* menu, Window* owner, int x, int y) {
  // An empty rectangle marks the point: (250, 80) gives {250, 80, 250, 80}.
  const RECT at = {x, y, x, y};
  return menu->runner()->RunMenuAt(owner, nullptr, &at, 2, Loop(), Timers());
}

void MenuDriver::TickScroll(DWORD milliseconds) {
  // Both clocks move before the callback, which therefore sees the whole time as passed. It is
  // called once however long that is: 500 ms makes one call.
  PlatformAdvanceClock(milliseconds);
  clock_.Advance(milliseconds);
  if (state_->scroll)
    state_->scroll();
}

}  // namespace velk_ui
