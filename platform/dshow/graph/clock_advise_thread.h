// The one thread of a reference clock that signals its advise requests: an
// event once at a time, or a semaphore released every period. Shared by the
// system clock and the audio renderer's clock; what differs between them is
// the time they follow and how they treat periods that passed unseen.

#ifndef PLATFORM_DSHOW_GRAPH_CLOCK_ADVISE_THREAD_H_
#define PLATFORM_DSHOW_GRAPH_CLOCK_ADVISE_THREAD_H_

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dshow/media_types.h"

namespace platform {
namespace dshow {

class ClockAdviseThread {
 public:
  struct Options {
    // The clock's time. Called on the thread with the thread's lock held, so
    // it must not call back into this object.
    std::function<REFERENCE_TIME()> now;
    const char* thread_name;
    // The longest the thread sleeps before reading the clock again.
    REFERENCE_TIME max_wait;
    // True: a late wake-up releases a periodic semaphore once for every
    // period that passed. False: once, and the next period starts from now
    // (for a clock that may jump).
    bool release_missed_periods;
  };

  // The monotonic clock (MonotonicReferenceTime), thread "ClockAdvise".
  ClockAdviseThread();
  explicit ClockAdviseThread(Options options);
  ~ClockAdviseThread();
  ClockAdviseThread(const ClockAdviseThread&) = delete;
  ClockAdviseThread& operator=(const ClockAdviseThread&) = delete;

  // Each returns a cookie, never 0. A time already passed is signalled at
  // once.
  DWORD_PTR AdviseOnce(REFERENCE_TIME when, HANDLE event);
  DWORD_PTR AdvisePeriodic(REFERENCE_TIME start,
                           REFERENCE_TIME period,
                           HANDLE semaphore);
  // False when the cookie is unknown (or a one-shot request already fired).
  bool Unadvise(DWORD_PTR cookie);

 private:
  struct Request {
    REFERENCE_TIME next;
    REFERENCE_TIME period;  // 0 for a one-shot request.
    HANDLE handle;
  };

  DWORD_PTR Add(const Request& request);
  void Run();
  // Signals what is due at |now|; returns the earliest time still pending
  // (MAX_TIME when none). Called with |mutex_| held.
  REFERENCE_TIME SignalDue(REFERENCE_TIME now);

  const Options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<DWORD_PTR, Request> requests_;
  DWORD_PTR next_cookie_ = 1;
  bool quit_ = false;
  std::thread thread_;  // Started with the first request.
};

// The monotonic clock in 100 ns units.
REFERENCE_TIME MonotonicReferenceTime();

// The time an AdviseTime(|base|, |stream|) request is due at; false when the
// pair is out of range (negative, overflowing, or not after 0).
bool AdviseTimeDue(REFERENCE_TIME base,
                   REFERENCE_TIME stream,
                   REFERENCE_TIME* due);

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_CLOCK_ADVISE_THREAD_H_
