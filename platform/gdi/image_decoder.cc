/*
 * Turns PNG or JPEG bytes into premultiplied pixels in memory the caller supplies. DecodeImageInto
 * picks the decoder by signature; the decoder reads the header, checks the size and only then asks
 * the target for memory. DecodeImage takes the same path with a vector as the target. A failure
 * after the target was asked can leave its memory partly written.
 */
#include "platform/gdi/image_decoder.h"

#include <stdio.h>
#include <string.h>

#include "platform/gdi/image_libraries.h"

namespace platform {
namespace gdi {

namespace {

// Adding 127 before the division rounds to nearest: a channel of 1 at alpha 128 gives (128 + 127)
// / 255 = 1, not 0.
uint32_t Premultiply(uint32_t pixel) {
  uint32_t a = pixel >> 24;
  if (a == 255)
    return pixel;
  if (a == 0)
    return 0;
  auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (scale((pixel >> 16) & 0xFF) << 16) |
         (scale((pixel >> 8) & 0xFF) << 8) | scale(pixel & 0xFF);
}

// Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass. 8192 x 8192 is exactly the
// limit and is allowed.
bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width * height <= kMaxImagePixels;
}

bool DecodePng(const uint8_t* data, size_t size, const PixelTarget& target) {
  png_image png;
  memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size))
    return false;
  if (!SizeAllowed(png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  // B, G, R, A bytes: a little-endian 0xAARRGGBB word, not premultiplied.
  png.format = PNG_FORMAT_BGRA;
  uint32_t* pixels =
      target(static_cast<int>(png.width), static_cast<int>(png.height));
  // A row stride of 0 means packed rows. On success libpng frees its own state, so only the
  // failing paths call png_image_free.
  if (!pixels || !png_image_finish_read(&png, nullptr, pixels, 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  const size_t count = static_cast<size_t>(png.width) * png.height;
  for (size_t i = 0; i < count; ++i)
    pixels[i] = Premultiply(pixels[i]);
  return true;
}

bool DecodeJpeg(const uint8_t* data, size_t size, const PixelTarget& target) {
  jpeg_decompress_struct info;
  JpegError error;
  // The library's standard error_exit ends the process; the replacement lets a bad picture fail
  // the call instead.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  // Nothing set after this is read once a failure jumps back here.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      !SizeAllowed(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Opaque B, G, R, A bytes straight from the decoder.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  uint32_t* pixels = target(static_cast<int>(info.output_width),
                            static_cast<int>(info.output_height));
  if (!pixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // jpeg_read_scanlines advances output_scanline, which both picks the next row and ends the loop.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        pixels + static_cast<size_t>(info.output_scanline) * info.output_width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool DecodeImageInto(const uint8_t* data,
                     size_t size,
                     const PixelTarget& target) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data)
    return false;
  if (size >= sizeof(kPng) && memcmp(data, kPng, sizeof(kPng)) == 0)
    return DecodePng(data, size, target);
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return DecodeJpeg(data, size, target);
  return false;
}

// Decodes into a local, so |*image| keeps its old contents on failure.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image) {
  DecodedImage decoded;
  const bool ok =
      DecodeImageInto(data, size, [&decoded](int width, int height) {
        decoded.width = width;
        decoded.height = height;
        decoded.pixels.resize(static_cast<size_t>(width) * height);
        return decoded.pixels.data();
      });
  if (ok)
    *image = std::move(decoded);
  return ok;
}

}  // namespace gdi
}  // namespace platform
