// Windows that want to hear when the user presses a mouse button in, or
// activates, another of the framework's windows (pop-ups that close then):
// one process-wide list of handles. Each listener other than the window the
// press happened in is posted UIM_OTHERWINDOWCLICKED. UI thread.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_CLICK_LISTENERS_H_
#define UI_FRAMEWORK_CORE_WINDOWS_CLICK_LISTENERS_H_

#include <vector>

#include "platform/types.h"

namespace velk_ui {

// Adds |hwnd| unless it is listed already.
void AddClickListener(HWND hwnd);
// Removes every occurrence of |hwnd|.
void RemoveClickListener(HWND hwnd);
const std::vector<HWND>& ClickListeners();
// Tells every listener but |clicked| that |clicked| was pressed in or
// activated; listeners whose window is gone are dropped.
void NotifyClickListeners(HWND clicked);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_CLICK_LISTENERS_H_
