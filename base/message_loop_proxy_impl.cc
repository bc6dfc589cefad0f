// Only the program's base has loop proxies: base/CMakeLists.txt builds this
// file into it alone.

#include "base/message_loop_proxy_impl.h"

#include "base/base_variant.h"
#include "base/message_loop.h"

BASE_VARIANT_BEGIN

namespace base {

// Binds to the loop current on the constructing thread. Built where there is none, the target
// stays null and each post fails.
MessageLoopProxyImpl::MessageLoopProxyImpl()
    : target_message_loop_(MessageLoop::current()) {}

MessageLoopProxyImpl::~MessageLoopProxyImpl() {}

bool MessageLoopProxyImpl::PostTask(const tracked_objects::Location& from_here,
                                    const Closure& task) {
  // An immediate post is a delayed one with delay 0, as in MessageLoop itself; the last argument
  // is the nestable flag.
  return PostClosureHelper(from_here, task, 0, true);
}

bool MessageLoopProxyImpl::PostTask(const tracked_objects::Location& from_here,
                                    Task* task) {
  return PostTaskHelper(from_here, task, 0, true);
}

bool MessageLoopProxyImpl::PostDelayedTask(
    const tracked_objects::Location& from_here,
    const Closure& task,
    int64 delay_ms) {
  return PostClosureHelper(from_here, task, delay_ms, true);
}

bool MessageLoopProxyImpl::PostDelayedTask(
    const tracked_objects::Location& from_here,
    Task* task,
    int64 delay_ms) {
  return PostTaskHelper(from_here, task, delay_ms, true);
}

bool MessageLoopProxyImpl::PostNonNestableTask(
    const tracked_objects::Location& from_here,
    const Closure& task) {
  return PostClosureHelper(from_here, task, 0, false);
}

bool MessageLoopProxyImpl::PostNonNestableTask(
    const tracked_objects::Location& from_here,
    Task* task) {
  return PostTaskHelper(from_here, task, 0, false);
}

bool MessageLoopProxyImpl::PostNonNestableDelayedTask(
    const tracked_objects::Location& from_here,
    const Closure& task,
    int64 delay_ms) {
  return PostClosureHelper(from_here, task, delay_ms, false);
}

bool MessageLoopProxyImpl::PostNonNestableDelayedTask(
    const tracked_objects::Location& from_here,
    Task* task,
    int64 delay_ms) {
  return PostTaskHelper(from_here, task, delay_ms, false);
}

bool MessageLoopProxyImpl::BelongsToCurrentThread() {
  AutoLock lock(message_loop_lock_);
  // The null test matters: on a thread without a loop, current() is null too and would equal a
  // cleared target.
  return target_message_loop_ && target_message_loop_ == MessageLoop::current();
}

// Taking the lock waits out a post in progress on another thread, so the loop isn't torn down
// beneath it. The loop calls this before dropping its own reference; if that was the last one,
// OnDestruct finds no target and deletes at once.
void MessageLoopProxyImpl::WillDestroyCurrentMessageLoop() {
  AutoLock lock(message_loop_lock_);
  target_message_loop_ = nullptr;
}

void MessageLoopProxyImpl::OnDestruct() const {
  bool delete_later = false;
  {
    AutoLock lock(message_loop_lock_);
    if (target_message_loop_ &&
        target_message_loop_ != MessageLoop::current()) {
      target_message_loop_->PostNonNestableTask(
          FROM_HERE, new DeleteTask<MessageLoopProxyImpl>(this));
      delete_later = true;
    }
  }
  // Deletion waits until the block above has released the lock, which is a member of the object
  // being deleted.
  if (!delete_later)
    delete this;
}

// Takes ownership of the task whatever the result. True means it was queued, not that it will run:
// a loop destroyed first may leave it unrun.
bool MessageLoopProxyImpl::PostTaskHelper(
    const tracked_objects::Location& from_here,
    Task* task,
    int64 delay_ms,
    bool nestable) {
  bool ret = false;
  {
    AutoLock lock(message_loop_lock_);
    if (target_message_loop_) {
      if (nestable)
        target_message_loop_->PostDelayedTask(from_here, task, delay_ms);
      else
        target_message_loop_->PostNonNestableDelayedTask(from_here, task,
                                                         delay_ms);
      ret = true;
    }
  }
  // Done after the lock is released, because the task's destructor can run code that comes back to
  // this proxy and needs the same lock.
  if (!ret)
    delete task;
  return ret;
}

bool MessageLoopProxyImpl::PostClosureHelper(
    const tracked_objects::Location& from_here,
    const Closure& task,
    int64 delay_ms,
    bool nestable) {
  AutoLock lock(message_loop_lock_);
  // Unlike a Task, the closure stays the caller's, so a failed post has nothing to delete.
  if (!target_message_loop_)
    return false;
  if (nestable)
    target_message_loop_->PostDelayedTask(from_here, task, delay_ms);
  else
    target_message_loop_->PostNonNestableDelayedTask(from_here, task, delay_ms);
  return true;
}

}  // namespace base

BASE_VARIANT_END
