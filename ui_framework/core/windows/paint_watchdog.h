// The layered windows' paint watchdog (WindowContainer): while a deferred
// paint is pending it looks once a period whether the paint came, and posts
// it again when it got lost; only in a window's first minute, and never
// while nothing is pending, so an idle window wakes nobody.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_PAINT_WATCHDOG_H_
#define UI_FRAMEWORK_CORE_WINDOWS_PAINT_WATCHDOG_H_

#include "platform/platform.h"

namespace velk_ui {

const DWORD kPaintWatchdogPeriod = 1000;
const DWORD kPaintWatchdogLifetime = 60000;

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_PAINT_WATCHDOG_H_
