/*
 * Makes test pictures with cairo and writes a TestSkin as a folder or as a package. MakePng fills
 * an image surface pixel by pixel and collects cairo's PNG output in a byte vector through Append.
 * Both ways of writing put the UTF-8 mark before the definition and take the other files as they
 * are.
 */
#include "ui_framework/core/skin/skin_test_util.h"

#include <cairo.h>
#include <sys/stat.h>

#include "support/file_bytes.h"
#include "ui_framework/core/skin/skin_package_writer.h"

namespace velk_ui {

namespace {

// cairo may call this several times for one picture, so each piece goes behind the last.
cairo_status_t Append(void* closure,
                      const unsigned char* data,
                      unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// ARGB32 surfaces hold colours already multiplied by alpha: 0x80FF0000 becomes 0x80800000, since
// 255 * 128 / 255 = 128.
uint32_t Premultiply(uint32_t color) {
  uint32_t alpha = color >> 24;
  auto channel = [alpha](uint32_t value) { return value * alpha / 255; };
  return alpha << 24 | channel((color >> 16) & 0xFF) << 16 |
         channel((color >> 8) & 0xFF) << 8 | channel(color & 0xFF);
}

std::vector<uint8_t> WithMark(const std::string& text) {
  std::vector<uint8_t> bytes = {0xEF, 0xBB, 0xBF};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

}  // namespace

std::vector<uint8_t> MakePng(int width,
                             int height,
                             uint32_t color,
                             const std::map<int, uint32_t>& pixels) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // The stride is in bytes and can be larger than width * 4, so the row's address is worked out
    // before the cast.
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      auto found = pixels.find(y * width + x);
      row[x] = Premultiply(found == pixels.end() ? color : found->second);
    }
  }
  // The pixels were written past cairo's drawing calls, so it has to be told before it reads the
  // surface again.
  cairo_surface_mark_dirty(surface);
  std::vector<uint8_t> png;
  cairo_surface_write_to_png_stream(surface, &Append, &png);
  cairo_surface_destroy(surface);
  return png;
}

bool TestSkin::WriteFolder(const std::string& folder) const {
  // The result is not looked at, so a folder that exists already is fine; the writes below decide
  // success.
  mkdir(folder.c_str(), 0755);
  if (!test_support::WriteFileBytes(folder + "/SkinResDef.xml",
                                    WithMark(definition))) {
    return false;
  }
  for (const auto& file : files) {
    if (!test_support::WriteFileBytes(folder + "/" + file.first, file.second))
      return false;
  }
  return true;
}

bool TestSkin::WritePackage(const std::string& path) const {
  SkinPackageWriter writer;
  writer.AddEntry("SkinResDef.xml", WithMark(definition));
  for (const auto& file : files)
    writer.AddEntry(file.first, file.second);
  return writer.WriteTo(path);
}

}  // namespace velk_ui
