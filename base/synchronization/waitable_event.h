// An event object with waits that take a TimeDelta. Waits neither pump
// window messages nor are alertable: a UI thread must not wait on one for
// long.

#ifndef BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
#define BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {

class TimeDelta;

class WaitableEvent {
 public:
  // Manual reset: stays signalled until Reset. Otherwise a successful wait
  // resets it.
  WaitableEvent(bool manual_reset, bool initially_signaled);
  ~WaitableEvent();

  void Reset();
  void Signal();
  // With zero wait: for an auto-reset event this consumes the signal.
  bool IsSignaled();
  void Wait();
  // True when signalled within |max_time| (rounded up to whole
  // milliseconds), false on time-out.
  bool TimedWait(const TimeDelta& max_time);

  // The system wait's time-out for |max_time|: whole milliseconds rounded
  // up (a 1 us wait must not become a poll), below INFINITE.
  static DWORD TimeoutInMilliseconds(const TimeDelta& max_time);

  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;

  DISALLOW_COPY_AND_ASSIGN(WaitableEvent);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
