/*
 * Binds the PNG and JPEG libraries' functions into one table on the first call of Images().
 */
#include "platform/gdi/image_libraries.h"

namespace platform {
namespace gdi {

const ImageLibraries& Images() {
  // C++ runs this initialiser once even if threads race here. The table is never freed, so
  // references to it stay valid.
  static const ImageLibraries* const loaded = [] {
    auto* table = new ImageLibraries;
    std::string error;
    if (!BindLibrary(ImageLibraries::kPngFile, &error,
                     [&](LibraryBinder& library) {
                       PLATFORM_PNG_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                     }) ||
        !BindLibrary(ImageLibraries::kJpegFile, &error,
                     [&](LibraryBinder& library) {
                       PLATFORM_JPEG_FUNCTIONS(PLATFORM_LIBRARY_BIND)
                     })) {
      LibraryMissing(error);
    }
    return table;
  }();
  return *loaded;
}

}  // namespace gdi
}  // namespace platform
