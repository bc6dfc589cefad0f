/*
 * Corrects a window's position while a move is still pending, and feeds the window's messages to
 * an optional progress watch. HandleMessage passes each message to the watch first, then lets
 * SnapToWorkArea edit a pending position, and in the end hands the message to the base form.
 */
#include "AppUI/Form/magnetic_form.h"

#include "platform/display.h"

// static
void MagneticForm::SnapPosition(const RECT& work,
                                int width,
                                int height,
                                const int insets[4],
                                int distance,
                                int edges,
                                int* x,
                                int* y) {
  const int d = distance;
  const int left = insets[0], top = insets[1];
  const int right = insets[2], bottom = insets[3];
  // The first test snaps from both sides, the second pulls back a window that is further out. With
  // work.left 0, an inset of 10 and a distance of 20, x from -30 to 20 becomes -10, which puts the
  // visible edge at 0.
  if ((*x <= work.left + d && *x >= work.left - left - d) ||
      ((edges & kLeft) && *x < work.left)) {
    *x = work.left - left;
  }
  // Computed from the x the left test may just have changed, so the right edge has the last word.
  const int r = *x + width;
  if ((r >= work.right - d && r <= work.right + right + d) ||
      ((edges & kRight) && r > work.right)) {
    *x = work.right + right - width;
  }
  if ((*y <= work.top + d && *y >= work.top - top - d) ||
      ((edges & kTop) && *y < work.top)) {
    *y = work.top - top;
  }
  const int b = *y + height;
  if ((b >= work.bottom - d && b <= work.bottom + bottom + d) ||
      ((edges & kBottom) && b > work.bottom)) {
    *y = work.bottom + bottom - height;
  }
}

bool MagneticForm::SnapToWorkArea(WINDOWPOS* pos) {
  const int width = GetWidth();
  const int height = GetHeight();
  if (!pos || width == 0 || height == 0 || !GetHwnd())
    return false;
  // The monitor the window goes to, not the one it leaves: taken from where
  // it stands now, every move would be held inside that monitor and the
  // window could never be moved onto another.
  HMONITOR monitor = nullptr;
  if (pos->flags & SWP_NOMOVE) {
    monitor = MonitorFromWindow(GetHwnd(), MONITOR_DEFAULTTONEAREST);
  } else {
    const RECT going = {pos->x, pos->y, pos->x + width, pos->y + height};
    monitor = MonitorFromRect(&going, MONITOR_DEFAULTTONEAREST);
  }
  MONITORINFO info = {};
  // GetMonitorInfoW fails unless the structure's size is filled in beforehand.
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(monitor, &info))
    return false;
  int x = pos->x;
  int y = pos->y;
  SnapPosition(info.rcWork, width, height, clip_margins(), snap_distance_,
               clamp_edges_, &x, &y);
  pos->x = x;
  pos->y = y;
  return false;
}

void MagneticForm::WatchProgress(ProgressPace* pace, int interval_ms) {
  // The old watch is destroyed before a new one is made, so two never exist together.
  progress_watch_.reset();
  if (pace) {
    progress_watch_ =
        std::make_unique<WindowProgressWatch>(pace, interval_ms, GetHwnd());
  }
}

void MagneticForm::SetProgressInterval(int interval_ms) {
  if (progress_watch_)
    progress_watch_->set_interval_ms(interval_ms);
}

bool MagneticForm::HandleMessage(UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  if (progress_watch_)
    progress_watch_->OnMessage(message, wparam);
  // For this message lparam points at the pending position, and the system uses what is left in it
  // once the message has been handled.
  if (message == WM_WINDOWPOSCHANGING)
    SnapToWorkArea(reinterpret_cast<WINDOWPOS*>(lparam));
  return velk_ui::Form::HandleMessage(message, wparam, lparam, result);
}
