#include "engine_heap.h"

#include <dlfcn.h>

#include <atomic>

namespace webbrowser {
namespace {

// The engine's script library holds its allocator, whose scavenger calls
// it exports by their C names.
const char kAllocatorLibrary[] = "libjavascriptcoregtk-4.1.so.0";

typedef void (*AllocatorCall)();

// Set once the scavenger thread is stopped.
std::atomic<AllocatorCall> g_give_back{nullptr};

}  // namespace

void EngineHeap::StopScavengerThread() {
  void* library = dlopen(kAllocatorLibrary, RTLD_LAZY | RTLD_NOLOAD);
  if (!library)
    return;
  auto suspend =
      reinterpret_cast<AllocatorCall>(dlsym(library, "pas_scavenger_suspend"));
  auto give_back = reinterpret_cast<AllocatorCall>(
      dlsym(library, "pas_scavenger_run_synchronously_now"));
  auto* deep_sleep_ms = static_cast<double*>(
      dlsym(library, "pas_scavenger_deep_sleep_timeout_in_milliseconds"));
  // The web module links the library: it stays mapped without this handle.
  dlclose(library);
  if (!suspend || !give_back || !deep_sleep_ms)
    return;
  // A thread in its last sleep before it ends would hold the suspension
  // for that whole sleep (ten seconds); with none it ends at its next round.
  *deep_sleep_ms = 0;
  suspend();
  g_give_back.store(give_back);
}

bool EngineHeap::GiveBackFreePages() {
  const AllocatorCall give_back = g_give_back.load();
  if (!give_back)
    return false;
  give_back();
  return true;
}

}  // namespace webbrowser
