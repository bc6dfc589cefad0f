/*
 * Compresses premultiplied pixels to a JPEG in memory, one row at a time. EncodeJpeg has RowToRgb
 * flatten each row into a small RGB buffer and passes that to the library, so no second full-size
 * picture is needed. Library errors jump back to one cleanup point, which frees the output.
 */
#include "platform/gdi/image_encoder.h"

#include <stdlib.h>

#include <vector>

#include "platform/gdi/image_libraries.h"

namespace platform {
namespace gdi {

namespace {

// Premultiplied over white: c + (255 - a) per channel.
void RowToRgb(const uint32_t* pixels, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const uint32_t pixel = pixels[x];
    const int blank = 255 - static_cast<int>(pixel >> 24);
    for (int channel = 0; channel < 3; ++channel) {
      // Half-clear red, 0x80800000, has blank 127 and gives 255, 127, 127. The clamp catches
      // pixels whose colour exceeds their alpha.
      const int value =
          static_cast<int>((pixel >> (16 - 8 * channel)) & 0xFF) + blank;
      out[3 * x + channel] = static_cast<uint8_t>(value > 255 ? 255 : value);
    }
  }
}

}  // namespace

bool EncodeJpeg(const uint32_t* pixels,
                int width,
                int height,
                int stride,
                int quality,
                unsigned char** bytes,
                size_t* length) {
  if (!pixels || width <= 0 || height <= 0 || stride < width || !bytes ||
      !length || int64_t{width} * height > (int64_t{1} << 26)) {
    return false;
  }
  quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  // Kept outside the jump's reach: the library allocates the buffer and
  // may have grown it when it fails.
  unsigned char* volatile* buffer_slot = bytes;
  *bytes = nullptr;
  unsigned long size = 0;
  // Built before setjmp, so the return after a failure still destroys it normally.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    free(*buffer_slot);
    *buffer_slot = nullptr;
    return false;
  }
  jpeg_create_compress(&info);
  // With a null buffer the library allocates its own.
  jpeg_mem_dest(&info, bytes, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set first.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    RowToRgb(pixels + static_cast<size_t>(info.next_scanline) * stride, width,
             row.data());
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  // Stores the final buffer address and size; |size| is not valid before this.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  *length = size;
  return true;
}

}  // namespace gdi
}  // namespace platform
