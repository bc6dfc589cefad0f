#include "base/at_exit.h"

#include "base/logging.h"

namespace base {

namespace {

AtExitManager* g_top_manager = nullptr;

}  // namespace

AtExitManager::AtExitManager() : next_manager_(g_top_manager) {
  DCHECK(!g_top_manager);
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
  if (!g_top_manager) {
    DCHECK(false) << "Tried to RegisterCallback without an AtExitManager";
    return;
  }
  AutoLock lock(g_top_manager->lock_);
  g_top_manager->stack_.push(task);
}

// static
void AtExitManager::ProcessCallbacksNow() {
  if (!g_top_manager) {
    DCHECK(false) << "Tried to ProcessCallbacksNow without an AtExitManager";
    return;
  }
  // The lock is reentrant, so a callback may register another one. The
  // callback is taken off the stack before it runs: what it registers lands
  // on top and runs next, and it is not run twice.
  AtExitManager* manager = g_top_manager;
  AutoLock lock(manager->lock_);
  while (!manager->stack_.empty()) {
    Closure task = manager->stack_.top();
    manager->stack_.pop();
    task.Run();
  }
}

}  // namespace base
