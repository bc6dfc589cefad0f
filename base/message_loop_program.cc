// The program's variant of MessageLoop (see base/base_variant.h): tasks
// travel as closures, loops have thread-safe proxies, non-nestable tasks wait
// for the outermost run, and a backlog of delayed tasks is drained with one
// clock read. Built into the program's base only.

#include "base/message_loop.h"

#include "base/base_variant.h"
#include "base/debug/trace_event.h"
#include "base/message_loop_proxy_impl.h"
#include "base/string_util.h"
#include "base/task_closure_adapter.h"

BASE_VARIANT_BEGIN

using base::TimeDelta;
using base::TimeTicks;

MessageLoop::PendingTask::PendingTask(
    const base::Closure& pending_task,
    const tracked_objects::Location& posted_at,
    TimeTicks run_time,
    bool is_nestable)
    : task(pending_task),
      posted_from(posted_at),
      time_posted(TimeTicks::Now()),
      delayed_run_time(run_time),
      sequence_num(0),
      nestable(is_nestable) {}

bool MessageLoop::PendingTask::SameTask(const PendingTask& other) const {
  return task.Equals(other.task);
}

void MessageLoop::InitVariant() {
  message_loop_proxy_ = new base::MessageLoopProxyImpl();
}

void MessageLoop::DestroyVariant() {
  // From now on posts through the proxy fail.
  message_loop_proxy_->WillDestroyCurrentMessageLoop();
  message_loop_proxy_ = nullptr;
}

void MessageLoop::PostNonNestableTask(
    const tracked_objects::Location& from_here,
    Task* task) {
  PostTaskInternal(from_here, task, 0, false);
}

void MessageLoop::PostNonNestableDelayedTask(
    const tracked_objects::Location& from_here,
    Task* task,
    int64 delay_ms) {
  PostTaskInternal(from_here, task, delay_ms, false);
}

void MessageLoop::PostTask(const tracked_objects::Location& from_here,
                           const base::Closure& task) {
  PostClosureInternal(from_here, task, 0, true);
}

void MessageLoop::PostDelayedTask(const tracked_objects::Location& from_here,
                                  const base::Closure& task,
                                  int64 delay_ms) {
  PostClosureInternal(from_here, task, delay_ms, true);
}

void MessageLoop::PostNonNestableTask(
    const tracked_objects::Location& from_here,
    const base::Closure& task) {
  PostClosureInternal(from_here, task, 0, false);
}

void MessageLoop::PostNonNestableDelayedTask(
    const tracked_objects::Location& from_here,
    const base::Closure& task,
    int64 delay_ms) {
  PostClosureInternal(from_here, task, delay_ms, false);
}

void MessageLoop::PostNonNestableTaskInternal(
    const tracked_objects::Location& from_here,
    Task* task) {
  PostTaskInternal(from_here, task, 0, false);
}

scoped_refptr<base::MessageLoopProxy> MessageLoop::message_loop_proxy() {
  return message_loop_proxy_.get();
}

// static
const void* MessageLoop::PostedFrom(const PendingTask& pending_task) {
  return pending_task.posted_from.program_counter();
}

void MessageLoop::RunTaskWork(const PendingTask& pending_task) {
  TRACE_EVENT2("task", "MessageLoop::RunTask", "src_file",
               pending_task.posted_from.file_name(), "src_func",
               pending_task.posted_from.function_name());
  pending_task.task.Run();
}

void MessageLoop::WillDeletePendingTasks() {
  static const bool running_on_valgrind = RunningOnValgrind();
  if (running_on_valgrind)
    should_leak_tasks_ = false;
}

void MessageLoop::DeleteDelayedTasks() {
  // Delayed Tasks are deleted (their closures are released with the flag
  // clear).
  should_leak_tasks_ = false;
  while (!delayed_work_queue_.empty())
    delayed_work_queue_.pop();
  should_leak_tasks_ = true;
}

void MessageLoop::PostTaskInternal(const tracked_objects::Location& from_here,
                                   Task* task,
                                   int64 delay_ms,
                                   bool nestable) {
  CHECK(task);
  // The wrapping closure's only reference is the pending task's, which the
  // queue takes over under the lock: the posting thread must not hold one
  // afterwards, or dropping it could destroy the adapter after the loop.
  PendingTask pending_task(
      base::subtle::WrapTaskAsClosure(task, &should_leak_tasks_), from_here,
      CalculateDelayedRuntime(delay_ms), nestable);
  AddToIncomingQueue(&pending_task);
}

void MessageLoop::PostClosureInternal(
    const tracked_objects::Location& from_here,
    const base::Closure& task,
    int64 delay_ms,
    bool nestable) {
  CHECK(!task.is_null());
  PendingTask pending_task(task, from_here, CalculateDelayedRuntime(delay_ms),
                           nestable);
  AddToIncomingQueue(&pending_task);
}

// static
void MessageLoop::ReleaseQueuedTask(PendingTask* pending_task) {
  pending_task->task.Reset();
}

bool MessageLoop::DelayedTaskDue(TimeTicks next_run_time) {
  // While the loop is behind, the clock is read only when the top task
  // seems not yet due, so a backlog is drained with one read.
  if (next_run_time > recent_time_)
    recent_time_ = TimeTicks::Now();
  return next_run_time <= recent_time_;
}

BASE_VARIANT_END
