// The show and scroll timers a running menu asks for, on the thread's
// message loop. The four functions share one MenuTimerImpl, which lives as
// long as any copy of them.

#ifndef APPCONTROL_MENU_MENU_TIMER_IMPL_H_
#define APPCONTROL_MENU_MENU_TIMER_IMPL_H_

#include "base/timer.h"
#include "ui_framework/widgets/menu/menu_types.h"

class MenuTimerImpl {
 public:
  MenuTimerImpl();
  ~MenuTimerImpl();
  MenuTimerImpl(const MenuTimerImpl&) = delete;
  MenuTimerImpl& operator=(const MenuTimerImpl&) = delete;

  void StartShowMenuTimer(int milliseconds,
                          velk_ui::MenuTimerCallback callback);
  void StopShowMenuTimer();
  // Abandons a pending tick first.
  void StartScrollTimer(int milliseconds, velk_ui::MenuTimerCallback callback);
  void StopScrollTimer();

 private:
  void OnShowTimer();
  void OnScrollTimer();

  velk_ui::MenuTimerCallback show_callback_;
  base::OneShotTimer<MenuTimerImpl> show_timer_;
  velk_ui::MenuTimerCallback scroll_callback_;
  base::RepeatingTimer<MenuTimerImpl> scroll_timer_;
};

// Functions bound to a new MenuTimerImpl.
velk_ui::MenuTimerFunctions MakeMenuTimerFunctions();

#endif  // APPCONTROL_MENU_MENU_TIMER_IMPL_H_
