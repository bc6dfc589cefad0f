// What the menu controller, its runner and the host windows share: how a
// run ends, the selection flags, what lies under a point, the selection
// state, and the timers and nested loop the caller hands in.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_TYPES_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_TYPES_H_

#include <functional>
#include <vector>

#include "platform/user.h"

namespace velk_ui {

class MenuItemView;
class SubmenuView;

namespace incr_hack {

// Sees every message of the nested loop first.
class MenuMessageDispatcher {
 public:
  virtual ~MenuMessageDispatcher() = default;
  // False ends the nested loop.
  virtual bool Dispatch(MSG* msg) = 0;
};

}  // namespace incr_hack

enum class MenuExitType {
  None = 0,
  // Close every menu, nested runs included.
  All = 1,
  // Close only the innermost run.
  Outermost = 2,
  // The menu is being destroyed; never overwritten.
  Destroyed = 3,
};

enum MenuSelectionFlags {
  kMenuUpdateNow = 1,
  kMenuOpenSubmenu = 2,
  kMenuExiting = 4,
};

struct MenuHit {
  enum Type { None = 0, Item = 1, ScrollUp = 2, ScrollDown = 3 };
  Type type = None;
  // The menu item under the point.
  MenuItemView* item = nullptr;
  // Without an item: the item whose submenu the point is on.
  MenuItemView* parent = nullptr;
  SubmenuView* submenu = nullptr;
};

struct MenuState {
  MenuItemView* item = nullptr;
  bool submenu_open = false;
  // Screen rectangle the menu was run at.
  RECT anchor_bounds = {0, 0, 0, 0};
  // One entry per open submenu level: true when it opened to the right.
  std::vector<bool> open_directions;
  // Of the monitor nearest the anchor; empty when unknown.
  RECT work_area = {0, 0, 0, 0};
  int anchor_kind = 2;
};

typedef std::function<void()> MenuTimerCallback;

// The caller's timers: the controller has none of its own.
struct MenuTimerFunctions {
  std::function<void(int milliseconds, MenuTimerCallback)> start_show_timer;
  std::function<void()> stop_show_timer;
  std::function<void(int milliseconds, MenuTimerCallback)> start_scroll_timer;
  std::function<void()> stop_scroll_timer;
};

// Runs the thread's message loop with |dispatcher| until it answers false.
typedef std::function<void(incr_hack::MenuMessageDispatcher* dispatcher)>
    MenuLoopFunction;

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_TYPES_H_
