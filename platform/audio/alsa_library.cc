/*
 * Binds the ALSA functions into a table by name and keeps one result for the process, table or
 * error, which Get() and LoadError() share; either may come first, and a failed load is not tried
 * again.
 */
#include "alsa_library.h"

namespace platform {
namespace audio {

namespace {

struct Loaded {
  std::unique_ptr<AlsaLibrary> library;
  std::string error;
};

const Loaded& Once() {
  // Never deleted, so the table outlives static destruction.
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
  auto table = std::make_unique<AlsaLibrary>();
  if (!BindLibrary(file, error, [&](LibraryBinder& library) {
        PLATFORM_ALSA_FUNCTIONS(PLATFORM_LIBRARY_BIND)
      })) {
    *error = "ALSA library not available: " + *error;
    return nullptr;
  }
  return table;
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
