// Pixel operations on bitmaps in device coordinates, clipped to the bitmap:
// fills, lines, and blits with any raster operation. Fills and the copy of
// like formats go through pixman; raster operations other than a plain copy
// combine bits, which pixman does not offer, word by word.

#ifndef PLATFORM_GDI_RASTER_H_
#define PLATFORM_GDI_RASTER_H_

#include <stdint.h>

#include <vector>

#include "platform/gdi/bitmap.h"

namespace platform {
namespace gdi {

// Clips |rect| to the bitmap; false when nothing is left.
bool ClipToBitmap(const Bitmap& bitmap, RECT* rect);

// Writes |pixel| (a 32-bit word; the colour for other depths) in the rect.
void FillBox(Bitmap* bitmap, RECT rect, uint32_t pixel);
void FillRects(Bitmap* bitmap, const std::vector<RECT>& rects, uint32_t pixel);

// A line from (x0, y0) to (x1, y1), the end point not drawn, |width|
// pixels wide.
void DrawLine(Bitmap* bitmap,
              int x0,
              int y0,
              int x1,
              int y1,
              int width,
              uint32_t pixel);

// Source pixels as a blit reads them from a bitmap of any depth.
struct BlitSource {
  Bitmap* bitmap = nullptr;
  uint32_t mono_zero = 0;  // what a 0 bit of a 1-bit source reads as
  uint32_t mono_one = 0;   // and a 1 bit
};

// Copies or combines a w x h block (already clipped to both bitmaps) with
// raster operation |rop|; |pattern| is the brush's pixel, |mono_one_color|
// the colour a 1-bit destination stores as 1.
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
                uint32_t mono_one_color);

// Whether raster operation |rop| reads the source / the pattern.
bool RopUsesSource(DWORD rop);
bool RopUsesPattern(DWORD rop);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_RASTER_H_
