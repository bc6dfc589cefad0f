// The player core's variant of MessageLoop (see base/base_variant.h): tasks
// are queued as they are and record where they were posted, every task is
// nestable, and the clock is read for every delayed task. Built into the
// core's base only.

#include "base/base_variant.h"
#include "base/message_loop.h"

BASE_VARIANT_BEGIN

using base::TimeTicks;

MessageLoop::PendingTask::PendingTask(Task* pending_task,
                                      TimeTicks run_time,
                                      bool is_nestable)
    : task(pending_task),
      time_posted(TimeTicks::Now()),
      delayed_run_time(run_time),
      sequence_num(0),
      nestable(is_nestable) {}

bool MessageLoop::PendingTask::SameTask(const PendingTask& other) const {
  return task == other.task;
}

void MessageLoop::InitVariant() {}

void MessageLoop::DestroyVariant() {}

void MessageLoop::PostNonNestableTaskInternal(
    const tracked_objects::Location& from_here,
    Task* task) {
  // The player core's loop knows only nestable tasks.
  PostTaskInternal(from_here, task, 0, true);
}

// static
const void* MessageLoop::PostedFrom(const PendingTask& pending_task) {
  return pending_task.task->GetBirthPlace().program_counter();
}

void MessageLoop::RunTaskWork(const PendingTask& pending_task) {
  Task* task = pending_task.task;
  task->Run();
  delete task;
}

void MessageLoop::WillDeletePendingTasks() {}

void MessageLoop::DeleteDelayedTasks() {
  while (!delayed_work_queue_.empty()) {
    delete delayed_work_queue_.top().task;
    delayed_work_queue_.pop();
  }
}

void MessageLoop::PostTaskInternal(const tracked_objects::Location& from_here,
                                   Task* task,
                                   int64 delay_ms,
                                   bool nestable) {
  CHECK(task);
  task->SetBirthPlace(from_here);
  PendingTask pending_task(task, CalculateDelayedRuntime(delay_ms), nestable);
  AddToIncomingQueue(&pending_task);
}

// static
void MessageLoop::ReleaseQueuedTask(PendingTask* pending_task) {
  pending_task->task = nullptr;
}

bool MessageLoop::DelayedTaskDue(TimeTicks next_run_time) {
  return next_run_time <= TimeTicks::Now();
}

BASE_VARIANT_END
