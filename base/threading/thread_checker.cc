/*
 * Keeps the bound flag and the thread id under one lock, so that when two threads ask after a
 * detach, exactly one of them binds and passes.
 */
#include "base/threading/thread_checker.h"
#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

ThreadChecker::ThreadChecker()
    : bound_(true), thread_id_(PlatformThread::CurrentId()) {}

ThreadChecker::~ThreadChecker() {}

bool ThreadChecker::CalledOnValidThread() const {
  AutoLock hold(lock_);
  if (!bound_) {
    bound_ = true;
    thread_id_ = PlatformThread::CurrentId();
  }
  return thread_id_ == PlatformThread::CurrentId();
}

void ThreadChecker::DetachFromThread() {
  AutoLock hold(lock_);
  bound_ = false;
}

}  // namespace base

BASE_VARIANT_END
