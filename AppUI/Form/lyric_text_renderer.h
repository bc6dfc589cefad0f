// Lyric text as pictures: a line's coverage mask filled with its colours
// (one colour, or a vertical gradient through several), and the widths of
// its words taken from the character advances.

#ifndef APPUI_FORM_LYRIC_TEXT_RENDERER_H_
#define APPUI_FORM_LYRIC_TEXT_RENDERER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "core/lyric/lyric_line.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/typeface.h"

namespace velk_ui {

struct RenderedText {
  Bitmap bitmap;  // empty for an empty text or a size below one pixel
  std::vector<float> advances;
};

// |margin| transparent rows go above and below the text.
RenderedText RenderPlainLyricText(const Typeface& typeface,
                                  float size,
                                  const std::vector<uint32_t>& colors,
                                  const std::wstring& text,
                                  int margin);

// The colour of row |y| of |height| rows: the colours spread evenly from the
// top to the bottom. No colours give opaque white.
uint32_t GradientColor(const std::vector<uint32_t>& colors, int y, int height);

// The karaoke look: the text over a black outline of its glyph edges, over
// a black glow blurred from its coverage (scaled by |gain| when given, else
// kept at its level). The picture is 4 pixels wider and taller than the
// text's mask, the text 2 pixels in; the first advance counts those 2.
RenderedText RenderGlowLyricText(const Typeface& typeface,
                                 float size,
                                 const std::vector<uint32_t>& colors,
                                 const std::wstring& text,
                                 const float* gain);

// The line's units' texts joined, units that are missing skipped.
std::wstring JoinedText(const qirvo::LyricLine& line);

// Each unit's width: the advances of as many characters as its text has,
// taken in order; characters beyond the advances count 0.
std::vector<float> UnitWidths(const qirvo::LyricLine& line,
                              const std::vector<float>& advances);

}  // namespace velk_ui

#endif  // APPUI_FORM_LYRIC_TEXT_RENDERER_H_
