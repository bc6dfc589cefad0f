// How a Task travels as a closure, the form the program's message loops
// queue: the adapter holds the task, runs it once and deletes it. When the
// closure dies with the task never run, the task is deleted unless the flag
// the adapter points at (a loop's leak-tasks flag) is set at that moment.
// Code that runs tasks outside a loop (a worker's own queue) wraps them the
// same way. The program's base only.

#ifndef BASE_TASK_CLOSURE_ADAPTER_H_
#define BASE_TASK_CLOSURE_ADAPTER_H_

#include "base/callback.h"
#include "base/ref_counted.h"
#include "base/task.h"

namespace base {
namespace subtle {

class TaskClosureAdapter : public RefCounted<TaskClosureAdapter> {
 public:
  // |should_leak_task| must outlive the adapter; null means never leak.
  TaskClosureAdapter(Task* task, const bool* should_leak_task);

  // Runs the task and deletes it; a second run does nothing.
  void Run();

 private:
  friend class RefCounted<TaskClosureAdapter>;
  ~TaskClosureAdapter();

  Task* task_;
  const bool* should_leak_task_;
};

// The closure a loop queues for |task|.
Closure WrapTaskAsClosure(Task* task, const bool* should_leak_task);
// Runs |task| once through its closure, as a loop would, and deletes it.
void RunTaskAsClosure(Task* task);

}  // namespace subtle
}  // namespace base

#endif  // BASE_TASK_CLOSURE_ADAPTER_H_
