// A task that runs a function object.

#ifndef KESTREL_FOUNDATION_FUNCTION_TASK_H_
#define KESTREL_FOUNDATION_FUNCTION_TASK_H_

#include <functional>
#include <utility>

#include "base/task.h"

// Adapts a function object to Task and keeps it, captures included, until the task is destroyed.
// An empty function makes Run do nothing, where calling it would throw std::bad_function_call.
class FunctionTask : public Task {
 public:
  explicit FunctionTask(std::function<void()> function)
      : function_(std::move(function)) {}
  void Run() override {
    if (function_)
      function_();
  }

 private:
  std::function<void()> function_;
};

#endif  // KESTREL_FOUNDATION_FUNCTION_TASK_H_
