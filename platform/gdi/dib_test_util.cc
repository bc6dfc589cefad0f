/*
 * Builds a DIB section, selects it into a memory DC of its own and reads or writes its pixels
 * directly in memory, so tests can check drawing without going through GetPixel.
 */
#include "platform/gdi/dib_test_util.h"

#include <string.h>

#include <string>

#include "support/file_bytes.h"

namespace platform {
namespace gdi {

std::vector<uint8_t> TestdataFile(const char* name) {
  return test_support::ReadFileBytes(std::string(QIRVO_SOURCE_DIR) +
                                     "/platform/gdi/testdata/" + name);
}

TestDib::TestDib(int width, int height, bool bottom_up, int bits_per_pixel)
    : width_(width), height_(height), bottom_up_(bottom_up) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for top-down rows.
  info.bmiHeader.biHeight = bottom_up ? height : -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits_per_pixel);
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<uint8_t*>(bits);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
  // bytes.
  stride_ = (width * bits_per_pixel + 31) / 32 * 4;
  dc_ = CreateCompatibleDC(nullptr);
  previous_ = SelectObject(dc_, bitmap_);
}

TestDib::~TestDib() {
  // DeleteObject refuses a selected bitmap, so it has to leave the DC first.
  SelectObject(dc_, previous_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

uint32_t TestDib::At(int x, int y) const {
  // Bottom-up with height 3, y = 0 is row 2 in memory.
  int row = bottom_up_ ? height_ - 1 - y : y;
  uint32_t pixel;
  memcpy(&pixel, bits_ + row * stride_ + x * 4, 4);
  return pixel;
}

void TestDib::Set(int x, int y, uint32_t pixel) {
  int row = bottom_up_ ? height_ - 1 - y : y;
  memcpy(bits_ + row * stride_ + x * 4, &pixel, 4);
}

void TestDib::Fill(uint32_t pixel) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x)
      Set(x, y, pixel);
  }
}

}  // namespace gdi
}  // namespace platform
