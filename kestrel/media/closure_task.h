// A Task that runs a callable once, for posting small pieces of work to the
// splitter's demux and delivery threads.

#ifndef KESTREL_MEDIA_CLOSURE_TASK_H_
#define KESTREL_MEDIA_CLOSURE_TASK_H_

#include <functional>
#include <utility>

#include "base/task.h"

class ClosureTask : public Task {
 public:
  explicit ClosureTask(std::function<void()> work) : work_(std::move(work)) {}
  void Run() override { work_(); }

 private:
  std::function<void()> work_;
};

#endif  // KESTREL_MEDIA_CLOSURE_TASK_H_
