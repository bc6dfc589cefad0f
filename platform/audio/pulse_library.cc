/*
 * Binds the client library's functions into one table on first use and keeps the outcome, table or
 * error text, for the whole process. Get() and LoadError() both read that one result, so either
 * may be called first.
 */
#include "pulse_library.h"

namespace platform {
namespace audio {

namespace {

struct LoadedPulse {
  std::unique_ptr<PulseLibrary> library;
  std::string error;
};

const LoadedPulse& PulseOnce() {
  // Initialised once even with racing callers; a failure is kept too, so loading is not retried.
  static const LoadedPulse* const loaded = [] {
    auto* result = new LoadedPulse;
    auto made = std::make_unique<PulseLibrary>();
    PulseLibrary* bound = made.get();
    if (BindLibrary(PulseLibrary::kFileName, &result->error,
                    [bound](LibraryBinder& library) {
                      PulseLibrary* table = bound;
                      PLATFORM_PULSE_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                    })) {
      result->library = std::move(made);
    } else {
      result->error = "sound server library not available: " + result->error;
    }
    return result;
  }();
  return *loaded;
}

}  // namespace

// static
const PulseLibrary* PulseLibrary::Get() {
  return PulseOnce().library.get();
}

// static
const std::string& PulseLibrary::LoadError() {
  return PulseOnce().error;
}

}  // namespace audio
}  // namespace platform
