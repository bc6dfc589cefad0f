/*
 * Holds 32-bit pictures as a pixel pointer, a size and a row stride, with shared storage behind
 * them when the bitmap owns its memory. Plain copies and subsets share the same pixels, so a write
 * through one shows in the others, while Copy makes separate ones. GDI bitmaps are either copied
 * in or adopted in place, and cairo draws on the pixels through a surface wrapped around them.
 */
#include "ui_framework/core/drawing/bitmap.h"

#include <cairo.h>
#include <stdlib.h>
#include <string.h>

namespace velk_ui {

Bitmap::Bitmap() = default;
Bitmap::Bitmap(const Bitmap& other) = default;
Bitmap& Bitmap::operator=(const Bitmap& other) = default;
Bitmap::~Bitmap() = default;

bool Bitmap::Allocate(int width, int height) {
  Reset();
  if (width < 0 || height < 0)
    return false;
  size_t bytes = static_cast<size_t>(width) * height * 4;
  // A zero-sized bitmap still asks for one byte, as calloc may return null for none and that would
  // read as failure. The zeroed pixels start fully transparent.
  uint8_t* memory = static_cast<uint8_t*>(calloc(bytes ? bytes : 1, 1));
  if (!memory)
    return false;
  storage_.reset(memory, free);
  pixels_ = memory;
  width_ = width;
  height_ = height;
  row_bytes_ = width * 4;
  return true;
}

// Takes no ownership: storage_ stays empty, so |pixels| must outlive this bitmap and whatever
// copies or subsets share it.
void Bitmap::InstallPixels(int width, int height, int row_bytes, void* pixels) {
  Reset();
  pixels_ = static_cast<uint8_t*>(pixels);
  width_ = width;
  height_ = height;
  row_bytes_ = row_bytes;
}

void Bitmap::Reset() {
  storage_.reset();
  pixels_ = nullptr;
  width_ = height_ = row_bytes_ = 0;
}

bool Bitmap::ExtractSubset(Bitmap* out, const RECT& rect) const {
  // Clips to the bitmap: (-5, 0, 20, 10) on a 16 x 16 picture gives a 16 x 10 subset.
  LONG left = rect.left < 0 ? 0 : rect.left;
  LONG top = rect.top < 0 ? 0 : rect.top;
  LONG right = rect.right > width_ ? width_ : rect.right;
  LONG bottom = rect.bottom > height_ ? height_ : rect.bottom;
  if (empty() || left >= right || top >= bottom)
    return false;
  // Built in a local, so |out| may be this very bitmap. The stride stays that of the source: with
  // 400-byte rows, a subset at (10, 2) starts at byte 840.
  Bitmap subset;
  subset.storage_ = storage_;
  subset.pixels_ = pixels_ + top * row_bytes_ + left * 4;
  subset.width_ = right - left;
  subset.height_ = bottom - top;
  subset.row_bytes_ = row_bytes_;
  *out = subset;
  return true;
}

Bitmap Bitmap::Copy() const {
  Bitmap copy;
  if (empty() || !copy.Allocate(width_, height_))
    return copy;
  // Copied row by row, since the source may be a subset whose stride is wider than its rows.
  for (int y = 0; y < height_; ++y)
    memcpy(copy.Row(y), Row(y), static_cast<size_t>(width_) * 4);
  return copy;
}

// static
Bitmap Bitmap::FromHBitmap(HBITMAP bitmap) {
  Bitmap result;
  DIBSECTION section = {};
  int got = GetObjectW(bitmap, sizeof(section), &section);
  if (got <= 0)
    return result;
  int width = section.dsBm.bmWidth;
  int height = section.dsBm.bmHeight < 0 ? -section.dsBm.bmHeight
                                         : section.dsBm.bmHeight;
  if (!result.Allocate(width, height))
    return result;
  // GetObjectW fills the whole DIBSECTION only for a DIB section; for other bitmaps it returns the
  // smaller size of a BITMAP.
  if (got == static_cast<int>(sizeof(section)) &&
      section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits) {
    // GDI may still hold batched drawing, which must land before the bits are read directly.
    GdiFlush();
    const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    // A positive height means the bottom row comes first in memory: at height 10, row 0 is read
    // from stored row 9.
    bool bottom_up = section.dsBmih.biHeight > 0;
    for (int y = 0; y < height; ++y) {
      const uint8_t* row =
          bits + static_cast<size_t>(bottom_up ? height - 1 - y : y) *
                     section.dsBm.bmWidthBytes;
      memcpy(result.Row(y), row, static_cast<size_t>(width) * 4);
    }
    return result;
  }
  // Other bitmaps go through a DIB section of our own, opaque.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so its rows need no flipping below.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP dib =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  if (dib && source && target) {
    HGDIOBJ old_source = SelectObject(source, bitmap);
    HGDIOBJ old_target = SelectObject(target, dib);
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, old_source);
    SelectObject(target, old_target);
    GdiFlush();
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = static_cast<const uint32_t*>(pixels) + y * width;
      // The copied pixels carry no usable alpha, so each is forced opaque.
      for (int x = 0; x < width; ++x)
        result.At(x, y) = row[x] | 0xFF000000u;
    }
  } else {
    result.Reset();
  }
  if (source)
    DeleteDC(source);
  if (target)
    DeleteDC(target);
  if (dib)
    DeleteObject(dib);
  return result;
}

// static
Bitmap Bitmap::AdoptHBitmap(HBITMAP bitmap) {
  DIBSECTION section = {};
  const int got = GetObjectW(bitmap, sizeof(section), &section);
  // Only a top-down 32-bit section can be used in place, because rows are addressed downwards from
  // pixels_. The last bitmap sharing the storage then deletes the GDI object, which frees the
  // bits.
  if (got == static_cast<int>(sizeof(section)) &&
      section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits &&
      section.dsBmih.biHeight < 0 && section.dsBm.bmWidth > 0) {
    Bitmap result;
    uint8_t* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
    result.storage_.reset(bits, [bitmap](uint8_t*) { DeleteObject(bitmap); });
    result.pixels_ = bits;
    result.width_ = section.dsBm.bmWidth;
    result.height_ = -section.dsBmih.biHeight;
    result.row_bytes_ = section.dsBm.bmWidthBytes;
    return result;
  }
  Bitmap result = FromHBitmap(bitmap);
  // The handle is consumed on this path too, even if the copy came out empty; only one that
  // GetObjectW did not recognise is left alone.
  if (got > 0)
    DeleteObject(bitmap);
  return result;
}

void Bitmap::Erase(uint32_t color) {
  for (int y = 0; y < height_; ++y) {
    uint32_t* row = Row(y);
    for (int x = 0; x < width_; ++x)
      row[x] = color;
  }
}

cairo_surface_t* Bitmap::CreateSurface() const {
  if (empty())
    return nullptr;
  // The surface borrows the pixels, so they must outlive it, and the caller destroys it. Cairo
  // takes ARGB32 colours as premultiplied by alpha.
  return cairo_image_surface_create_for_data(pixels_, CAIRO_FORMAT_ARGB32,
                                             width_, height_, row_bytes_);
}

}  // namespace velk_ui
