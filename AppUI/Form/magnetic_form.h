// The base of the windows that float on the desktop beside or instead of
// the main window: while moved or sized, a window keeps its visible edges
// (the window less its transparent clip margins) inside the work area of
// the monitor it is on, and snaps to those edges within a set distance.

#ifndef APPUI_FORM_MAGNETIC_FORM_H_
#define APPUI_FORM_MAGNETIC_FORM_H_

#include <memory>

#include "AppUI/Form/window_progress_watch.h"
#include "ui_framework/core/windows/form.h"

class MagneticForm : public velk_ui::Form {
 public:
  enum Edge { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8, kAllEdges = 15 };

  // Where a window of |width| x |height| at (*x, *y) may stand in |work|;
  // |insets| are the clip margins (left, top, right, bottom). The left
  // edge is tested before the right and the top before the bottom, so a
  // window larger than the work area ends aligned by its right (bottom).
  static void SnapPosition(const RECT& work,
                           int width,
                           int height,
                           const int insets[4],
                           int distance,
                           int edges,
                           int* x,
                           int* y);

  // Adjusts a move about to happen; answers false (not handled) always.
  bool SnapToWorkArea(WINDOWPOS* pos);

  int snap_distance() const { return snap_distance_; }
  void set_snap_distance(int distance) { snap_distance_ = distance; }
  int clamp_edges() const { return clamp_edges_; }
  void set_clamp_edges(int edges) { clamp_edges_ = edges; }

  // While |pace| is set, the window asks it for progress every
  // |interval_ms| whenever it is seen; null stops (before |pace| goes).
  void WatchProgress(ProgressPace* pace, int interval_ms);
  // The rate asked for from now on, as what the window shows changes (0
  // while it shows nothing that moves with the song).
  void SetProgressInterval(int interval_ms);

  // velk_ui::Form:
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;

 private:
  int snap_distance_ = 0;
  int clamp_edges_ = kAllEdges;
  std::unique_ptr<WindowProgressWatch> progress_watch_;
};

#endif  // APPUI_FORM_MAGNETIC_FORM_H_
