/*
 * Folds a window's show and size messages into two flags and hands the watch either the window's
 * interval or 0. Flags and rate both go through Update, so the watch follows whichever changed
 * last.
 */
#include "AppUI/Form/window_progress_watch.h"

WindowProgressWatch::WindowProgressWatch(ProgressPace* pace,
                                         int interval_ms,
                                         HWND hwnd)
    : watch_(pace),
      interval_ms_(interval_ms),
      shown_(hwnd && ::IsWindowVisible(hwnd)),
      minimised_(hwnd && ::IsIconic(hwnd)) {
  Update();
}

void WindowProgressWatch::OnMessage(UINT message, WPARAM wparam) {
  if (message == WM_SHOWWINDOW)
    shown_ = wparam != 0;
  else if (message == WM_SIZE)
    minimised_ = wparam == SIZE_MINIMIZED;
  else
    return;
  Update();
}

void WindowProgressWatch::set_interval_ms(int interval_ms) {
  interval_ms_ = interval_ms;
  Update();
}

void WindowProgressWatch::Update() {
  watch_.Show(seen() ? interval_ms_ : 0);
}
