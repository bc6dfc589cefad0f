// Lyric text pictures: margins, colours through the coverage, gradients and
// the word widths the sung width is measured in.

#include "AppUI/Form/lyric_text_renderer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace velk_ui {
namespace {

TEST(LyricTextRendererTest, FillsTheCoverageWithTheColour) {
  const auto face = Typeface::Default();
  const RenderedText text =
      RenderPlainLyricText(*face, 24, {0xFFFF0000}, L"Lyric", 7);
  ASSERT_FALSE(text.bitmap.empty());
  ASSERT_EQ(5u, text.advances.size());
  float advance = 0;
  for (float a : text.advances)
    advance += a;
  EXPECT_NEAR(text.bitmap.width(), advance, 1.0);
  uint32_t strongest = 0;
  for (int y = 0; y < text.bitmap.height(); ++y) {
    for (int x = 0; x < text.bitmap.width(); ++x) {
      const uint32_t pixel = text.bitmap.At(x, y);
      const bool in_margin = y < 7 || y >= text.bitmap.height() - 7;
      if (in_margin) {
        ASSERT_EQ(0u, pixel) << x << "," << y;
      }
      // Premultiplied red: never any green or blue, red never above alpha.
      ASSERT_EQ(0u, pixel & 0xFFFF) << x << "," << y;
      ASSERT_EQ(pixel >> 24, (pixel >> 16) & 0xFF) << x << "," << y;
      strongest = std::max(strongest, pixel >> 24);
    }
  }
  // Stems are close to full coverage.
  EXPECT_GE(strongest, 200u);
  EXPECT_TRUE(
      RenderPlainLyricText(*face, 24, {0xFFFF0000}, L"", 7).bitmap.empty());
}

TEST(LyricTextRendererTest, GlowFramesTheTextInBlack) {
  const auto face = Typeface::Default();
  const RenderedText plain =
      RenderPlainLyricText(*face, 24, {0xFFFF0000}, L"Lyric", 0);
  const float gain = 0.15f;
  for (const float* g : {static_cast<const float*>(nullptr), &gain}) {
    const RenderedText glow =
        RenderGlowLyricText(*face, 24, {0xFFFF0000}, L"Lyric", g);
    ASSERT_EQ(plain.bitmap.width() + 4, glow.bitmap.width());
    ASSERT_EQ(plain.bitmap.height() + 4, glow.bitmap.height());
    // The text is 2 pixels in, and the first advance counts them.
    EXPECT_FLOAT_EQ(plain.advances[0] + 2, glow.advances[0]);
    EXPECT_FLOAT_EQ(plain.advances[4], glow.advances[4]);
    int red = 0, black = 0;
    for (int y = 0; y < glow.bitmap.height(); ++y) {
      for (int x = 0; x < glow.bitmap.width(); ++x) {
        const uint32_t p = glow.bitmap.At(x, y);
        if ((p >> 24) == 0)
          continue;
        ASSERT_LE((p >> 16) & 0xFF, p >> 24) << x << "," << y;
        ASSERT_EQ(0u, p & 0xFFFF) << x << "," << y;
        if (((p >> 16) & 0xFF) > 128)
          ++red;
        else if (((p >> 16) & 0xFF) == 0)
          ++black;
      }
    }
    // Solid text inside, a dark frame around it.
    EXPECT_GT(red, 50);
    EXPECT_GT(black, 50);
  }
  EXPECT_TRUE(RenderGlowLyricText(*face, 24, {0xFFFF0000}, L"", nullptr)
                  .bitmap.empty());
}

TEST(LyricTextRendererTest, Gradients) {
  const std::vector<uint32_t> two = {0xFFFF0000, 0xFF0000FF};
  EXPECT_EQ(0xFFFF0000u, GradientColor({0xFFFF0000}, 9, 10));
  EXPECT_EQ(0xFFFFFFFFu, GradientColor({}, 0, 10));
  EXPECT_EQ(0xFFF2000Du, GradientColor(two, 0, 10));
  EXPECT_EQ(0xFF0D00F2u, GradientColor(two, 9, 10));
  EXPECT_EQ(0xFF0000FFu,
            GradientColor({0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, 100, 100));
  EXPECT_EQ(two[0], GradientColor(two, 5, 0));
}

TEST(LyricTextRendererTest, UnitWidthsFollowTheCharacters) {
  qirvo::LyricLine line;
  for (const wchar_t* word : {L"ab", L"", L"cde"}) {
    auto unit = std::make_shared<qirvo::LyricUnit>();
    unit->text = word;
    line.units.push_back(unit);
  }
  // An italic face's trailing advance belongs to no word.
  EXPECT_EQ((std::vector<float>{3, 0, 12}),
            UnitWidths(line, {1, 2, 3, 4, 5, 6}));
  // Too few advances: the missing characters count 0.
  EXPECT_EQ((std::vector<float>{3, 0, 3}), UnitWidths(line, {1, 2, 3}));
}

}  // namespace
}  // namespace velk_ui
