// Multimedia timers: one timer thread for the process runs the callbacks in
// due order, as the platform's winmm does.

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/kernel/futex.h"
#include "platform/kernel/thread_data.h"
#include "platform/user.h"

namespace {

// callback is a function, or an event handle when flags has TIME_CALLBACK_EVENT_SET. delay is in
// milliseconds; due_ns is an absolute MonotonicNowNs time.
struct MmTimer {
  UINT delay;
  LPTIMECALLBACK callback;
  DWORD_PTR user;
  UINT flags;
  int64_t due_ns;
};

// The state is guarded by lock_. Run drops the lock while a callback runs, so a callback may set
// or kill timers itself, but a slow callback delays the others.
class TimerThread {
 public:
  static TimerThread& Get() {
    static TimerThread* thread =
        new TimerThread();  // lives until the process ends
    return *thread;
  }

  UINT Add(const MmTimer& timer) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!started_) {
      std::thread([this] { Run(); }).detach();
      started_ = true;
    }
    UINT id;
    // 0 is timeSetEvent's failure result, so it is never handed out: after 0xFFFFFFFF the counter
    // goes to 1, and ids still in the map are skipped.
    do {
      id = next_id_++;
      if (next_id_ == 0)
        next_id_ = 1;
    } while (id == 0 || timers_.count(id));
    timers_[id] = timer;
    // The new timer may be due before the one Run is sleeping for, so Run must choose again.
    changed_.notify_all();
    return id;
  }

  MMRESULT Kill(UINT id) {
    std::unique_lock<std::mutex> hold(lock_);
    auto it = timers_.find(id);
    if (it == timers_.end())
      return MMSYSERR_INVALPARAM;
    bool synchronous = (it->second.flags & TIME_KILL_SYNCHRONOUS) != 0;
    timers_.erase(it);
    // A callback that kills its own timer must not wait here: running_ is cleared only after it
    // returns.
    if (synchronous && running_ == id &&
        callback_tid_ != platform::kernel::CurrentTid()) {
      // Wait for the callback that is running now.
      finished_.wait(hold, [&] { return running_ != id; });
    }
    return MMSYSERR_NOERROR;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(lock_);
    callback_tid_ = platform::kernel::CurrentTid();
    for (;;) {
      if (timers_.empty()) {
        changed_.wait(hold);
        continue;
      }
      auto next = timers_.begin();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due_ns < next->second.due_ns)
          next = it;
      }
      int64_t now = platform::kernel::MonotonicNowNs();
      if (next->second.due_ns > now) {
        changed_.wait_for(hold,
                          std::chrono::nanoseconds(next->second.due_ns - now));
        continue;
      }
      UINT id = next->first;
      MmTimer timer = next->second;
      // Rescheduled before the callback, so that Kill finds a periodic timer from inside it. With
      // a 10 ms delay and a due time of 100 ms, waking at 104 gives 110; waking at 125 gives 135,
      // since 110 has passed.
      if (timer.flags & TIME_PERIODIC) {
        int64_t period = static_cast<int64_t>(timer.delay) * 1000000;
        next->second.due_ns += period;
        if (next->second.due_ns <=
            now)  // fell behind: no burst of catch-up calls
          next->second.due_ns = now + period;
      } else {
        timers_.erase(next);
      }
      // Set before the lock is released, so Kill can tell that a periodic timer's callback is
      // about to start.
      running_ = id;
      hold.unlock();
      if (timer.flags & TIME_CALLBACK_EVENT_SET)
        SetEvent(reinterpret_cast<HANDLE>(timer.callback));
      else if (timer.callback)
        timer.callback(id, 0, timer.user, 0, 0);
      hold.lock();
      running_ = 0;
      finished_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::condition_variable finished_;
  std::map<UINT, MmTimer> timers_;
  UINT next_id_ = 1;
  UINT running_ = 0;
  uint32_t callback_tid_ = 0;
  bool started_ = false;
};

}  // namespace

extern "C" {

MMRESULT WINAPI timeSetEvent(UINT uDelay,
                             UINT uResolution,
                             LPTIMECALLBACK lpTimeProc,
                             DWORD_PTR dwUser,
                             UINT fuEvent) {
  if (uDelay == 0 || uDelay > 1000000 ||
      (fuEvent & TIME_CALLBACK_EVENT_PULSE) ||
      (!lpTimeProc && !(fuEvent & TIME_CALLBACK_EVENT_SET)))
    return 0;
  MmTimer timer;
  timer.delay = uDelay;
  timer.callback = lpTimeProc;
  timer.user = dwUser;
  timer.flags = fuEvent;
  // Widened before multiplying: 5000 ms is 5000000000 ns, too large for 32 bits.
  timer.due_ns = platform::kernel::MonotonicNowNs() +
                 static_cast<int64_t>(uDelay) * 1000000;
  return TimerThread::Get().Add(timer);
}

MMRESULT WINAPI timeKillEvent(UINT uTimerID) {
  return TimerThread::Get().Kill(uTimerID);
}

MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc) {
  if (!ptc || cbtc < sizeof(TIMECAPS))
    return TIMERR_STRUCT;
  ptc->wPeriodMin = 1;
  ptc->wPeriodMax = 1000000;
  return TIMERR_NOERROR;
}

}  // extern "C"
