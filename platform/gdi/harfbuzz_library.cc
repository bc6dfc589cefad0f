/*
 * Binds the shaping functions once and keeps the outcome, failure included: after a null the
 * library is not tried again and the message is not repeated.
 */
#include "platform/gdi/harfbuzz_library.h"

#include <stdio.h>

#include <string>

namespace platform {
namespace gdi {

const HarfBuzzLibrary* HarfBuzz() {
  static const HarfBuzzLibrary* const loaded = []() -> const HarfBuzzLibrary* {
    auto* table = new HarfBuzzLibrary;
    std::string error;
    if (!BindLibrary(HarfBuzzLibrary::kFile, &error,
                     [&](LibraryBinder& library) {
                       PLATFORM_HARFBUZZ_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                     })) {
      fprintf(stderr, "platform: text drawn unshaped: %s\n", error.c_str());
      // Dropped whole, so callers get a fully bound table or null.
      delete table;
      return nullptr;
    }
    return table;
  }();
  return loaded;
}

}  // namespace gdi
}  // namespace platform
