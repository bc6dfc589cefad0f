// Checks that the methods of an object that belongs to one thread run on
// that thread. The checker binds to the thread it is made on, or, after
// DetachFromThread, to the next thread that asks (for an object made on one
// thread and used on another from then on).
//
//   class Manager {
//    public:
//     void OnItemsLoaded() {
//       DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
//       ...
//     }
//    private:
//     base::ThreadChecker thread_checker_;
//   };
//
// DCHECK_CALLED_ON_VALID_THREAD is a debug check: it ends the process with
// a message in builds without NDEBUG (the tests' builds), and costs nothing
// otherwise.

#ifndef BASE_THREADING_THREAD_CHECKER_H_
#define BASE_THREADING_THREAD_CHECKER_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/logging.h"
#include "base/synchronization/lock.h"
#include "base/threading/platform_thread.h"

BASE_VARIANT_BEGIN

namespace base {

class ThreadChecker {
 public:
  ThreadChecker();
  ~ThreadChecker();

  // True on the bound thread; binds to the calling thread when detached.
  bool CalledOnValidThread() const;
  // The next CalledOnValidThread binds to its caller's thread.
  void DetachFromThread();

 private:
  // Guards |bound_| and |thread_id_|: CalledOnValidThread may be asked from
  // the wrong thread, which is what it is there to catch.
  mutable Lock lock_;
  mutable bool bound_;
  mutable PlatformThreadId thread_id_;

  DISALLOW_COPY_AND_ASSIGN(ThreadChecker);
};

}  // namespace base

#define DCHECK_CALLED_ON_VALID_THREAD(checker) \
  DCHECK((checker).CalledOnValidThread()) << "called on the wrong thread"

BASE_VARIANT_END

#endif  // BASE_THREADING_THREAD_CHECKER_H_
