#include "kestrel/engine/asp/kissfft_library.h"

#include <dlfcn.h>

namespace {

struct Loaded {
  KissFftLibrary table;
  bool complete = false;
};

// The table lives in static storage rather than on the heap: the module
// holding it may be unloaded before the process ends.
Loaded Load() {
  Loaded loaded;
  void* handle = dlopen("libkissfft-float.so.131", RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return loaded;
  KissFftLibrary* table = &loaded.table;
  bool complete = true;
#define KESTREL_KISSFFT_BIND(name)                                         \
  table->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  complete = complete && table->name;
  KESTREL_KISSFFT_FUNCTIONS(KESTREL_KISSFFT_BIND)
#undef KESTREL_KISSFFT_BIND
  // Kept mapped when complete: the table points into it.
  if (!complete)
    dlclose(handle);
  loaded.complete = complete;
  return loaded;
}

}  // namespace

// static
const KissFftLibrary* KissFftLibrary::Get() {
  static const Loaded loaded = Load();
  return loaded.complete ? &loaded.table : nullptr;
}
