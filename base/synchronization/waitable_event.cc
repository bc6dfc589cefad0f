/*
 * Wraps a system event handle that the constructor creates and the destructor closes. The poll and
 * the timed wait share one conversion from TimeDelta to milliseconds. Wait passes INFINITE itself,
 * a value that conversion never yields.
 */
#include "base/synchronization/waitable_event.h"

#include <math.h>

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/time.h"

BASE_VARIANT_BEGIN

namespace base {

WaitableEvent::WaitableEvent(bool manual_reset, bool initially_signaled)
    : handle_(
          CreateEventW(nullptr, manual_reset, initially_signaled, nullptr)) {
  CHECK(handle_);
}

WaitableEvent::~WaitableEvent() {
  CloseHandle(handle_);
}

void WaitableEvent::Reset() {
  ResetEvent(handle_);
}

void WaitableEvent::Signal() {
  SetEvent(handle_);
}

bool WaitableEvent::IsSignaled() {
  return TimedWait(TimeDelta::FromMilliseconds(0));
}

void WaitableEvent::Wait() {
  DWORD result = WaitForSingleObject(handle_, INFINITE);
  DCHECK_EQ(WAIT_OBJECT_0, result) << "WaitForSingleObject failed";
}

// static
DWORD WaitableEvent::TimeoutInMilliseconds(const TimeDelta& max_time) {
  // Rounded up before the limits apply: 1001 us is 1.001 ms and gives 2, while 0 stays 0 and
  // polls.
  double timeout = ceil(max_time.InMillisecondsF());
  // A huge duration must not turn into INFINITE or wrap around.
  if (timeout < 0)
    timeout = 0;
  // Compared as a double, since casting a value beyond DWORD's range is undefined.
  if (timeout >= static_cast<double>(INFINITE))
    timeout = static_cast<double>(INFINITE - 1);
  return static_cast<DWORD>(timeout);
}

bool WaitableEvent::TimedWait(const TimeDelta& max_time) {
  DCHECK(max_time >= TimeDelta::FromMicroseconds(0));
  DWORD result = WaitForSingleObject(handle_, TimeoutInMilliseconds(max_time));
  switch (result) {
    case WAIT_OBJECT_0:
      return true;
    case WAIT_TIMEOUT:
      return false;
  }
  // Reached for results such as WAIT_FAILED; where the check does not stop the program, the caller
  // sees the same false as for a time-out.
  DCHECK(false) << "WaitForSingleObject failed";
  return false;
}

}  // namespace base

BASE_VARIANT_END
