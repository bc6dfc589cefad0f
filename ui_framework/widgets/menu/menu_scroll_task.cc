/*
 * Turns pointer hits into timed scrolling of one submenu. Update starts, redirects or stops the
 * scrolling as the hit changes, and the timer calls Step. Step works out the position from the
 * time since the start instead of adding up steps, so a late tick doesn't slow the scrolling. The
 * timer's callback holds this object, which is why the destructor stops the timer.
 */
#include "ui_framework/widgets/menu/menu_scroll_task.h"

#include <algorithm>

#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace velk_ui {

namespace {

// The framework's clock, which tests drive, in microseconds.
int64_t NowMicroseconds() {
  return static_cast<int64_t>(UiTickCount()) * 1000;
}

}  // namespace

MenuScrollTask::MenuScrollTask(const MenuTimerFunctions& timers)
    : start_scroll_timer_(timers.start_scroll_timer),
      stop_scroll_timer_(timers.stop_scroll_timer),
      pixels_per_second_(MenuItemView::item_height() * 20) {}

MenuScrollTask::~MenuScrollTask() {
  if (stop_scroll_timer_)
    stop_scroll_timer_();
}

void MenuScrollTask::Update(const MenuHit& hit) {
  const bool scroll_hit =
      hit.type == MenuHit::ScrollUp || hit.type == MenuHit::ScrollDown;
  if (!scroll_hit) {
    if (stop_scroll_timer_)
      stop_scroll_timer_();
    // A later hit on the same button then counts as new, and a Step that still arrives does
    // nothing.
    submenu_ = nullptr;
    return;
  }
  const bool up = hit.type == MenuHit::ScrollUp;
  // Still on the same button: a restart at each pointer move would keep setting the elapsed time
  // back to zero.
  if (hit.submenu == submenu_ && up == scrolling_up_)
    return;
  start_time_ = NowMicroseconds();
  start_y_ = hit.submenu->GetVisibleBounds().top;
  submenu_ = hit.submenu;
  scrolling_up_ = up;
  if (start_scroll_timer_)
    start_scroll_timer_(120, [this] { Step(); });
}

void MenuScrollTask::Step() {
  if (!submenu_)
    return;
  // With items 22 high the speed is 440 pixels a second, so after 120 ms the distance is 120000 *
  // 440 / 1000000 = 52, rounded down.
  const int64_t delta =
      (NowMicroseconds() - start_time_) * pixels_per_second_ / 1000000;
  const RECT visible = submenu_->GetVisibleBounds();
  const int height = visible.bottom - visible.top;
  int y;
  if (scrolling_up_) {
    y = static_cast<int>(std::max<int64_t>(0, start_y_ - delta));
  } else {
    const int limit = submenu_->GetPreferredSize().cy - height;
    y = static_cast<int>(std::min<int64_t>(limit, start_y_ + delta));
  }
  const RECT target = {visible.left, y, visible.right, y + height};
  submenu_->ScrollRectToVisible(target);
}

}  // namespace velk_ui
