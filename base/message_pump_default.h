// The pump of worker threads: an auto-reset event and a timed wait.

#ifndef BASE_MESSAGE_PUMP_DEFAULT_H_
#define BASE_MESSAGE_PUMP_DEFAULT_H_

#include "base/base_variant.h"
#include "base/message_pump.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"

BASE_VARIANT_BEGIN

namespace base {

class MessagePumpDefault : public MessagePump {
 public:
  MessagePumpDefault();

  void Run(Delegate* delegate) override;
  void Quit() override;
  void ScheduleWork() override;
  void ScheduleDelayedWork(const TimeTicks& delayed_work_time) override;

 protected:
  ~MessagePumpDefault() override;

 private:
  // Cleared by Quit to end the run.
  bool keep_running_;
  // Signalled to wake the thread.
  WaitableEvent event_;
  // When the earliest delayed task is due; null when none.
  TimeTicks delayed_work_time_;

  DISALLOW_COPY_AND_ASSIGN(MessagePumpDefault);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_MESSAGE_PUMP_DEFAULT_H_
