#include "platform/gdi/bitmap.h"
#include "platform/gdi/pixman_library.h"

#include <stdlib.h>
#include <string.h>

namespace platform {
namespace gdi {

namespace {
// Larger bitmaps than this many bytes are refused rather than allocated.
constexpr size_t kMaxBitmapBytes = size_t{1} << 30;
}  // namespace

Bitmap::Bitmap(int width,
               int height,
               int bits_per_pixel,
               bool dib,
               bool bottom_up)
    : GdiObject(GdiKind::kBitmap),
      width_(width),
      height_(height),
      bits_per_pixel_(bits_per_pixel),
      dib_(dib),
      bottom_up_(bottom_up) {}

void Bitmap::FreeBits::operator()(uint8_t* bits) const {
  free(bits);
}

Bitmap::~Bitmap() {
  if (image_)
    pixman_image_unref(image_);
}

std::shared_ptr<Bitmap> Bitmap::Create(int width,
                                       int height,
                                       int bits_per_pixel,
                                       bool dib,
                                       bool bottom_up) {
  if (width <= 0 || height <= 0)
    return nullptr;
  if (bits_per_pixel != 1 && bits_per_pixel != 24 && bits_per_pixel != 32)
    return nullptr;
  // DIB rows are padded to 4 bytes; device-dependent 1-bit rows to 2.
  int64_t row_bits = int64_t{width} * bits_per_pixel;
  int64_t align_bits = (dib || bits_per_pixel != 1) ? 32 : 16;
  int64_t stride = (row_bits + align_bits - 1) / align_bits * align_bits / 8;
  if (stride * height > static_cast<int64_t>(kMaxBitmapBytes))
    return nullptr;
  std::shared_ptr<Bitmap> bitmap(
      new Bitmap(width, height, bits_per_pixel, dib, bottom_up));
  bitmap->stride_ = static_cast<int>(stride);
  // calloc, not a value-initialised array: large blocks come zeroed from
  // the system and their pages are only touched where something draws (a
  // window's surface, the desktop's, are mostly never drawn whole).
  bitmap->bits_.reset(
      static_cast<uint8_t*>(calloc(static_cast<size_t>(stride * height), 1)));
  if (!bitmap->bits_)
    return nullptr;
  if (bits_per_pixel != 1) {
    pixman_format_code_t format =
        bits_per_pixel == 32 ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8;
    // A bottom-up bitmap is seen from its top row with a negative stride.
    int pixman_stride = bottom_up ? -bitmap->stride_ : bitmap->stride_;
    bitmap->image_ = pixman_image_create_bits(
        format, width, height, reinterpret_cast<uint32_t*>(bitmap->Row(0)),
        pixman_stride);
    if (!bitmap->image_)
      return nullptr;
  }
  return bitmap;
}

uint32_t Bitmap::ReadPixel(int x, int y, uint32_t zero, uint32_t one) {
  uint8_t* row = Row(y);
  switch (bits_per_pixel_) {
    case 32: {
      uint32_t pixel;
      memcpy(&pixel, row + x * 4, 4);
      return pixel;
    }
    case 24:
      return row[x * 3] | (row[x * 3 + 1] << 8) |
             (static_cast<uint32_t>(row[x * 3 + 2]) << 16);
    default:
      return (row[x / 8] & (0x80 >> (x % 8))) ? one : zero;
  }
}

void Bitmap::WritePixel(int x, int y, uint32_t pixel, uint32_t one_color) {
  uint8_t* row = Row(y);
  switch (bits_per_pixel_) {
    case 32:
      memcpy(row + x * 4, &pixel, 4);
      break;
    case 24:
      row[x * 3] = pixel & 0xFF;
      row[x * 3 + 1] = (pixel >> 8) & 0xFF;
      row[x * 3 + 2] = (pixel >> 16) & 0xFF;
      break;
    default:
      if ((pixel & 0xFFFFFF) == (one_color & 0xFFFFFF))
        row[x / 8] |= 0x80 >> (x % 8);
      else
        row[x / 8] &= ~(0x80 >> (x % 8));
      break;
  }
}

}  // namespace gdi
}  // namespace platform
