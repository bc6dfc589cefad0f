#include "kestrel/media/vorbis_library.h"

#include <dlfcn.h>

namespace {

struct Loaded {
  VorbisLibrary table;
  bool complete = false;
};

// The table lives in static storage rather than on the heap: the module
// holding it may be unloaded before the process ends.
Loaded Load() {
  Loaded loaded;
  void* handle = dlopen("libvorbis.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return loaded;
  VorbisLibrary* table = &loaded.table;
  bool complete = true;
#define KESTREL_VORBIS_BIND(name)                                          \
  table->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  complete = complete && table->name;
  KESTREL_VORBIS_FUNCTIONS(KESTREL_VORBIS_BIND)
#undef KESTREL_VORBIS_BIND
  // Kept mapped when complete: the table points into it.
  if (!complete)
    dlclose(handle);
  loaded.complete = complete;
  return loaded;
}

}  // namespace

// static
const VorbisLibrary* VorbisLibrary::Get() {
  static const Loaded loaded = Load();
  return loaded.complete ? &loaded.table : nullptr;
}
