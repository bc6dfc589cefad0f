#include "base/at_exit.h"

#include "base/base_variant.h"
#include "base/logging.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

AtExitManager* g_top_manager = nullptr;

}  // namespace

AtExitManager::AtExitManager() : next_manager_(g_top_manager) {
  // The program makes one, but tests and tools shadow another on purpose.
  g_top_manager = this;
}

AtExitManager::~AtExitManager() {
  if (!g_top_manager) {
    DCHECK(false) << "Tried to ~AtExitManager without an AtExitManager";
    return;
  }
  DCHECK(this == g_top_manager);
  ProcessCallbacksNow();
  g_top_manager = next_manager_;
}

// static
void AtExitManager::RegisterCallback(AtExitCallbackType func, void* param) {
  DCHECK(func);
  RegisterTask(Bind(func, param));
}

// static
void AtExitManager::RegisterTask(Closure task) {
  // Without a manager (tests and tools that use the base's loops and lazy
  // objects without the program's main) what registers lives to the end.
  if (!g_top_manager)
    return;
  AutoLock lock(g_top_manager->lock_);
  g_top_manager->stack_.push(task);
}

// static
void AtExitManager::ProcessCallbacksNow() {
  if (!g_top_manager) {
    DCHECK(false) << "Tried to ProcessCallbacksNow without an AtExitManager";
    return;
  }
  // Each callback is taken off the stack before it runs, and runs without
  // the lock: what it registers lands on top and runs next, it is not run
  // twice, and a thread that a callback waits for (a named thread being
  // stopped) can still create a singleton without deadlocking against us.
  AtExitManager* manager = g_top_manager;
  for (;;) {
    Closure task;
    {
      AutoLock lock(manager->lock_);
      if (manager->stack_.empty())
        break;
      task = manager->stack_.top();
      manager->stack_.pop();
    }
    task.Run();
  }
}

}  // namespace base

BASE_VARIANT_END
