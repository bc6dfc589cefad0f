/*
 * Draws lyric text into premultiplied 32-bit bitmaps and measures how wide each lyric unit comes
 * out. Both renderers ask RenderEffectText for a coverage mask and the character advances, then
 * colour the mask row by row through GradientColor. The plain one writes its pixels straight into
 * cleared rows; the glow one stacks three layers with Over. JoinedText and UnitWidths walk a
 * line's units in the same order, so advances rendered from the joined text can be dealt back to
 * the units.
 */
#include "AppUI/Form/lyric_text_renderer.h"

#include <math.h>

#include <algorithm>

#include "ui_framework/core/drawing/bitmap_util.h"
#include "ui_framework/core/drawing/edge_filter_mask.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace velk_ui {

namespace {

uint32_t Channel(uint32_t color, int shift) {
  return (color >> shift) & 0xFF;
}

// Each of the four channels is blended and rounded by itself. With f = 0.05 from 0xFFFF0000 to
// 0xFF0000FF, red is 242.25 and blue 12.75, giving 0xFFF2000D.
uint32_t Mix(uint32_t a, uint32_t b, float f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float v =
        Channel(a, shift) +
        (Channel(b, shift) - static_cast<float>(Channel(a, shift))) * f;
    out |= static_cast<uint32_t>(lroundf(v)) << shift;
  }
  return out;
}

// |color| (straight alpha) scaled by |coverage|, premultiplied.
uint32_t Premultiply(uint32_t color, uint8_t coverage) {
  // Alpha is scaled first and the colours are then scaled by that result, so no channel can exceed
  // alpha. 0xFFFF0000 at coverage 128 becomes 0x80800000.
  const uint32_t a = Channel(color, 24) * coverage / 255;
  const uint32_t r = Channel(color, 16) * a / 255;
  const uint32_t g = Channel(color, 8) * a / 255;
  const uint32_t b = Channel(color, 0) * a / 255;
  return a << 24 | r << 16 | g << 8 | b;
}

// Premultiplied |source| over |target|.
uint32_t Over(uint32_t source, uint32_t target) {
  // The target shows through by what the source's alpha leaves: 0x80000000 over 0xFFFF0000 keeps
  // 127 of 255 and gives 0xFF7F0000.
  const uint32_t keep = 255 - (source >> 24);
  if (keep == 0)
    return source;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v =
        Channel(source, shift) + Channel(target, shift) * keep / 255;
    out |= std::min<uint32_t>(v, 255) << shift;
  }
  return out;
}

// |mask| (|size|) as black of that coverage into |out| at (x, y), over what
// is there.
void BlackOver(Bitmap* out,
               const std::vector<uint8_t>& mask,
               SIZE size,
               int x,
               int y) {
  // Nothing is clipped here: the mask placed at (x, y) must lie wholly inside the bitmap.
  for (int row = 0; row < size.cy; ++row) {
    uint32_t* pixels = out->Row(row + y) + x;
    const uint8_t* coverage = &mask[static_cast<size_t>(row) * size.cx];
    for (int column = 0; column < size.cx; ++column) {
      // Coverage moved into the alpha byte with zero colour is already premultiplied black, so it
      // can go to Over as it is.
      if (coverage[column])
        pixels[column] = Over(uint32_t{coverage[column]} << 24, pixels[column]);
    }
  }
}

}  // namespace

uint32_t GradientColor(const std::vector<uint32_t>& colors, int y, int height) {
  if (colors.empty())
    return 0xFFFFFFFF;
  if (colors.size() == 1 || height <= 0)
    return colors[0];
  // Sampling at the middle of the row keeps the first and last rows slightly inside the end
  // colours.
  const float position =
      std::clamp((y + 0.5f) / height, 0.0f, 1.0f) * (colors.size() - 1);
  // The cap keeps index + 1 valid at the very end: three colours at y = 100 of 100 give position
  // 2, index 1 and a fraction of 1, which is the last colour.
  const size_t index =
      std::min(static_cast<size_t>(position), colors.size() - 2);
  return Mix(colors[index], colors[index + 1], position - index);
}

RenderedText RenderPlainLyricText(const Typeface& typeface,
                                  float size,
                                  const std::vector<uint32_t>& colors,
                                  const std::wstring& text,
                                  int margin) {
  RenderedText out;
  if (text.empty())
    return out;
  SIZE mask_size = {0, 0};
  std::vector<uint8_t> mask;
  RenderEffectText(&mask_size, typeface, &mask, text, size, &out.advances);
  if (mask.empty() || mask_size.cx <= 0 || mask_size.cy <= 0)
    return out;
  margin = std::max(margin, 0);
  if (!out.bitmap.Allocate(mask_size.cx, mask_size.cy + 2 * margin))
    return out;
  // Only the text rows are written below, so the margin rows stay transparent because of this
  // erase.
  out.bitmap.Erase(0);
  for (int y = 0; y < mask_size.cy; ++y) {
    // The gradient spans the mask's height without the margins, so a larger margin does not shift
    // the colours.
    const uint32_t color = GradientColor(colors, y, mask_size.cy);
    uint32_t* row = out.bitmap.Row(y + margin);
    const uint8_t* coverage = &mask[static_cast<size_t>(y) * mask_size.cx];
    for (int x = 0; x < mask_size.cx; ++x)
      row[x] = Premultiply(color, coverage[x]);
  }
  return out;
}

RenderedText RenderGlowLyricText(const Typeface& typeface,
                                 float size,
                                 const std::vector<uint32_t>& colors,
                                 const std::wstring& text,
                                 const float* gain) {
  RenderedText out;
  if (text.empty())
    return out;
  SIZE mask_size = {0, 0};
  std::vector<uint8_t> mask;
  RenderEffectText(&mask_size, typeface, &mask, text, size, &out.advances);
  if (mask.empty() || mask_size.cx <= 0 || mask_size.cy <= 0)
    return out;
  // Two extra pixels on each side make room for the glow around the text.
  if (!out.bitmap.Allocate(mask_size.cx + 4, mask_size.cy + 4))
    return out;
  out.bitmap.Erase(0);
  // Bottom to top: the glow, the outline, the coloured text.
  std::vector<uint8_t> glow = mask;
  SIZE glow_size = mask_size;
  // The size goes in by pointer and the glow is drawn from the corner with whatever comes back, so
  // it may exceed the mask by at most 4 pixels each way.
  BlurMask(&glow, &glow_size, gain);
  BlackOver(&out.bitmap, glow, glow_size, 0, 0);
  // The outline starts from the untouched mask, not the blurred copy, and is drawn at the same
  // offset as the text so that the two line up.
  std::vector<uint8_t> outline = mask;
  EdgeFilterMask(&outline, mask_size);
  BlackOver(&out.bitmap, outline, mask_size, 2, 2);
  for (int y = 0; y < mask_size.cy; ++y) {
    const uint32_t color = GradientColor(colors, y, mask_size.cy);
    uint32_t* row = out.bitmap.Row(y + 2) + 2;
    const uint8_t* coverage = &mask[static_cast<size_t>(y) * mask_size.cx];
    for (int x = 0; x < mask_size.cx; ++x) {
      if (coverage[x])
        row[x] = Over(Premultiply(color, coverage[x]), row[x]);
    }
  }
  // Shifting the first advance alone is enough: every running sum of advances then includes the 2
  // pixels.
  if (!out.advances.empty())
    out.advances[0] += 2;
  return out;
}

std::wstring JoinedText(const qirvo::LyricLine& line) {
  std::wstring text;
  for (const auto& unit : line.units) {
    if (unit)
      text += unit->text;
  }
  return text;
}

std::vector<float> UnitWidths(const qirvo::LyricLine& line,
                              const std::vector<float>& advances) {
  std::vector<float> widths;
  size_t next = 0;
  // A missing unit still gets a width of 0, so widths and units share their indexes.
  for (const auto& unit : line.units) {
    float width = 0;
    const size_t length = unit ? unit->text.size() : 0;
    // The position carries over from unit to unit and moves on even past the last advance.
    for (size_t k = 0; k < length; ++k, ++next) {
      if (next < advances.size())
        width += advances[next];
    }
    widths.push_back(width);
  }
  return widths;
}

}  // namespace velk_ui
