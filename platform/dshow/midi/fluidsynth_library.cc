#include "platform/dshow/midi/fluidsynth_library.h"

#include <dlfcn.h>

namespace platform {
namespace dshow {

namespace {

const FluidSynthLibrary* Load() {
  void* handle = dlopen(FluidSynthLibrary::kFileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle)
    return nullptr;
  auto* library = new FluidSynthLibrary;
  bool complete = true;
#define PLATFORM_FLUIDSYNTH_LOOKUP(name)                               \
  library->name =                                                      \
      reinterpret_cast<decltype(library->name)>(dlsym(handle, #name)); \
  complete = complete && library->name;
  PLATFORM_FLUIDSYNTH_FUNCTIONS(PLATFORM_FLUIDSYNTH_LOOKUP)
#undef PLATFORM_FLUIDSYNTH_LOOKUP
  if (!complete) {
    delete library;
    dlclose(handle);
    return nullptr;
  }
  // The handle stays open: synthesisers may live until the process ends.
  return library;
}

}  // namespace

// static
const FluidSynthLibrary* FluidSynthLibrary::Get() {
  static const FluidSynthLibrary* const library = Load();
  return library;
}

}  // namespace dshow
}  // namespace platform
