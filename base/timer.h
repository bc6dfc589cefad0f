// One-shot and repeating timers on the current thread's message loop. A
// running timer has exactly one pending delayed task; stopping the timer
// (or destroying its owner) only disowns that task, which then does nothing
// when it comes due. Start, Stop and Reset only on the loop's thread.
//
//   class Saver {
//     void StartSaving() {
//       timer_.Start(FROM_HERE, base::TimeDelta::FromSeconds(1), this,
//                    &Saver::Save);
//     }
//     void Save();
//     base::RepeatingTimer<Saver> timer_;
//   };

#ifndef BASE_TIMER_H_
#define BASE_TIMER_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/logging.h"
#include "base/task.h"
#include "base/time.h"
#include "base/tracked.h"

BASE_VARIANT_BEGIN

namespace base {

class BaseTimer_Helper {
 public:
  // Disowns the pending task, so a stopped timer never calls its owner.
  ~BaseTimer_Helper() { OrphanDelayedTask(); }

  bool IsRunning() const { return delayed_task_ != nullptr; }

  // The delay of the running timer.
  TimeDelta GetCurrentDelay() const {
    DCHECK(delayed_task_);
    return delayed_task_->delay_;
  }

  // Re-arms the running timer with its delay from now.
  void Reset();

 protected:
  BaseTimer_Helper() : delayed_task_(nullptr) {}

  class TimerTask : public Task {
   public:
    TimerTask(const tracked_objects::Location& posted_from, TimeDelta delay)
        : posted_from_(posted_from), timer_(nullptr), delay_(delay) {}
    ~TimerTask() override { ClearBaseTimer(); }

    // A copy to post again (a posted task cannot be posted twice).
    virtual TimerTask* Clone() const = 0;

   protected:
    friend class BaseTimer_Helper;

    // Forgets the timer, and the timer this task, if it still pointed here.
    void ClearBaseTimer() {
      if (timer_) {
        if (timer_->delayed_task_ == this)
          timer_->delayed_task_ = nullptr;
        timer_ = nullptr;
      }
    }

    tracked_objects::Location posted_from_;
    BaseTimer_Helper* timer_;
    TimeDelta delay_;
  };

  // Disowns the current task and posts |timer_task| in its place.
  void InitiateDelayedTask(TimerTask* timer_task);

  void OrphanDelayedTask();

  TimerTask* delayed_task_;

  DISALLOW_COPY_AND_ASSIGN(BaseTimer_Helper);
};

template <class Receiver, bool kIsRepeating>
class BaseTimer : public BaseTimer_Helper {
 public:
  typedef void (Receiver::*ReceiverMethod)();

  // Calls |method| on |receiver| after |delay| (rounded up to whole
  // milliseconds), once or again and again. Starting a running timer
  // starts it afresh.
  void Start(const tracked_objects::Location& posted_from,
             TimeDelta delay,
             Receiver* receiver,
             ReceiverMethod method) {
    DCHECK(!IsRunning());
    InitiateDelayedTask(new TimerTask(posted_from, delay, receiver, method));
  }

  void Stop() { OrphanDelayedTask(); }

 private:
  typedef BaseTimer<Receiver, kIsRepeating> SelfType;

  class TimerTask : public BaseTimer_Helper::TimerTask {
   public:
    TimerTask(const tracked_objects::Location& posted_from,
              TimeDelta delay,
              Receiver* receiver,
              ReceiverMethod method)
        : BaseTimer_Helper::TimerTask(posted_from, delay),
          receiver_(receiver),
          method_(method) {}

    void Run() override {
      if (!timer_)  // Stopped, reset or destroyed since it was posted.
        return;
      if (kIsRepeating) {
        // Re-armed before the method runs: the period counts from now, and
        // the method may stop the timer.
        ResetBaseTimer();
      } else {
        ClearBaseTimer();  // Not running while the method runs.
      }
      DispatchToMethod(receiver_, method_);
    }

    TimerTask* Clone() const override {
      return new TimerTask(posted_from_, delay_, receiver_, method_);
    }

   private:
    void ResetBaseTimer() {
      DCHECK(timer_);
      DCHECK(kIsRepeating);
      SelfType* self = static_cast<SelfType*>(timer_);
      self->Reset();
    }

    static void DispatchToMethod(Receiver* receiver, ReceiverMethod method) {
      (receiver->*method)();
    }

    Receiver* receiver_;
    ReceiverMethod method_;
  };
};

template <class Receiver>
class OneShotTimer : public BaseTimer<Receiver, false> {};

template <class Receiver>
class RepeatingTimer : public BaseTimer<Receiver, true> {};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_TIMER_H_
