// The engine under a MessageLoop: decides when the loop runs immediate,
// delayed and idle work, and how the thread sleeps in between.

#ifndef BASE_MESSAGE_PUMP_H_
#define BASE_MESSAGE_PUMP_H_

#include "base/base_variant.h"
#include "base/ref_counted.h"

BASE_VARIANT_BEGIN

namespace base {

class TimeTicks;

class MessagePump : public RefCountedThreadSafe<MessagePump> {
 public:
  // The loop side. Each returns whether it did work.
  class Delegate {
   public:
    virtual ~Delegate() {}
    virtual bool DoWork() = 0;
    // Fills in the time of the next delayed task (null when none).
    virtual bool DoDelayedWork(TimeTicks* next_delayed_work_time) = 0;
    virtual bool DoIdleWork() = 0;
  };

  MessagePump();

  // Runs until Quit.
  virtual void Run(Delegate* delegate) = 0;
  // Ends the innermost run after its current step.
  virtual void Quit() = 0;
  // Any thread: makes the pump call DoWork soon.
  virtual void ScheduleWork() = 0;
  // Loop thread only: the run time of the earliest delayed task.
  virtual void ScheduleDelayedWork(const TimeTicks& delayed_work_time) = 0;

 protected:
  friend class RefCountedThreadSafe<MessagePump>;
  virtual ~MessagePump();
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_MESSAGE_PUMP_H_
