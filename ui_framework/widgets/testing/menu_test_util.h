// What the menu tests share: a small menu model held as a list, a delegate
// over it that logs the commands carried out, and a driver that runs a
// menu's nested loop on this thread, taking a person's steps one at a time
// whenever the queue is empty.

#ifndef UI_FRAMEWORK_WIDGETS_TESTING_MENU_TEST_UTIL_H_
#define UI_FRAMEWORK_WIDGETS_TESTING_MENU_TEST_UTIL_H_

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui_framework/core/base/ui_clock_test_util.h"
#include "ui_framework/widgets/menu/menu_model.h"
#include "ui_framework/widgets/menu/menu_model_adapter.h"
#include "ui_framework/widgets/menu/menu_types.h"

namespace velk_ui {

class MenuRunner;
class Window;

class ListMenuModel : public MenuModel {
 public:
  struct Item {
    int command_id;
    std::wstring label;
    ItemType type;
    bool enabled;
    MenuModel* submenu;
    bool checked;
  };

  ListMenuModel& Add(int id, const std::wstring& label, bool enabled = true);
  ListMenuModel& AddCheck(int id, const std::wstring& label, bool checked);
  ListMenuModel& AddSeparator();
  ListMenuModel& AddSubmenu(int id, const std::wstring& label, MenuModel* sub);

  bool HasIcons() const override;
  int GetItemCount() const override;
  ItemType GetTypeAt(int index) const override;
  int GetCommandIdAt(int index) const override;
  std::wstring GetLabelAt(int index) const override;
  int GetReservedValueAt(int index) const override;
  bool GetReservedFlagAt(int index) const override;
  bool IsItemCheckedAt(int index) const override;
  int GetGroupIdAt(int index) const override;
  MenuIcons GetIconsAt(int index) const override;
  bool IsEnabledAt(int index) const override;
  MenuModel* GetSubmenuModelAt(int index) const override;
  void HighlightChangedTo(int index) override;
  void ActivatedAt(int index) override;

  std::vector<Item> items;
  // The indexes ActivatedAt saw.
  std::vector<int> activated;
};

// A menu over |model|: builds its item tree and runner, logs the commands
// carried out.
class TestMenu : public MenuModelAdapter {
 public:
  explicit TestMenu(MenuModel* model);
  ~TestMenu() override;

  void ExecuteCommand(int command_id) override;

  MenuRunner* runner() const { return runner_; }
  void ReleaseRunner();
  std::vector<int> executed;

 private:
  MenuRunner* runner_ = nullptr;
};

// Runs nested loops with the steps it is given; the show timer's callback
// runs on the next idle pass, the scroll timer's when a step ticks it.
class MenuDriver {
 public:
  MenuDriver();
  ~MenuDriver();

  MenuTimerFunctions Timers();
  MenuLoopFunction Loop();
  // Runs |menu| at the screen point (x, y) of |owner| (may be null).
  int RunAt(TestMenu* menu, Window* owner, int x, int y);
  // Runs the scroll timer's callback as if |milliseconds| had passed. The
  // framework's clock stands still between ticks while a driver lives, so
  // a scroll covers exactly the time ticked, however slow the machine.
  void TickScroll(DWORD milliseconds);
  bool scroll_timer_running() const;

  std::deque<std::function<void()>> steps;
  // Runs of the nested loop that ended without the menu closing.
  int stranded = 0;

 private:
  struct State;
  ScopedUiClock clock_;
  std::shared_ptr<State> state_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_TESTING_MENU_TEST_UTIL_H_
