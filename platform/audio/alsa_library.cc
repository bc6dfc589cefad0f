#include "alsa_library.h"

#include <dlfcn.h>

namespace platform {
namespace audio {

namespace {

struct Loaded {
  std::unique_ptr<AlsaLibrary> library;
  std::string error;
};

const Loaded& Once() {
  static const Loaded* const loaded = [] {
    auto* result = new Loaded;
    result->library = AlsaLibrary::Load(AlsaLibrary::kFileName, &result->error);
    return result;
  }();
  return *loaded;
}

}  // namespace

// static
std::unique_ptr<AlsaLibrary> AlsaLibrary::Load(const char* file,
                                               std::string* error) {
  const std::string prefix = "ALSA library not available: ";
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *error = prefix + dlerror();
    return nullptr;
  }
  auto library = std::make_unique<AlsaLibrary>();
  const char* missing = nullptr;
#define PLATFORM_ALSA_LOOKUP(name)                                       \
  if (!missing) {                                                        \
    library->name =                                                      \
        reinterpret_cast<decltype(library->name)>(dlsym(handle, #name)); \
    if (!library->name)                                                  \
      missing = dlerror();                                               \
  }
  PLATFORM_ALSA_FUNCTIONS(PLATFORM_ALSA_LOOKUP)
#undef PLATFORM_ALSA_LOOKUP
  if (missing) {
    *error = prefix + missing;
    dlclose(handle);
    return nullptr;
  }
  // The handle stays open: the table points into it.
  return library;
}

// static
const AlsaLibrary* AlsaLibrary::Get() {
  return Once().library.get();
}

// static
const std::string& AlsaLibrary::LoadError() {
  return Once().error;
}

}  // namespace audio
}  // namespace platform
