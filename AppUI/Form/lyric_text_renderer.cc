#include "AppUI/Form/lyric_text_renderer.h"

#include <math.h>

#include <algorithm>

#include "ui_framework/core/drawing/text_drawing.h"

namespace velk_ui {

namespace {

uint32_t Channel(uint32_t color, int shift) {
  return (color >> shift) & 0xFF;
}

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
  const uint32_t a = Channel(color, 24) * coverage / 255;
  const uint32_t r = Channel(color, 16) * a / 255;
  const uint32_t g = Channel(color, 8) * a / 255;
  const uint32_t b = Channel(color, 0) * a / 255;
  return a << 24 | r << 16 | g << 8 | b;
}

}  // namespace

uint32_t GradientColor(const std::vector<uint32_t>& colors, int y, int height) {
  if (colors.empty())
    return 0xFFFFFFFF;
  if (colors.size() == 1 || height <= 0)
    return colors[0];
  const float position =
      std::clamp((y + 0.5f) / height, 0.0f, 1.0f) * (colors.size() - 1);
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
  out.bitmap.Erase(0);
  for (int y = 0; y < mask_size.cy; ++y) {
    const uint32_t color = GradientColor(colors, y, mask_size.cy);
    uint32_t* row = out.bitmap.Row(y + margin);
    const uint8_t* coverage = &mask[static_cast<size_t>(y) * mask_size.cx];
    for (int x = 0; x < mask_size.cx; ++x)
      row[x] = Premultiply(color, coverage[x]);
  }
  return out;
}

std::vector<float> UnitWidths(const qirvo::LyricLine& line,
                              const std::vector<float>& advances) {
  std::vector<float> widths;
  size_t next = 0;
  for (const auto& unit : line.units) {
    float width = 0;
    const size_t length = unit ? unit->text.size() : 0;
    for (size_t k = 0; k < length; ++k, ++next) {
      if (next < advances.size())
        width += advances[next];
    }
    widths.push_back(width);
  }
  return widths;
}

}  // namespace velk_ui
