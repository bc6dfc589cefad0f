// A window that shows the playing song's progress asks for it at its own
// rate while it is seen (shown and not minimised), and for none while it is
// not, as its show and size messages tell. The window forwards those
// messages and owns the watch for as long as it hears the play events.

#ifndef APPUI_FORM_WINDOW_PROGRESS_WATCH_H_
#define APPUI_FORM_WINDOW_PROGRESS_WATCH_H_

#include "core/playcontrol/progress_pace.h"
#include "platform/user.h"
#include "platform/window_manager.h"

class WindowProgressWatch {
 public:
  // Seen from the start when |hwnd| is visible and not minimised.
  WindowProgressWatch(ProgressPace* pace, int interval_ms, HWND hwnd);
  WindowProgressWatch(const WindowProgressWatch&) = delete;
  WindowProgressWatch& operator=(const WindowProgressWatch&) = delete;

  // WM_SHOWWINDOW and WM_SIZE change what is seen; others are ignored.
  void OnMessage(UINT message, WPARAM wparam);
  bool seen() const { return shown_ && !minimised_; }
  // What the window shows changed its rate; 0 while it shows no progress.
  void set_interval_ms(int interval_ms);

 private:
  void Update();

  ProgressPace::Watch watch_;
  int interval_ms_;
  bool shown_;
  bool minimised_;
};

#endif  // APPUI_FORM_WINDOW_PROGRESS_WATCH_H_
