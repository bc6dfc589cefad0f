// Decodes PNG and JPEG bytes (recognised by their signatures) into 32-bit
// premultiplied 0xAARRGGBB pixels, top row first. Damaged or truncated
// data, unknown formats and images larger than kMaxImagePixels fail.

#ifndef PLATFORM_GDI_IMAGE_DECODER_H_
#define PLATFORM_GDI_IMAGE_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <vector>

namespace platform {
namespace gdi {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height, premultiplied
};

// Larger pictures than this (64 megapixels) are refused before anything
// is allocated for them.
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* image);

// Where DecodeImageInto puts the pixels: asked once, with the picture's
// size, for width * height words (top row first), or null to give up. Lets
// a caller decode straight into the bitmap it keeps, without a copy.
using PixelTarget = std::function<uint32_t*(int width, int height)>;
bool DecodeImageInto(const uint8_t* data,
                     size_t size,
                     const PixelTarget& target);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_IMAGE_DECODER_H_
