/*
 * Fills the table of pixman functions on the first call; the static's initialiser runs once even
 * when threads race, and the table is then kept for good.
 */
#include "platform/gdi/pixman_library.h"

namespace platform {
namespace gdi {

const PixmanLibrary& Pixman() {
  static const PixmanLibrary* const loaded = [] {
    auto* table = new PixmanLibrary;
    std::string error;
    if (!BindLibrary(PixmanLibrary::kFileName, &error,
                     [&](LibraryBinder& library) {
                       PLATFORM_PIXMAN_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                     })) {
      LibraryMissing(error);
    }
    return table;
  }();
  return *loaded;
}

}  // namespace gdi
}  // namespace platform
