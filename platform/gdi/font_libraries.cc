/*
 * Fills one table of FreeType and fontconfig functions on the first call to Fonts() and hands that
 * same table to every later caller.
 */
#include "platform/gdi/font_libraries.h"

namespace platform {
namespace gdi {

const FontLibraries& Fonts() {
  static const FontLibraries* const loaded = [] {
    auto* table = new FontLibraries;
    std::string error;
    // The || stops at the first failure: fontconfig is not tried once FreeType could not be bound.
    if (!BindLibrary(FontLibraries::kFreeTypeFile, &error,
                     [&](LibraryBinder& library) {
                       PLATFORM_FREETYPE_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                     }) ||
        !BindLibrary(FontLibraries::kFontconfigFile, &error,
                     [&](LibraryBinder& library) {
                       PLATFORM_FONTCONFIG_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                     })) {
      LibraryMissing(error);
    }
    return table;
  }();
  return *loaded;
}

}  // namespace gdi
}  // namespace platform
