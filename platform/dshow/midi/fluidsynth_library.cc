#include "platform/dshow/midi/fluidsynth_library.h"

namespace platform {
namespace dshow {

namespace {

const FluidSynthLibrary* Load() {
  auto* table = new FluidSynthLibrary;
  std::string error;
  if (!BindLibrary(FluidSynthLibrary::kFileName, &error,
                   [&](LibraryBinder& library) {
                     PLATFORM_FLUIDSYNTH_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                   })) {
    delete table;
    return nullptr;
  }
  // Kept: synthesisers may live until the process ends.
  return table;
}

}  // namespace

// static
const FluidSynthLibrary* FluidSynthLibrary::Get() {
  static const FluidSynthLibrary* const library = Load();
  return library;
}

}  // namespace dshow
}  // namespace platform
