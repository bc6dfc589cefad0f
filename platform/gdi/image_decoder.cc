#include "platform/gdi/image_decoder.h"

#include <stdio.h>
#include <string.h>

#include "platform/gdi/image_libraries.h"

namespace platform {
namespace gdi {

namespace {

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

bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width * height <= kMaxImagePixels;
}

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* image) {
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
  std::vector<uint32_t> pixels(static_cast<size_t>(png.width) * png.height);
  if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  for (uint32_t& pixel : pixels)
    pixel = Premultiply(pixel);
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->pixels = std::move(pixels);
  return true;
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  // The pixels live in the caller's image, not in a local the jump back
  // could find stale.
  std::vector<uint32_t>& pixels = image->pixels;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    pixels.clear();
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
  pixels.resize(static_cast<size_t>(info.output_width) * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        pixels.data() +
        static_cast<size_t>(info.output_scanline) * info.output_width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  image->width = static_cast<int>(info.output_width);
  image->height = static_cast<int>(info.output_height);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image) {
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data)
    return false;
  if (size >= sizeof(kPng) && memcmp(data, kPng, sizeof(kPng)) == 0)
    return DecodePng(data, size, image);
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return DecodeJpeg(data, size, image);
  return false;
}

}  // namespace gdi
}  // namespace platform
