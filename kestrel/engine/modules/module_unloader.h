// Deferred unloading of outside modules.

#ifndef KESTREL_ENGINE_MODULES_MODULE_UNLOADER_H_
#define KESTREL_ENGINE_MODULES_MODULE_UNLOADER_H_

#include "platform/types.h"

// Posts a task that frees |module| when its DllCanUnloadNow answers S_OK (any
// other answer, or no such export, keeps it loaded for good). The task runs
// on the calling thread's message loop when it has one (as that loop ends,
// when it ends before running it); else on the process-wide "UnloadThread"
// (started on first need, stopped by the library's at-exit manager) after a
// grace period, or when that thread stops.
void PostModuleUnload(HMODULE module);

// Runs |module|'s unload check now, on the calling thread.
void UnloadModuleIfUnused(HMODULE module);

// Waits until every unload posted to "UnloadThread" so far has run (its grace
// period included);
// false when that thread was never started.
bool FlushUnloadThreadForTesting();

#endif  // KESTREL_ENGINE_MODULES_MODULE_UNLOADER_H_
