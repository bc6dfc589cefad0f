// The advise side of a reference clock: IReferenceClock's AdviseTime,
// AdvisePeriodic and Unadvise with their argument checks, and the one thread
// that signals the requests (an event once at a time, or a semaphore
// released every period). Every clock of the layer answers these calls here;
// what differs between clocks is the time they follow and how they treat
// periods that passed unseen.

#ifndef PLATFORM_DSHOW_BASECLASSES_CLOCK_ADVISE_THREAD_H_
#define PLATFORM_DSHOW_BASECLASSES_CLOCK_ADVISE_THREAD_H_

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dshow/interfaces.h"
#include "platform/types.h"

namespace platform {
namespace dshow {

class PLATFORM_EXPORT_FOR_TESTING ClockAdviseThread {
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

  // IReferenceClock's calls. A cookie is never 0; a time already passed is
  // signalled at once. E_POINTER without |cookie|; E_INVALIDARG (cookie 0)
  // without a handle, for a time not after 0 or not before MAX_TIME, a
  // negative part or sum that overflows (AdviseTime), or a period not after
  // 0 (AdvisePeriodic).
  HRESULT AdviseTime(REFERENCE_TIME base,
                     REFERENCE_TIME stream,
                     HEVENT event,
                     DWORD_PTR* cookie);
  HRESULT AdvisePeriodic(REFERENCE_TIME start,
                         REFERENCE_TIME period,
                         HSEMAPHORE semaphore,
                         DWORD_PTR* cookie);
  // S_FALSE when the cookie is unknown (or a one-shot request already fired).
  HRESULT Unadvise(DWORD_PTR cookie);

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
PLATFORM_EXPORT_FOR_TESTING REFERENCE_TIME MonotonicReferenceTime();

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_BASECLASSES_CLOCK_ADVISE_THREAD_H_
