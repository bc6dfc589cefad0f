// Runs GLib's main context from the UI thread's message loop, so pages stay
// alive inside every loop that dispatches messages (modal dialogs, menus).
// A helper thread ("GlibPoll") waits on the descriptors and the time-out
// GLib asks for and posts a wake-up to a message-only window of the UI
// thread; the window's procedure dispatches what became ready and hands
// the next set back to the helper. The engine's free pages go back to the
// system at the first work ten seconds after they last went, or ten seconds
// after the last work (engine_heap.h).

#ifndef PLATFORM_WEBBROWSER_GLIB_PUMP_H_
#define PLATFORM_WEBBROWSER_GLIB_PUMP_H_

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/user.h"

namespace webbrowser {

class GlibPump {
 public:
  // Made on the UI thread at the first page; lives with the process (GTK
  // cannot be torn down).
  static GlibPump* Start();
  // Null before Start.
  static GlibPump* Get();

  // UI thread: after a call into GTK or WebKit that may have added work
  // (GLib wakes no poller for sources added by the context's own thread).
  void Schedule();
  // UI thread: dispatches GLib until |done| or |timeout_ms| passes; false
  // on time-out. For calls that must wait on an answer of a page.
  bool RunUntil(const bool* done, int timeout_ms);
  DWORD ui_thread() const { return ui_thread_; }

 private:
  GlibPump();
  ~GlibPump() = delete;

  static LRESULT CALLBACK WakeProc(HWND, UINT, WPARAM, LPARAM);
  // UI thread: dispatches what is ready, then arms the helper.
  void PumpNow();
  void Arm(const std::vector<GPollFD>& fds, int timeout);
  void WatchLoop();
  // UI thread: GLib dispatched work other than the give-back itself.
  void NoteWork();
  static gboolean GiveBackWhenQuiet(GSource* source, GSourceFunc, gpointer);

  GMainContext* context_;
  DWORD ui_thread_;
  HWND wake_window_ = nullptr;
  int interrupt_fd_ = -1;  // eventfd: a new set, or a stop.
  std::vector<GPollFD> query_;
  // Ready ten seconds after the last work; disarmed when it ran.
  GSource* quiet_ = nullptr;
  bool gave_back_ = false;
  gint64 last_give_back_us_ = 0;

  // Guards what the UI thread hands the helper.
  std::mutex mutex_;
  std::condition_variable armed_changed_;
  bool armed_ = false;
  std::vector<GPollFD> watch_fds_;
  int watch_timeout_ = -1;
  std::thread helper_;
};

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_GLIB_PUMP_H_
