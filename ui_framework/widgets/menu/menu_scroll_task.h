// Scrolls a long menu while the pointer rests on one of its scroll buttons:
// 20 item heights a second, a step every 120 ms on the caller's timer.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_SCROLL_TASK_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_SCROLL_TASK_H_

#include <stdint.h>

#include <functional>

#include "ui_framework/widgets/menu/menu_types.h"

namespace velk_ui {

class MenuScrollTask {
 public:
  explicit MenuScrollTask(const MenuTimerFunctions& timers);
  ~MenuScrollTask();

  void Update(const MenuHit& hit);
  void Step();
  SubmenuView* submenu() const { return submenu_; }

 private:
  SubmenuView* submenu_ = nullptr;
  bool scrolling_up_ = false;
  std::function<void(int, MenuTimerCallback)> start_scroll_timer_;
  std::function<void()> stop_scroll_timer_;
  // Microseconds of the framework's clock.
  int64_t start_time_ = 0;
  int pixels_per_second_;
  int start_y_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_SCROLL_TASK_H_
