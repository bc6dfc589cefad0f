// Lets a thread wait, under a base::Lock, until another thread changes the
// state that lock guards and signals.
//
//   base::AutoLock hold(lock_);
//   while (queue_.empty())
//     queued_.Wait();
//
// The waiter holds the lock exactly once (not re-entered) when it waits; the
// lock is let go during the wait and held again when Wait returns. A wait may
// end without a signal: wait in a loop over the condition.

#ifndef BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
#define BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_

#include <condition_variable>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/synchronization/lock.h"

BASE_VARIANT_BEGIN

namespace base {

class TimeDelta;

class ConditionVariable {
 public:
  explicit ConditionVariable(Lock* user_lock);
  ~ConditionVariable();

  void Wait();
  // Returns after a signal or once |max_time| has passed.
  void TimedWait(const TimeDelta& max_time);

  // Wakes one waiter / every waiter.
  void Signal();
  void Broadcast();

 private:
  // What the host's condition variable waits on: the user's lock.
  class UserLock {
   public:
    explicit UserLock(Lock* lock) : lock_(lock) {}
    void lock() { lock_->Acquire(); }
    void unlock() { lock_->Release(); }

   private:
    Lock* lock_;
  };

  UserLock user_lock_;
  std::condition_variable_any condition_;

  DISALLOW_COPY_AND_ASSIGN(ConditionVariable);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
