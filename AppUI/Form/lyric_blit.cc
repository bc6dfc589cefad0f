/*
 * Blends premultiplied 32-bit pixels with integer arithmetic alone. A frame plan is walked in
 * order: each entry's picture comes from the caller's callback, its column range is clipped and
 * scaled by the extra alpha, and the result goes over the target row by row, so later entries
 * cover earlier ones.
 */
#include "AppUI/Form/lyric_blit.h"

#include <stdint.h>

#include <algorithm>

namespace velk_ui {

namespace {

// Alpha is scaled along with the colours, which keeps a premultiplied pixel premultiplied:
// 0xFF00FF00 at 127 gives 0x7F007F00.
uint32_t Scale(uint32_t pixel, uint32_t alpha) {
  if (alpha >= 255)
    return pixel;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= (((pixel >> shift) & 0xFF) * alpha / 255) << shift;
  return out;
}

uint32_t Over(uint32_t source, uint32_t target) {
  const uint32_t keep = 255 - (source >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v =
        ((source >> shift) & 0xFF) + ((target >> shift) & 0xFF) * keep / 255;
    // The cap matters only when a source colour byte exceeds the source alpha; the sum would then
    // carry into the next channel.
    out |= std::min<uint32_t>(v, 255) << shift;
  }
  return out;
}

}  // namespace

void BlendColumns(Bitmap* target,
                  const Bitmap& source,
                  int src_x,
                  int width,
                  int dst_x,
                  int dst_y,
                  int alpha) {
  if (!target || target->empty() || source.empty() || alpha <= 0)
    return;
  // Clip the column range to the source, then to the target.
  int begin = std::max(src_x, 0);
  int end = std::min(src_x + width, source.width());
  // Target column x - src_x + dst_x must not be negative: with src_x 5 and dst_x -10, copying
  // starts at source column 15.
  begin = std::max(begin, src_x - dst_x);
  end = std::min(end, src_x - dst_x + target->width());
  const uint32_t a = static_cast<uint32_t>(std::min(alpha, 255));
  for (int y = 0; y < source.height(); ++y) {
    const int ty = dst_y + y;
    if (ty < 0 || ty >= target->height())
      continue;
    const uint32_t* from = source.Row(y);
    uint32_t* to = target->Row(ty);
    for (int x = begin; x < end; ++x) {
      // Text pictures are mostly empty or solid: those need no arithmetic.
      const uint32_t s = from[x];
      if (s == 0)
        continue;
      uint32_t& pixel = to[x - src_x + dst_x];
      pixel = (a == 255 && s >> 24 == 255) ? s : Over(Scale(s, a), pixel);
    }
  }
}

void DrawKaraokeBlits(
    Bitmap* target,
    const std::vector<KaraokeBlit>& blits,
    const std::function<const Bitmap*(const KaraokeBlit&)>& source,
    int alpha) {
  for (const KaraokeBlit& blit : blits) {
    const Bitmap* picture = source ? source(blit) : nullptr;
    if (!picture)
      continue;
    // Destinations are whole pixels, as the copies of the rendered lines.
    BlendColumns(target, *picture, static_cast<int>(blit.src_x),
                 static_cast<int>(blit.width), static_cast<int>(blit.dst_x),
                 static_cast<int>(blit.dst_y), alpha);
  }
}

}  // namespace velk_ui
