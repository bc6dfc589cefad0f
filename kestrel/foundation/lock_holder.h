// Owns a filter's lock. A filter lists LockHolder before its filter base
// class, so the lock is built before the base is given its address and is
// destroyed after the base is gone.

#ifndef KESTREL_FOUNDATION_LOCK_HOLDER_H_
#define KESTREL_FOUNDATION_LOCK_HOLDER_H_

#include "platform/dshow/baseclasses/locks.h"

class LockHolder {
 public:
  LockHolder();
  virtual ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  CCritSec* filter_lock() { return &filter_lock_; }

 protected:
  CCritSec filter_lock_;
};

#endif  // KESTREL_FOUNDATION_LOCK_HOLDER_H_
