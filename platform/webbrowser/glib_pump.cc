/*
 * Drives GLib's default context by hand through prepare, query, poll, check and dispatch, with the
 * long wait moved to a helper thread. A message to wake_window_ runs PumpNow, which dispatches a
 * bounded number of rounds and passes the next descriptors and time-out to WatchLoop through Arm;
 * WatchLoop polls them and posts the message again. The set crosses threads under mutex_, while
 * the rest of the dispatching state belongs to the UI thread. RunUntil is the blocking way in, for
 * a caller that needs an answer before it returns.
 */
#include "glib_pump.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "engine_heap.h"
#include "platform/kernel.h"

namespace webbrowser {
namespace {

const wchar_t kWakeClass[] = L"QirvoGlibWake";
const UINT kWakeMessage = WM_APP + 0x31;
// Rounds of dispatching before messages get their turn again.
const int kRoundsPerWake = 32;
// The engine's free pages go back at the first work this long after they
// last went, or after this long without work: each give-back rides on a
// wake-up there was anyway, but for one at the end of the work.
const gint64 kGiveBackUs = 10000000;

GlibPump* g_pump = nullptr;

}  // namespace

GlibPump* GlibPump::Start() {
  if (!g_pump)
    g_pump = new GlibPump();
  return g_pump;
}

GlibPump* GlibPump::Get() {
  return g_pump;
}

GlibPump::GlibPump()
    : context_(g_main_context_default()),
      ui_thread_(GetCurrentThreadId()),
      interrupt_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      query_(16) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &GlibPump::WakeProc;
  wc.lpszClassName = kWakeClass;
  RegisterClassExW(&wc);
  wake_window_ = CreateWindowExW(0, kWakeClass, L"", 0, 0, 0, 0, 0,
                                 HWND_MESSAGE, nullptr, nullptr, nullptr);
  // With no prepare or check function the source is ready by its ready time alone, and -1 means
  // not at all. The table is static because GLib keeps the pointer.
  static GSourceFuncs quiet_funcs = {nullptr, nullptr, &GiveBackWhenQuiet,
                                     nullptr, nullptr, nullptr};
  quiet_ = g_source_new(&quiet_funcs, sizeof(GSource));
  g_source_set_ready_time(quiet_, -1);
  g_source_attach(quiet_, context_);
  last_give_back_us_ = g_get_monotonic_time();
  // Started only after the window and the eventfd exist, since WatchLoop uses both. It sleeps
  // until the first Arm.
  helper_ = std::thread([this] { WatchLoop(); });
  Schedule();
}

gboolean GlibPump::GiveBackWhenQuiet(GSource* source, GSourceFunc, gpointer) {
  // Disarmed first: a ready time left in the past would make the source ready again in every
  // round.
  g_source_set_ready_time(source, -1);
  if (g_pump) {
    g_pump->gave_back_ = true;
    g_pump->last_give_back_us_ = g_get_monotonic_time();
  }
  EngineHeap::GiveBackFreePages();
  return G_SOURCE_CONTINUE;
}

void GlibPump::NoteWork() {
  const gint64 now = g_get_monotonic_time();
  // With the last give-back at 0 s, work at 12 s gives back at once and sets the quiet source for
  // 22 s; work at 15 s only moves that to 25 s.
  if (now - last_give_back_us_ >= kGiveBackUs) {
    last_give_back_us_ = now;
    EngineHeap::GiveBackFreePages();
  }
  g_source_set_ready_time(quiet_, now + kGiveBackUs);
}

void GlibPump::Schedule() {
  PostMessageW(wake_window_, kWakeMessage, 0, 0);
}

LRESULT CALLBACK GlibPump::WakeProc(HWND hwnd,
                                    UINT message,
                                    WPARAM wparam,
                                    LPARAM lparam) {
  if (message == kWakeMessage && g_pump) {
    g_pump->PumpNow();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void GlibPump::PumpNow() {
  if (!g_main_context_acquire(context_))
    return;
  bool idle = false;
  bool worked = false;
  int timeout = 0;
  int count = 0;
  gave_back_ = false;
  for (int round = 0; round < kRoundsPerWake && !idle; ++round) {
    gint priority = 0;
    g_main_context_prepare(context_, &priority);
    // The query returns how many descriptors it needs even when they don't fit. If 20 are needed
    // and there is room for 16, the vector grows to 20 and the query is repeated.
    while ((count = g_main_context_query(context_, priority, &timeout,
                                         query_.data(),
                                         static_cast<gint>(query_.size()))) >
           static_cast<int>(query_.size())) {
      query_.resize(count);
    }
    g_poll(query_.data(), count, 0);
    if (g_main_context_check(context_, priority, query_.data(), count)) {
      g_main_context_dispatch(context_);
      worked = true;
    } else {
      idle = true;
    }
  }
  // The give-back alone is no work to wait a quiet second after.
  if (worked && !gave_back_)
    NoteWork();
  // Still busy: come back after the messages waiting meanwhile.
  std::vector<GPollFD> fds(query_.begin(), query_.begin() + count);
  // A time-out of 0 makes the helper post at once, behind the messages already queued. When idle,
  // GLib's own time-out is used, where -1 waits for a descriptor alone.
  Arm(fds, idle ? timeout : 0);
  g_main_context_release(context_);
}

bool GlibPump::RunUntil(const bool* done, int timeout_ms) {
  bool timed_out = false;
  guint timer = g_timeout_add(
      static_cast<guint>(timeout_ms),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  while (!*done && !timed_out)
    g_main_context_iteration(context_, TRUE);
  // A timer that fired has removed itself. One still pending must go now, because it points at a
  // local variable.
  if (!timed_out)
    g_source_remove(timer);
  NoteWork();
  Schedule();
  return *done;
}

void GlibPump::Arm(const std::vector<GPollFD>& fds, int timeout) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    watch_fds_ = fds;
    watch_timeout_ = timeout;
    armed_ = true;
  }
  // The helper may be in either of two waits: the condition ends the one for a new set, the
  // eventfd the one inside poll.
  armed_changed_.notify_one();
  uint64_t one = 1;
  // Interrupts a poll on the set before.
  ssize_t written = write(interrupt_fd_, &one, sizeof(one));
  (void)written;
}

void GlibPump::WatchLoop() {
  pthread_setname_np(pthread_self(), "GlibPoll");
  for (;;) {
    std::vector<pollfd> fds;
    int timeout = -1;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      armed_changed_.wait(hold, [this] { return armed_; });
      armed_ = false;
      for (const GPollFD& fd : watch_fds_)
        fds.push_back({fd.fd, static_cast<short>(fd.events), 0});
      timeout = watch_timeout_;
    }
    // Kept last, so that fds.back() is the interrupt and the entries before it are GLib's.
    fds.push_back({interrupt_fd_, POLLIN, 0});
    bool newer_set = false;
    for (;;) {
      int ready = poll(fds.data(), fds.size(), timeout);
      // A time-out or an error also ends the watch and wakes the UI thread, which asks GLib
      // afresh.
      if (ready <= 0 || !fds.back().revents)
        break;
      uint64_t drained = 0;
      ssize_t read_bytes = read(interrupt_fd_, &drained, sizeof(drained));
      (void)read_bytes;
      bool glib_ready = false;
      for (size_t i = 0; i + 1 < fds.size(); ++i)
        glib_ready = glib_ready || fds[i].revents != 0;
      if (glib_ready)
        break;
      // Arm writes to the eventfd after unlocking, so the helper may have taken that set already
      // and meet its interrupt here. Only armed_ tells this from a newer set.
      std::lock_guard<std::mutex> hold(mutex_);
      if (armed_) {
        newer_set = true;  // Wait on that one instead.
        break;
      }
      // A stale interrupt of the set being watched: keep watching it.
      for (pollfd& fd : fds)
        fd.revents = 0;
    }
    if (newer_set)
      continue;
    // One wake-up for each set: the helper then waits for the next Arm instead of polling
    // descriptors the UI thread has yet to serve.
    PostMessageW(wake_window_, kWakeMessage, 0, 0);
  }
}

}  // namespace webbrowser
