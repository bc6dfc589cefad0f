// The one thread of a reference clock that signals its advise requests: an
// event once at a time, or a semaphore released every period.

#ifndef PLATFORM_DSHOW_GRAPH_CLOCK_ADVISE_THREAD_H_
#define PLATFORM_DSHOW_GRAPH_CLOCK_ADVISE_THREAD_H_

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dshow/media_types.h"

namespace platform {
namespace dshow {

// Times are REFERENCE_TIMEs of the monotonic clock (MonotonicReferenceTime).
class ClockAdviseThread {
 public:
  ClockAdviseThread();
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

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<DWORD_PTR, Request> requests_;
  DWORD_PTR next_cookie_ = 1;
  bool quit_ = false;
  std::thread thread_;  // Started with the first request.
};

// The monotonic clock in 100 ns units.
REFERENCE_TIME MonotonicReferenceTime();

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_CLOCK_ADVISE_THREAD_H_
