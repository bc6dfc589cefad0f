/*
 * Writes pixels into bitmaps, by pixman where the bitmap has a pixman image and the operation is a
 * plain fill or copy, and otherwise one pixel at a time. Rectangle lists and lines both end in
 * FillBox, which clips, so their callers may pass coordinates outside the bitmap. RasterBlit does
 * not clip and relies on a block that already fits.
 */
#include "platform/gdi/raster.h"
#include "platform/gdi/pixman_library.h"

#include <stdlib.h>

#include <algorithm>

namespace platform {
namespace gdi {

namespace {

// A ternary raster operation on 32-bit words: bit i of the code (P << 2 |
// S << 1 | D) gives the result for that combination of bits.
uint32_t ApplyRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  // Each set bit of the code adds the positions where P, S and D match its index. SRCCOPY's 0xCC
  // sets bits 2, 3, 6 and 7, the indexes with the S bit on, so the result is s.
  uint32_t result = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1 << i)))
      continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return result;
}

pixman_color_t PixmanColor(uint32_t pixel) {
  auto widen = [](uint32_t byte) {
    // Multiplying by 0x101 repeats the byte, so 0xFF becomes the full 0xFFFF and 0x80 becomes
    // 0x8080.
    return static_cast<uint16_t>((byte & 0xFF) * 0x101);
  };
  return pixman_color_t{widen(pixel >> 16), widen(pixel >> 8), widen(pixel),
                        widen(pixel >> 24)};
}

}  // namespace

bool RopUsesSource(DWORD rop) {
  uint8_t code = (rop >> 16) & 0xFF;
  // Compares the results for S = 0 with those for S = 1, two bits higher. PATCOPY's 0xF0 gives
  // 0x3C ^ 0xF0 = 0xCC, and 0xCC & 0x33 is 0: no source needed.
  return (((code >> 2) ^ code) & 0x33) != 0;
}

bool RopUsesPattern(DWORD rop) {
  uint8_t code = (rop >> 16) & 0xFF;
  // The same test for P, whose two halves lie four bits apart: 0xF0 differs between them, 0xCC
  // does not.
  return (((code >> 4) ^ code) & 0x0F) != 0;
}

// The rect is cut in place even when the answer is false, and may then be inside out: 5 to 9 in a
// bitmap 4 wide becomes 5 to 4.
bool ClipToBitmap(const Bitmap& bitmap, RECT* rect) {
  rect->left = std::max(rect->left, 0);
  rect->top = std::max(rect->top, 0);
  rect->right = std::min(rect->right, bitmap.width());
  rect->bottom = std::min(rect->bottom, bitmap.height());
  return rect->left < rect->right && rect->top < rect->bottom;
}

void FillBox(Bitmap* bitmap, RECT rect, uint32_t pixel) {
  if (!ClipToBitmap(*bitmap, &rect))
    return;
  if (bitmap->image()) {
    // PIXMAN_OP_SRC replaces what is there, alpha included, instead of blending over it.
    pixman_color_t color = PixmanColor(pixel);
    pixman_box32_t box = {rect.left, rect.top, rect.right, rect.bottom};
    pixman_image_fill_boxes(PIXMAN_OP_SRC, bitmap->image(), &color, 1, &box);
    return;
  }
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x)
      bitmap->WritePixel(x, y, pixel, pixel);
  }
}

void FillRects(Bitmap* bitmap, const std::vector<RECT>& rects, uint32_t pixel) {
  for (const RECT& rect : rects)
    FillBox(bitmap, rect, pixel);
}

void DrawLine(Bitmap* bitmap,
              int x0,
              int y0,
              int x1,
              int y1,
              int width,
              uint32_t pixel) {
  int dx = abs(x1 - x0), dy = -abs(y1 - y0);
  int step_x = x0 < x1 ? 1 : -1, step_y = y0 < y1 ? 1 : -1;
  // Bresenham's method: error tracks how far the pixel is from the true line. From (0, 0) to (3,
  // 1) it starts at 3 - 1 = 2 and draws (0, 0), (1, 0) and (2, 1).
  int error = dx + dy;
  // An even width puts the extra pixel right and below: width 2 has 0 before and 1 after, width 3
  // has 1 on each side.
  int before = (width - 1) / 2;
  while (x0 != x1 || y0 != y1) {
    FillBox(bitmap,
            RECT{x0 - before, y0 - before, x0 - before + width,
                 y0 - before + width},
            pixel);
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
}

void RasterBlit(Bitmap* dest,
                int dx,
                int dy,
                int w,
                int h,
                const BlitSource& source,
                int sx,
                int sy,
                DWORD rop,
                uint32_t pattern,
                uint32_t mono_one_color) {
  Bitmap* src = source.bitmap;
  // A copy between like formats (or 32 to 24 bits, which drops the alpha
  // byte) is pixman's.
  if (rop == SRCCOPY && src && src->image() && dest->image() &&
      !(src->bits_per_pixel() == 24 && dest->bits_per_pixel() == 32)) {
    pixman_image_composite32(PIXMAN_OP_SRC, src->image(), nullptr,
                             dest->image(), sx, sy, 0, 0, dx, dy, w, h);
    return;
  }
  // The third byte of the operation is its truth table: SRCCOPY, 0x00CC0020, gives 0xCC.
  uint8_t code = (rop >> 16) & 0xFF;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Without a source bitmap S reads as 0, which does not matter for operations that ignore it.
      uint32_t s = src ? src->ReadPixel(sx + x, sy + y, source.mono_zero,
                                        source.mono_one)
                       : 0;
      uint32_t d = dest->ReadPixel(dx + x, dy + y, 0, mono_one_color);
      dest->WritePixel(dx + x, dy + y, ApplyRop3(code, pattern, s, d),
                       mono_one_color);
    }
  }
}

}  // namespace gdi
}  // namespace platform
