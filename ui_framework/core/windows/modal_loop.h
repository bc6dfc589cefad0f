// The framework's nested loops and window placement: RunModal shows a dialog
// over its owner and loops until the dialog closes; CenterOnOwner and
// MoveIntoMonitor keep windows on the screen. UI thread only.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_MODAL_LOOP_H_
#define UI_FRAMEWORK_CORE_WINDOWS_MODAL_LOOP_H_

#include "platform/platform.h"

namespace velk_ui {

class WindowContainer;

// Shows |window| modally: its parent (the innermost running modal window,
// else its owner) is disabled until the window closes. Answers the close
// code: WM_CLOSE's wParam, 2 for the system menu's Close. A WM_QUIT seen by
// the loop ends it and is posted again for the outer loop.
int RunModal(WindowContainer* window);

// The innermost running modal window; null outside modal loops.
HWND GetInnermostModalWindow();

// Centres |window| on |owner|'s rectangle (on the work area when the owner
// is missing or minimized), kept inside the union of the monitors.
void CenterOnOwner(HWND owner, WindowContainer* window);

// Sets |window|'s bounds to |rect| moved inside the work area of the monitor
// nearest to it; an empty rectangle is ignored.
void MoveIntoMonitor(WindowContainer* window, const RECT& rect);

// The union of all monitor rectangles, cached until the display changes.
RECT GetMonitorsRect();
void ResetMonitorsRect();

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_MODAL_LOOP_H_
