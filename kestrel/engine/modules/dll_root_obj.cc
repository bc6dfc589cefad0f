/*
 * Ties the library's at-exit manager to a count of live objects: the value before each interlocked
 * change tells which constructor or destructor crossed zero.
 */
#include "kestrel/engine/modules/dll_root_obj.h"

#include <new>

#include "base/at_exit.h"
#include "platform/kernel.h"

namespace {

volatile LONG g_live_object_count = 0;
base::AtExitManager* g_at_exit_manager = nullptr;

}  // namespace

DllRootObj::DllRootObj() {
  if (InterlockedExchangeAdd(&g_live_object_count, 1) == 0)
    g_at_exit_manager = new (std::nothrow) base::AtExitManager;
}

DllRootObj::~DllRootObj() {
  if (InterlockedExchangeAdd(&g_live_object_count, -1) == 1) {
    // Cleared before the delete, so code run by the manager's teardown already finds
    // at_exit_manager() null.
    base::AtExitManager* manager = g_at_exit_manager;
    g_at_exit_manager = nullptr;
    delete manager;
  }
}

// static
LONG DllRootObj::live_object_count() {
  return g_live_object_count;
}

// static
base::AtExitManager* DllRootObj::at_exit_manager() {
  return g_at_exit_manager;
}
