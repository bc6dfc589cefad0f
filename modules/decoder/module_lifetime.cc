/*
 * Keeps two atomic counters, one of live ModuleObject instances and one of locks, and agrees to
 * unloading only when both read zero.
 */
#include "modules/decoder/module_lifetime.h"

#include <atomic>

namespace codec_module {

namespace {

std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

}  // namespace

ModuleObject::ModuleObject() {
  ++g_objects;
}

ModuleObject::~ModuleObject() {
  --g_objects;
}

void LockModule(bool lock) {
  if (lock)
    ++g_locks;
  else
    --g_locks;
}

HRESULT CanUnloadModule() {
  return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

LONG LiveModuleObjects() {
  return g_objects;
}

}  // namespace codec_module
