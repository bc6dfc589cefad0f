#include "base/task_closure_adapter.h"

namespace base {
namespace subtle {

namespace {

void RunAdapter(scoped_refptr<TaskClosureAdapter> adapter) {
  adapter->Run();
}

}  // namespace

TaskClosureAdapter::TaskClosureAdapter(Task* task, const bool* should_leak_task)
    : task_(task), should_leak_task_(should_leak_task) {}

TaskClosureAdapter::~TaskClosureAdapter() {
  // A task that ran is gone already; the flag is read only for one that
  // never ran (while its owner, the loop, still exists).
  if (task_ && !(should_leak_task_ && *should_leak_task_))
    delete task_;
}

void TaskClosureAdapter::Run() {
  Task* task = task_;
  if (!task)
    return;
  task_ = nullptr;
  task->Run();
  delete task;
}

Closure WrapTaskAsClosure(Task* task, const bool* should_leak_task) {
  return Bind(&RunAdapter, scoped_refptr<TaskClosureAdapter>(
                               new TaskClosureAdapter(task, should_leak_task)));
}

void RunTaskAsClosure(Task* task) {
  WrapTaskAsClosure(task, nullptr).Run();
}

}  // namespace subtle
}  // namespace base
