/*
 * Runs a menu's two timers and hands them out as plain functions. Starting a timer stores the
 * callback and restarts the base timer, whose tick comes back to OnShowTimer or OnScrollTimer and
 * runs a copy of what was stored. The show timer fires once per start, while the scroll timer
 * repeats until it is stopped.
 */
#include "AppControl/menu/menu_timer_impl.h"

#include <memory>

MenuTimerImpl::MenuTimerImpl() = default;

MenuTimerImpl::~MenuTimerImpl() = default;

void MenuTimerImpl::StartShowMenuTimer(int milliseconds,
                                       velk_ui::MenuTimerCallback callback) {
  show_callback_ = std::move(callback);
  show_timer_.Stop();
  // The long long factor keeps the product out of int range limits: 400 ms becomes 400000
  // microseconds.
  show_timer_.Start(
      tracked_objects::Location("MenuTimerImpl::StartShowMenuTimer",
                                "AppControl\\Menu.cpp", 301, nullptr),
      base::TimeDelta::FromMicroseconds(milliseconds * 1000LL), this,
      &MenuTimerImpl::OnShowTimer);
}

void MenuTimerImpl::StopShowMenuTimer() {
  // Only the timer stops; the stored callback, with what it captured, stays until the next start
  // replaces it.
  show_timer_.Stop();
}

void MenuTimerImpl::StartScrollTimer(int milliseconds,
                                     velk_ui::MenuTimerCallback callback) {
  scroll_timer_.Stop();
  scroll_callback_ = std::move(callback);
  scroll_timer_.Start(
      tracked_objects::Location("MenuTimerImpl::StartScrollTimer",
                                "AppControl\\Menu.cpp", 317, nullptr),
      base::TimeDelta::FromMicroseconds(milliseconds * 1000LL), this,
      &MenuTimerImpl::OnScrollTimer);
}

void MenuTimerImpl::StopScrollTimer() {
  scroll_timer_.Stop();
}

void MenuTimerImpl::OnShowTimer() {
  // The callback may start the timer again: run a copy.
  velk_ui::MenuTimerCallback callback = show_callback_;
  if (callback)
    callback();
}

void MenuTimerImpl::OnScrollTimer() {
  // Copied for the same reason as in OnShowTimer: a restart from inside the callback would
  // overwrite the function being run.
  velk_ui::MenuTimerCallback callback = scroll_callback_;
  if (callback)
    callback();
}

velk_ui::MenuTimerFunctions MakeMenuTimerFunctions() {
  // Each lambda below holds this shared_ptr, because the timers call back through a raw this.
  std::shared_ptr<MenuTimerImpl> impl = std::make_shared<MenuTimerImpl>();
  velk_ui::MenuTimerFunctions timers;
  timers.start_show_timer = [impl](int milliseconds,
                                   velk_ui::MenuTimerCallback callback) {
    impl->StartShowMenuTimer(milliseconds, std::move(callback));
  };
  timers.stop_show_timer = [impl] { impl->StopShowMenuTimer(); };
  timers.start_scroll_timer = [impl](int milliseconds,
                                     velk_ui::MenuTimerCallback callback) {
    impl->StartScrollTimer(milliseconds, std::move(callback));
  };
  timers.stop_scroll_timer = [impl] { impl->StopScrollTimer(); };
  return timers;
}
