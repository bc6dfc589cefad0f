#include "common/thread_in_self.h"

#include <utility>

#include "base/message_loop.h"
#include "common/main_message_loop.h"

namespace baseutils {

namespace {

class FunctionTask : public Task {
 public:
  explicit FunctionTask(std::function<void()> function)
      : function_(std::move(function)) {}
  void Run() override { function_(); }

 private:
  std::function<void()> function_;
};

// Signals its event when deleted, after running or dropped unrun by a loop
// that went away, so the waiter is always released.
class SyncTask : public Task {
 public:
  SyncTask(const std::function<void()>* body, WaitEvent* wait_event)
      : body_(body), signal_(wait_event) {}
  void Run() override { (*body_)(); }

 private:
  const std::function<void()>* body_;
  SignalWaitEvent signal_;
};

}  // namespace

Task* NewFunctionTask(std::function<void()> function) {
  return new FunctionTask(std::move(function));
}

ThreadInSelf::ThreadInSelf(const char* name) : name_(name), thread_(name) {
  thread_.StartWithOptions(base::Thread::Options());
  proxy_ = thread_.message_loop_proxy();
  // Made on the constructing thread; bound to the manager's own before any
  // body can run there.
  self_thread_checker_.DetachFromThread();
  RunAndWait(FROM_HERE, [this] { self_thread_checker_.CalledOnValidThread(); });
}

ThreadInSelf::~ThreadInSelf() {
  StopThread();
}

bool ThreadInSelf::BelongsToSelfThread() {
  return proxy_ && proxy_->BelongsToCurrentThread();
}

bool ThreadInSelf::PostToSelf(const tracked_objects::Location& from_here,
                              Task* task) {
  if (!proxy_) {
    delete task;
    return false;
  }
  return proxy_->PostTask(from_here, task);
}

bool ThreadInSelf::RunAndWait(const tracked_objects::Location& from_here,
                              const std::function<void()>& body) {
  if (BelongsToSelfThread()) {
    body();
    return true;
  }
  WaitEvent wait_event;
  // The body is referenced, not copied: the caller waits for it.
  bool posted = PostToSelf(from_here, new SyncTask(&body, &wait_event));
  // A refused task was deleted, which signalled the event already.
  wait_event.event.Wait();
  return posted;
}

void ThreadInSelf::StopThread() {
  thread_.Stop();
}

bool IsOnMainLoop() {
  MessageLoop* main_loop = qirvo::GetMainMessageLoop();
  return main_loop && MessageLoop::current() == main_loop;
}

bool PostToMainLoop(const tracked_objects::Location& from_here, Task* task) {
  MessageLoop* main_loop = qirvo::GetMainMessageLoop();
  if (!main_loop) {
    delete task;
    return false;
  }
  main_loop->PostTask(from_here, task);
  return true;
}

}  // namespace baseutils
