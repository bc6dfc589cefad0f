#include "ui_framework/core/drawing/text_drawing.h"

#include <stdlib.h>

#include "gtest/gtest.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/drawing/typeface.h"

namespace velk_ui {
namespace {

// Every test here takes the GDI path, as the skin manager sets it on this
// system; the FreeType path has tests of its own.
class TextDrawingTest : public testing::Test {
 protected:
  TextDrawingTest() { SetUseFreeTypeText(false); }
  ~TextDrawingTest() override {
    SetUseFreeTypeText(true);
    ReleaseTextResources();
  }
};

LOGFONTW Font(int height) {
  LOGFONTW font = {};
  font.lfHeight = -height;
  font.lfWeight = FW_NORMAL;
  wcscpy(font.lfFaceName, L"宋体");
  return font;
}

struct Ink {
  int count = 0;
  RECT box = {1 << 20, 1 << 20, -1, -1};
};

// Pixels that differ from |background|.
Ink FindInk(const Bitmap& bitmap, uint32_t background) {
  Ink ink;
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      if (bitmap.At(x, y) == background)
        continue;
      ++ink.count;
      ink.box.left = std::min<LONG>(ink.box.left, x);
      ink.box.top = std::min<LONG>(ink.box.top, y);
      ink.box.right = std::max<LONG>(ink.box.right, x + 1);
      ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
    }
  }
  return ink;
}

TEST_F(TextDrawingTest, DrawsInTheColourOverOpaqueCanvas) {
  DIBCanvas canvas(80, 30);
  canvas.Clear(0xFFFFFFFF);
  RECT rect = {10, 5, 70, 25};
  RenderGdiText(nullptr, Font(16), &canvas, rect, L"Hi 中", 0, 0xFFFF0000);
  canvas.Flush();
  Ink ink = FindInk(canvas.device(), 0xFFFFFFFF);
  EXPECT_GT(ink.count, 20);
  EXPECT_GE(ink.box.left, 10);
  EXPECT_GE(ink.box.top, 5);
  EXPECT_LE(ink.box.bottom, 25);
  // Fully covered pixels are the colour; everything stays opaque.
  bool solid = false;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) {
      uint32_t pixel = canvas.device().At(x, y);
      EXPECT_EQ(0xFFu, pixel >> 24);
      solid = solid || pixel == 0xFFFF0000u;
    }
  }
  EXPECT_TRUE(solid);
}

// Text over transparent pixels leaves the pixels between glyphs
// transparent (a translucent window shows no box behind its text).
TEST_F(TextDrawingTest, LeavesTransparentPixelsBetweenGlyphs) {
  DIBCanvas canvas(80, 30);
  RECT rect = {0, 0, 80, 30};
  RECT box;
  RenderGdiText(&box, Font(16), &canvas, rect, L"Hi", 0, 0xFF0000FF);
  RenderGdiText(nullptr, Font(16), &canvas, rect, L"Hi", 0, 0xFF0000FF);
  canvas.Flush();
  Ink ink = FindInk(canvas.device(), 0);
  ASSERT_GT(ink.count, 10);
  int box_pixels = (box.right - box.left) * (box.bottom - box.top);
  EXPECT_LT(ink.count, box_pixels / 2);
  // Ink is premultiplied blue: alpha bounds the colour.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) {
      uint32_t pixel = canvas.device().At(x, y);
      EXPECT_LE(pixel & 0xFF, pixel >> 24);
      EXPECT_EQ(0u, pixel & 0xFFFF00);
    }
  }
}

// Over opaque pixels GDI draws straight into the canvas's DIB; the result
// is the coverage path's within rounding (GDI mixes ink and background in
// one step) and stays opaque. Text reaching past the clip is left to the
// coverage path, which keeps to the clip.
TEST_F(TextDrawingTest, TextInPlaceOverOpaquePixels) {
  DIBCanvas canvases[2] = {DIBCanvas(120, 30), DIBCanvas(120, 30)};
  RECT rect = {4, 4, 116, 26};
  for (int in_place = 0; in_place < 2; ++in_place) {
    Canvas::SetDirectDrawingForTesting(in_place == 1);
    canvases[in_place].Clear(0xFF30A050);
    RenderGdiText(nullptr, Font(16), &canvases[in_place], rect,
                  L"Qirvo 播放列表", DT_CENTER | DT_VCENTER, 0xFFF0E0D0);
    canvases[in_place].Flush();
  }
  Canvas::SetDirectDrawingForTesting(true);
  int inked = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      const uint32_t coverage = canvases[0].device().At(x, y);
      const uint32_t direct = canvases[1].device().At(x, y);
      ASSERT_EQ(0xFFu, direct >> 24) << x << "," << y;
      inked += direct != 0xFF30A050u;
      for (int shift = 0; shift < 24; shift += 8) {
        ASSERT_LE(abs(static_cast<int>((coverage >> shift) & 0xFF) -
                      static_cast<int>((direct >> shift) & 0xFF)),
                  1)
            << x << "," << y;
      }
    }
  }
  EXPECT_GT(inked, 50);

  DIBCanvas clipped(120, 30);
  clipped.Clear(0xFFFFFFFF);
  clipped.ClipRect(RECT{0, 0, 40, 30});
  RenderGdiText(nullptr, Font(16), &clipped, rect, L"Qirvo 播放列表", 0,
                0xFF000000);
  clipped.Flush();
  Ink ink = FindInk(clipped.device(), 0xFFFFFFFF);
  EXPECT_GT(ink.count, 10);
  EXPECT_LE(ink.box.right, 40);
}

TEST_F(TextDrawingTest, AlignsTheMeasuredBox) {
  RECT rect = {10, 10, 210, 50};
  RECT left, center, right, bottom;
  RenderGdiText(&left, Font(16), nullptr, rect, L"Qirvo", 0, 0);
  RenderGdiText(&center, Font(16), nullptr, rect, L"Qirvo",
                DT_CENTER | DT_VCENTER, 0);
  RenderGdiText(&right, Font(16), nullptr, rect, L"Qirvo", DT_RIGHT, 0);
  RenderGdiText(&bottom, Font(16), nullptr, rect, L"Qirvo", DT_BOTTOM, 0);
  int width = left.right - left.left;
  int height = left.bottom - left.top;
  EXPECT_GT(width, 20);
  EXPECT_EQ(10, left.left);
  EXPECT_EQ(10, left.top);
  EXPECT_EQ(10 + (200 - width) / 2, center.left);
  EXPECT_EQ(10 + (40 - height) / 2, center.top);
  EXPECT_EQ(210, right.right);
  EXPECT_EQ(50, bottom.bottom);

  // Wider than the rectangle: clamped, so right alignment starts at left.
  RECT narrow = {5, 0, 25, 20};
  RECT clamped;
  RenderGdiText(&clamped, Font(16), nullptr, narrow, L"A long label", DT_RIGHT,
                0);
  EXPECT_EQ(5, clamped.left);
  EXPECT_EQ(25, clamped.right);

  // Nothing for empty text or an inverted rectangle.
  RECT untouched = {1, 2, 3, 4};
  RenderGdiText(&untouched, Font(16), nullptr, rect, L"", 0, 0);
  RECT inverted = {20, 0, 10, 10};
  RenderGdiText(&untouched, Font(16), nullptr, inverted, L"x", 0, 0);
  EXPECT_EQ(1, untouched.left);
  EXPECT_EQ(4, untouched.bottom);
}

TEST_F(TextDrawingTest, MultiLineTextShowsItsTopMiddleOrEnd) {
  const std::wstring text = L"AAAA\r\nBBBB\r\nCCCC\r\n";
  const std::vector<int> ends = {6, 12, 18};
  SIZE line = MeasureText(nullptr, 16, L"A");
  ASSERT_GT(line.cy, 0);

  // Fits: starts at the top even with DT_VCENTER.
  DIBCanvas tall(60, line.cy * 6);
  tall.Clear(0xFFFFFFFF);
  RECT all = {0, 0, 60, line.cy * 6};
  RenderGdiTextEx(all, Font(16), &tall, text, ends, 0, DT_VCENTER, 0xFF000000);
  tall.Flush();
  Ink ink = FindInk(tall.device(), 0xFFFFFFFF);
  EXPECT_LT(ink.box.top, line.cy);
  EXPECT_LE(ink.box.bottom, 3 * line.cy);

  // Taller than the rectangle: DT_BOTTOM shows the last line at the bottom.
  DIBCanvas short_canvas(60, line.cy);
  short_canvas.Clear(0xFFFFFFFF);
  RECT one_line = {0, 0, 60, line.cy};
  RenderGdiTextEx(one_line, Font(16), &short_canvas, text, ends, 1, DT_BOTTOM,
                  0xFF000000);
  short_canvas.Flush();
  Ink last = FindInk(short_canvas.device(), 0xFFFFFFFF);
  EXPECT_GT(last.count, 0);
  // The same line drawn alone, shifted by the taller layout's offset.
  DIBCanvas reference(60, line.cy);
  reference.Clear(0xFFFFFFFF);
  RenderGdiTextEx(one_line, Font(16), &reference, L"CCCC", {4}, 1, 0,
                  0xFF000000);
  reference.Flush();
  Ink alone = FindInk(reference.device(), 0xFFFFFFFF);
  EXPECT_EQ(alone.box.left, last.box.left);
  EXPECT_GE(last.box.top, alone.box.top - 3);
}

TEST_F(TextDrawingTest, MeasuresAndConvertsSizes) {
  EXPECT_EQ(0, PointsToLogicalHeight(0));
  EXPECT_EQ(-12, PointsToLogicalHeight(-12));
  EXPECT_EQ(-12, PointsToLogicalHeight(9));  // 96 dpi

  EXPECT_EQ(0, MeasureText(nullptr, 12, L"").cx);
  std::shared_ptr<Typeface> face =
      Typeface::CreateFromName("宋体", Typeface::kNormal);
  SIZE size = MeasureText(face.get(), 12, L"Qirvo");
  EXPECT_GT(size.cx, 10);
  EXPECT_GE(size.cy, 12);
  EXPECT_EQ(size.cx, MeasureTextByFace(L"Qirvo", L"宋体", 12));
  EXPECT_LT(MeasureText(face.get(), 12, L"Q").cx, size.cx);
  EXPECT_EQ("\xE5\xAE\x8B\xE4\xBD\x93", WideToNarrow(L"宋体"));
}

TEST_F(TextDrawingTest, EffectTextMasks) {
  std::shared_ptr<Typeface> plain =
      Typeface::CreateFromName("宋体", Typeface::kNormal);
  std::shared_ptr<Typeface> italic =
      Typeface::CreateFromName("宋体", Typeface::kItalic);
  SIZE size;
  std::vector<uint8_t> mask;
  std::vector<float> advances;
  RenderEffectText(&size, *plain, &mask, L"Ab", 20, &advances);
  ASSERT_GT(size.cx, 5);
  ASSERT_GT(size.cy, 10);
  EXPECT_EQ(static_cast<size_t>(size.cx * size.cy), mask.size());
  ASSERT_EQ(2u, advances.size());
  EXPECT_NEAR(size.cx, advances[0] + advances[1], 1.0);
  int lit = 0;
  for (uint8_t coverage : mask)
    lit += coverage > 0;
  EXPECT_GT(lit, 10);

  SIZE slanted;
  RenderEffectText(&slanted, *italic, &mask, L"Ab", 20, &advances);
  EXPECT_EQ(3u, advances.size());  // one trailing space for the slant
  EXPECT_GT(slanted.cx, size.cx);

  // Below one pixel after reduction: no mask.
  RenderEffectText(&size, *plain, &mask, L"", 20, nullptr);
  EXPECT_TRUE(mask.empty());
}

}  // namespace
}  // namespace velk_ui
