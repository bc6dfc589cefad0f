/*
 * Blends a run of text into a bitmap, one coverage mask per glyph. A run that needs shaping goes
 * through clusters in visual order, any other run character by character, and both paths end in
 * the same mask loop. Both also yield the pen position after the run, which sets how far underline
 * and strike-out reach, so those come last. The clip box is cut to the bitmap before anything is
 * drawn, and the later loops rely on it.
 */
#include "platform/gdi/text_painter.h"

#include <string.h>

#include <algorithm>

#include "platform/gdi/complex_text.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/shaped_line.h"

namespace platform {
namespace gdi {

namespace {

// Adding 127 before the division rounds to nearest: ink 100 over 0 at coverage 127 gives 12827 /
// 255 = 50, where truncation would give 49. Coverage 255 yields the ink exactly.
inline uint8_t Mix(uint32_t ink, uint32_t under, uint32_t coverage) {
  return static_cast<uint8_t>(
      (ink * coverage + under * (255 - coverage) + 127) / 255);
}

// The caller must keep (x, y) inside the bitmap, since the 32 and 24-bit cases index the row
// unchecked.
void PutCoverage(Bitmap* bitmap, int x, int y, uint8_t coverage, uint32_t ink) {
  uint8_t* row = bitmap->Row(y);
  uint32_t r = (ink >> 16) & 0xFF, g = (ink >> 8) & 0xFF, b = ink & 0xFF;
  switch (bitmap->bits_per_pixel()) {
    case 32: {
      uint32_t under;
      memcpy(&under, row + x * 4, 4);
      uint32_t mixed =
          (static_cast<uint32_t>(Mix(r, (under >> 16) & 0xFF, coverage))
           << 16) |
          (Mix(g, (under >> 8) & 0xFF, coverage) << 8) |
          Mix(b, under & 0xFF, coverage);
      memcpy(row + x * 4, &mixed, 4);  // alpha byte 0
      break;
    }
    case 24:
      row[x * 3] = Mix(b, row[x * 3], coverage);
      row[x * 3 + 1] = Mix(g, row[x * 3 + 1], coverage);
      row[x * 3 + 2] = Mix(r, row[x * 3 + 2], coverage);
      break;
    default:
      // No blending at other depths: coverage 128 or more writes solid ink, 127 or less leaves the
      // pixel alone.
      if (coverage >= 128)
        bitmap->WritePixel(x, y, ink, ink);
      break;
  }
}

// Mixes one glyph's coverage in with its mask's top left at (left, top).
void PaintGlyph(Bitmap* bitmap,
                const RECT& box,
                const GlyphMask& glyph,
                int left,
                int top,
                uint32_t ink) {
  for (int gy = 0; gy < glyph.height; ++gy) {
    int y = top + gy;
    if (y < box.top || y >= box.bottom)
      continue;
    const uint8_t* coverage = glyph.coverage.data() + gy * glyph.width;
    // Mask columns that land in the box. With left 7, width 8 and a box from 10 to 12, columns 3
    // and 4 are drawn; a glyph wholly outside gives an empty range.
    int from = std::max(0, box.left - left);
    int to = std::min(glyph.width, box.right - left);
    for (int gx = from; gx < to; ++gx) {
      // Zero coverage must be skipped, as mixing it would still clear the alpha byte of a 32-bit
      // pixel.
      if (coverage[gx])
        PutCoverage(bitmap, left + gx, y, coverage[gx], ink);
    }
  }
}

// Draws shaped text in visual order; |advances| (logical order) replace
// the clusters' widths. Returns the pen after the text.
int PaintShaped(Bitmap* bitmap,
                const RECT& box,
                TextFaces* faces,
                const wchar_t* text,
                size_t length,
                int x,
                int baseline,
                uint32_t ink,
                const INT* advances) {
  ShapedLine line(faces, text, length);
  int pen = x;
  for (const ShapedLine::Cluster& cluster : line.clusters()) {
    for (size_t g = cluster.glyph_begin; g < cluster.glyph_end; ++g) {
      const ShapedLine::PlacedGlyph& placed = line.glyphs()[g];
      PaintGlyph(bitmap, box, *placed.mask, pen + placed.x + placed.mask->left,
                 baseline + placed.y - placed.mask->top, ink);
    }
    int width = cluster.width;
    if (advances) {
      width = 0;
      // Advances are indexed by character, so a cluster moves the pen by the sum over its
      // characters: 7 and 0 move it 7.
      for (size_t i = cluster.first; i < cluster.first + cluster.count; ++i)
        width += advances[i];
    }
    pen += width;
  }
  return pen;
}

}  // namespace

void PaintText(Bitmap* bitmap,
               TextFaces* faces,
               const wchar_t* text,
               size_t length,
               int x,
               int top,
               COLORREF color,
               const RECT& clip,
               const INT* advances) {
  RECT box = clip;
  if (!ClipToBitmap(*bitmap, &box))
    return;
  uint32_t ink = PixelOfColor(color);
  int baseline = top + faces->ascent();
  int pen = x;
  if (NeedsShaping(text, length)) {
    pen = PaintShaped(bitmap, box, faces, text, length, x, baseline, ink,
                      advances);
  } else {
    for (size_t i = 0; i < length; ++i) {
      const GlyphMask& glyph = faces->Glyph(text[i]);
      PaintGlyph(bitmap, box, glyph, pen + glyph.left, baseline - glyph.top,
                 ink);
      pen += advances ? advances[i] : glyph.advance;
    }
  }
  // Underline and strike-out span the run.
  int thickness = std::max(1, faces->em() / 14);
  // Clipped here because PutCoverage does not clip; a rule outside the box leaves the loops empty.
  auto rule = [&](int y) {
    RECT line = {x, y, pen, y + thickness};
    RECT clipped = {std::max(line.left, box.left), std::max(line.top, box.top),
                    std::min(line.right, box.right),
                    std::min(line.bottom, box.bottom)};
    for (int ry = clipped.top; ry < clipped.bottom; ++ry) {
      for (int rx = clipped.left; rx < clipped.right; ++rx)
        PutCoverage(bitmap, rx, ry, 255, ink);
    }
  };
  if (faces->underline())
    rule(baseline + std::max(1, faces->descent() / 3));
  if (faces->strike_out())
    rule(baseline - faces->ascent() / 3);
}

}  // namespace gdi
}  // namespace platform
