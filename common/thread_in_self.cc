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
  // |body| is referenced, not copied: the caller waits for it.
  SyncTask(const std::function<void()>& body, WaitEvent* wait_event)
      : body_(body), signal_(wait_event) {}
  void Run() override { body_(); }

 private:
  const std::function<void()>& body_;
  SignalWaitEvent signal_;
};

}  // namespace

Task* NewFunctionTask(std::function<void()> function) {
  return new FunctionTask(std::move(function));
}

ThreadInSelf::ThreadInSelf(const char* name) : name_(name), thread_(name) {
  // Made on the constructing thread; bound to the manager's own by the first
  // task it runs.
  self_thread_checker_.DetachFromThread();
}

ThreadInSelf::~ThreadInSelf() {
  StopThread();
}

scoped_refptr<base::MessageLoopProxy> ThreadInSelf::StartedProxy() {
  base::AutoLock hold(start_lock_);
  if (!proxy_ && !stopped_) {
    thread_.StartWithOptions(base::Thread::Options());
    proxy_ = thread_.message_loop_proxy();
    // Bound before anyone else may ask the checker.
    const std::function<void()> bind = [this] {
      self_thread_checker_.CalledOnValidThread();
    };
    WaitEvent bound;
    proxy_->PostTask(FROM_HERE, new SyncTask(bind, &bound));
    bound.event.Wait();
  }
  return proxy_;
}

const base::ThreadChecker& ThreadInSelf::self_thread_checker() const {
  // Asked before the thread ran anything, the checker would bind to the
  // asker (debug builds only ask it).
  const_cast<ThreadInSelf*>(this)->StartedProxy();
  return self_thread_checker_;
}

scoped_refptr<base::MessageLoopProxy> ThreadInSelf::ProxyIfStarted() {
  base::AutoLock hold(start_lock_);
  return proxy_;
}

bool ThreadInSelf::BelongsToSelfThread() {
  // A thread not started runs nothing.
  scoped_refptr<base::MessageLoopProxy> proxy = ProxyIfStarted();
  return proxy && proxy->BelongsToCurrentThread();
}

bool ThreadInSelf::PostToSelf(const tracked_objects::Location& from_here,
                              Task* task) {
  scoped_refptr<base::MessageLoopProxy> proxy = StartedProxy();
  if (!proxy) {
    delete task;
    return false;
  }
  return proxy->PostTask(from_here, task);
}

bool ThreadInSelf::RunAndWait(const tracked_objects::Location& from_here,
                              const std::function<void()>& body) {
  if (BelongsToSelfThread()) {
    body();
    return true;
  }
  WaitEvent wait_event;
  bool posted = PostToSelf(from_here, new SyncTask(body, &wait_event));
  // A refused task was deleted, which signalled the event already.
  wait_event.event.Wait();
  return posted;
}

bool ThreadInSelf::RunAndWaitIfStarted(
    const tracked_objects::Location& from_here,
    const std::function<void()>& body) {
  if (!ProxyIfStarted())
    return false;
  return RunAndWait(from_here, body);
}

void ThreadInSelf::StopThread() {
  {
    base::AutoLock hold(start_lock_);
    stopped_ = true;
  }
  // Unlocked: the tasks it runs to the end may post again (and are refused).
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
