/*
 * Checks that the pixels fill the area, then has cairo write an opaque copy of them as a PNG.
 */
#include "support/screenshot.h"

#include <cairo.h>
#include <stdlib.h>

namespace test_support {

std::string KeepScreenshot(const RECT& area,
                           const std::vector<uint32_t>& pixels,
                           const std::string& name) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // Cairo reads width * height pixels straight from the buffer, so a shorter one would be read
  // past its end.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * height) {
    return std::string();
  }
  std::vector<uint32_t> opaque(pixels);
  // The top byte is alpha in ARGB32: 0x00336699 would come out transparent, 0xFF336699 shows its
  // colour.
  for (uint32_t& pixel : opaque)
    pixel |= 0xFF000000;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(opaque.data()), CAIRO_FORMAT_ARGB32,
      width, height, width * 4);
  const char* folder = getenv("QIRVO_SCREENSHOT_DIR");
  if (!folder || !*folder)
    folder = getenv("TMPDIR");
  const std::string path = std::string(folder ? folder : "/tmp") + "/" + name;
  const bool written =
      cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written ? path : std::string();
}

}  // namespace test_support
