// A 32-bit DIB section selected into its own memory DC, for pixel tests.

#ifndef PLATFORM_GDI_DIB_TEST_UTIL_H_
#define PLATFORM_GDI_DIB_TEST_UTIL_H_

#include <stdint.h>

#include <vector>

#include "platform/gdi.h"

namespace platform {
namespace gdi {

// The bytes of a file of platform/gdi/testdata; empty when unreadable.
std::vector<uint8_t> TestdataFile(const char* name);

class TestDib {
 public:
  // Top-down unless |bottom_up|; |bits_per_pixel| 32 or 24.
  TestDib(int width,
          int height,
          bool bottom_up = false,
          int bits_per_pixel = 32);
  ~TestDib();
  TestDib(const TestDib&) = delete;
  TestDib& operator=(const TestDib&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  uint8_t* bits() const { return bits_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }

  // 32-bit pixel at (x, y) counted from the top, whatever the row order.
  uint32_t At(int x, int y) const;
  void Set(int x, int y, uint32_t pixel);
  void Fill(uint32_t pixel);

 private:
  const int width_;
  const int height_;
  const bool bottom_up_;
  int stride_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint8_t* bits_ = nullptr;
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_DIB_TEST_UTIL_H_
