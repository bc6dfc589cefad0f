// Bitmap and mask routines the framework and the program share: fitting
// pictures to a size, GDI bitmaps to and from the framework's bitmaps,
// transparency to window regions, the average colour of a picture, and the
// masks of the glow and shadow text effect.
//
// Masks are width x height coverage bytes, row after row without gaps.

#ifndef UI_FRAMEWORK_CORE_DRAWING_BITMAP_UTIL_H_
#define UI_FRAMEWORK_CORE_DRAWING_BITMAP_UTIL_H_

#include <stdint.h>

#include <vector>

#include "platform/gdi.h"
#include "ui_framework/core/drawing/bitmap.h"

typedef struct _cairo_region cairo_region_t;

namespace velk_ui {

// |source| fitted to |width| x |height|: cropped to the target's aspect
// ratio (centred across, from the top down), halved while at least twice
// the target, then scaled down once. A source smaller than the target is
// never enlarged: |out| is then a copy at the source's own size.
void ScaleBitmap(Bitmap* out, const Bitmap& source, int width, int height);
// The crop step of ScaleBitmap; shares the source's pixels.
Bitmap CropToAspect(const Bitmap& source, int width, int height);
// Half the size, each pixel the rounded-down mean of a 2 x 2 block (an odd
// last column or row pairs with itself). Sources below 2 pixels on a side
// come back as they are.
Bitmap HalveBitmap(const Bitmap& source);

// A new DIB section with |bitmap| drawn onto its zeroed pixels; the caller
// owns it.
HBITMAP CreateDibFromBitmap(const Bitmap& bitmap);
// A new 16 x 16 DIB section; |out| draws into its pixels.
HBITMAP CreateSmallIconBitmap(Bitmap* out);

// The opaque mean colour (premultiplied pixels, so transparent ones count
// as black).
uint32_t AverageColor(const Bitmap& bitmap);

// Adds the fully transparent pixels of |bitmap| inside |rect| to |region|,
// one rectangle per run of a row.
void RegionFromBitmapAlpha(cairo_region_t* region,
                           const Bitmap& bitmap,
                           const RECT& rect);
// A GDI region of |region|, moved by (-dx, -dy) unless it is a single
// rectangle; the caller owns it.
HRGN RegionToHrgn(const cairo_region_t* region, int dx, int dy);

// Every alpha byte of a 32-bit DIB section becomes 255 - alpha.
void InvertAlpha(HBITMAP bitmap);
// Weights |target| (a 32-bit DIB section of |size|) by |mask|: for a target
// whose alpha is 0 (as GDI leaves it) the result is its colours times the
// mask, with the mask as alpha.
void ApplyShadowMask(SIZE size, HBITMAP target, const uint8_t* mask);
// A new DIB of |size| tiled with |tile|, then weighted by |mask|.
HBITMAP CreateDibFromPixels(HBITMAP tile, SIZE size, const uint8_t* mask);
// A new DIB: |base| with |overlay| composed over it at (x, y); where they
// meet the alpha is the union of both coverages.
HBITMAP AlphaBlendBitmaps(int y, HBITMAP overlay, HBITMAP base, int x);

// Inner pixels become the strength of the edge through them; the border
// keeps its values.
void SmoothMask(std::vector<uint8_t>* mask, SIZE size);
// The mask blurred and grown by 2 pixels on every side (|size| grows by
// 4 x 4). Without a factor the blur keeps the mask's level; with one the
// sum is scaled by it and pinned at 255.
void BlurMask(std::vector<uint8_t>* mask, SIZE* size, const float* factor);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_BITMAP_UTIL_H_
