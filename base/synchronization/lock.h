// A mutual-exclusion lock over a critical section. A thread may acquire a
// lock it already holds; each Acquire needs its Release.

#ifndef BASE_SYNCHRONIZATION_LOCK_H_
#define BASE_SYNCHRONIZATION_LOCK_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {

class Lock {
 public:
  Lock();
  ~Lock();

  void Acquire() { EnterCriticalSection(&cs_); }
  void Release() { LeaveCriticalSection(&cs_); }
  bool Try() { return TryEnterCriticalSection(&cs_) != FALSE; }

  // Nothing is checked in this build.
  void AssertAcquired() const {}

 private:
  CRITICAL_SECTION cs_;

  DISALLOW_COPY_AND_ASSIGN(Lock);
};

// Holds a lock for its scope.
class AutoLock {
 public:
  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  ~AutoLock() { lock_.Release(); }

 private:
  Lock& lock_;

  DISALLOW_COPY_AND_ASSIGN(AutoLock);
};

// Releases a held lock for its scope.
class AutoUnlock {
 public:
  explicit AutoUnlock(Lock& lock) : lock_(lock) { lock_.Release(); }
  ~AutoUnlock() { lock_.Acquire(); }

 private:
  Lock& lock_;

  DISALLOW_COPY_AND_ASSIGN(AutoUnlock);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_SYNCHRONIZATION_LOCK_H_
