/*
 * Links a timer and its pending task both ways, and cuts both links on stop or restart.
 */
#include "base/timer.h"

#include "base/base_variant.h"
#include "base/message_loop.h"

BASE_VARIANT_BEGIN

namespace base {

void BaseTimer_Helper::OrphanDelayedTask() {
  if (delayed_task_) {
    delayed_task_->timer_ = nullptr;
    delayed_task_ = nullptr;
  }
}

void BaseTimer_Helper::InitiateDelayedTask(TimerTask* timer_task) {
  // Must precede the overwrite below, or the old task would keep its timer pointer and still fire.
  OrphanDelayedTask();

  delayed_task_ = timer_task;
  delayed_task_->timer_ = this;
  MessageLoop::current()->PostDelayedTask(
      timer_task->posted_from_, timer_task,
      timer_task->delay_.InMillisecondsRoundedUp());
}

void BaseTimer_Helper::Reset() {
  DCHECK(delayed_task_);
  if (!delayed_task_)
    return;  // A stopped timer has nothing to re-arm.
  // Clone reads the old task before it is orphaned.
  InitiateDelayedTask(delayed_task_->Clone());
}

}  // namespace base

BASE_VARIANT_END
