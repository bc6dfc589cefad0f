// A GDI bitmap: a DIB section or a device-dependent bitmap of 1, 24 or 32
// bits per pixel. 32-bit pixels are 0xAARRGGBB words (premultiplied where
// the caller blends with alpha); 24-bit pixels are B, G, R bytes; 1-bit
// rows are most significant bit first. Rows are padded to 4 bytes (DIBs) or
// 2 bytes (1-bit device-dependent bitmaps, as CreateBitmap takes them).
// Bottom-up DIBs keep their bottom row first in memory, as the caller sees
// them through the bits pointer; Row() and image() count rows from the top.

#ifndef PLATFORM_GDI_BITMAP_H_
#define PLATFORM_GDI_BITMAP_H_

#include <pixman.h>
#include <stdint.h>

#include <memory>

#include "platform/gdi/gdi_object.h"

namespace platform {
namespace gdi {

class Bitmap : public GdiObject {
 public:
  // Zero-filled pixels; null when the size or depth is not supported.
  static std::shared_ptr<Bitmap> Create(int width,
                                        int height,
                                        int bits_per_pixel,
                                        bool dib,
                                        bool bottom_up);
  ~Bitmap() override;

  int width() const { return width_; }
  int height() const { return height_; }
  int bits_per_pixel() const { return bits_per_pixel_; }
  int stride() const { return stride_; }
  bool dib() const { return dib_; }
  bool bottom_up() const { return bottom_up_; }
  size_t size_bytes() const { return static_cast<size_t>(stride_) * height_; }

  // The memory as allocated (the bottom row first for bottom-up DIBs).
  uint8_t* bits() { return bits_.get(); }
  // Row |y| counted from the top.
  uint8_t* Row(int y) {
    int memory_row = bottom_up_ ? height_ - 1 - y : y;
    return bits_.get() + static_cast<size_t>(memory_row) * stride_;
  }
  // A pixman view in top-down order (24 and 32 bits per pixel), or null.
  pixman_image_t* image() { return image_; }

  // 32-bit pixel value of any depth: 1-bit pixels read |zero| or |one|,
  // 24-bit ones read with alpha 0.
  uint32_t ReadPixel(int x, int y, uint32_t zero, uint32_t one);
  // Writes a 32-bit pixel; a 1-bit bitmap stores 1 when the pixel's colour
  // equals |one_color|'s.
  void WritePixel(int x, int y, uint32_t pixel, uint32_t one_color);

 private:
  Bitmap(int width, int height, int bits_per_pixel, bool dib, bool bottom_up);

  const int width_;
  const int height_;
  const int bits_per_pixel_;
  const bool dib_;
  const bool bottom_up_;
  int stride_ = 0;
  struct FreeBits {
    void operator()(uint8_t* bits) const;
  };
  std::unique_ptr<uint8_t, FreeBits> bits_;
  pixman_image_t* image_ = nullptr;
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_BITMAP_H_
