/*
 * Binds the libdw functions into one table and hands it out only if the load was complete.
 */
#include "app/debug_info_library.h"

namespace {

struct LoadedDebugInfo {
  DebugInfoLibrary table;
  bool complete = false;
};

LoadedDebugInfo LoadDebugInfo() {
  LoadedDebugInfo loaded;
  DebugInfoLibrary* table = &loaded.table;
  base::LibraryLookup library("libdw.so.1");
  APP_DWFL_FUNCTIONS(BASE_LIBRARY_BIND)
  loaded.complete = library.Keep();
  return loaded;
}

}  // namespace

// static
const DebugInfoLibrary* DebugInfoLibrary::Get() {
  // Initialised once, even with racing threads; a failed load is remembered and not retried.
  static const LoadedDebugInfo loaded = LoadDebugInfo();
  return loaded.complete ? &loaded.table : nullptr;
}
