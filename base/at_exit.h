// The ordered shutdown of process-wide objects: callbacks registered with
// the manager run, newest first, when the manager is destroyed. The program
// makes one manager; a manager made while another exists shadows it until
// it is destroyed.

#ifndef BASE_AT_EXIT_H_
#define BASE_AT_EXIT_H_

#include <stack>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/callback.h"
#include "base/synchronization/lock.h"

BASE_VARIANT_BEGIN

namespace base {

class AtExitManager {
 public:
  typedef void (*AtExitCallbackType)(void*);

  AtExitManager();
  // Runs every callback, newest first, then gives the top place back to the
  // manager that was there before.
  ~AtExitManager();

  // Registered on the top manager. Without one the callback is dropped.
  static void RegisterCallback(AtExitCallbackType func, void* param);
  static void RegisterTask(Closure task);

  // Runs and removes every callback of the top manager, newest first. A
  // callback may register another one, which then runs next.
  static void ProcessCallbacksNow();

 private:
  Lock lock_;
  std::stack<Closure> stack_;
  AtExitManager* next_manager_;

  DISALLOW_COPY_AND_ASSIGN(AtExitManager);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_AT_EXIT_H_
