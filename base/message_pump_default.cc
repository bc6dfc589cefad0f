#include "base/message_pump_default.h"

#include "base/base_variant.h"
#include "base/logging.h"

BASE_VARIANT_BEGIN

namespace base {

MessagePumpDefault::MessagePumpDefault()
    : keep_running_(true), event_(false, false) {}

MessagePumpDefault::~MessagePumpDefault() {}

void MessagePumpDefault::Run(Delegate* delegate) {
  DCHECK(keep_running_) << "Quit must have been called outside of Run!";

  for (;;) {
    bool did_work = delegate->DoWork();
    if (!keep_running_)
      break;

    did_work |= delegate->DoDelayedWork(&delayed_work_time_);
    if (!keep_running_)
      break;

    if (did_work)
      continue;

    did_work = delegate->DoIdleWork();
    if (!keep_running_)
      break;

    if (did_work)
      continue;

    if (delayed_work_time_.is_null()) {
      event_.Wait();
    } else {
      TimeDelta delay = delayed_work_time_ - TimeTicks::Now();
      if (delay > TimeDelta()) {
        event_.TimedWait(delay);
      } else {
        // The delayed task is already due: run it without waiting.
        delayed_work_time_ = TimeTicks();
      }
    }
    // A signal may have come from ScheduleWork or from a quit; either way
    // the next turn looks for work first.
  }

  keep_running_ = true;
}

void MessagePumpDefault::Quit() {
  keep_running_ = false;
}

void MessagePumpDefault::ScheduleWork() {
  // Any thread; the auto-reset event needs no clearing.
  event_.Signal();
}

void MessagePumpDefault::ScheduleDelayedWork(
    const TimeTicks& delayed_work_time) {
  // Only the loop's own thread gets here, so it cannot be waiting now.
  delayed_work_time_ = delayed_work_time;
}

}  // namespace base

BASE_VARIANT_END
