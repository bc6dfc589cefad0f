/*
 * Checks the bitmap and mask routines on small pictures whose results can be worked out by hand.
 * The cases compare sizes, single pixels and pixel addresses, the addresses telling shared memory
 * from copies. GDI handles are deleted by the test that made them, except sections given to
 * AdoptHBitmap, which go with their last bitmap. In the shadow test one target is changed step by
 * step, so its checks depend on their order.
 */
#include "ui_framework/core/drawing/bitmap_util.h"

#include <cairo.h>

#include "gtest/gtest.h"
#include "ui_framework/core/drawing/dib_canvas.h"

namespace velk_ui {
namespace {

Bitmap Filled(int width, int height, uint32_t color) {
  Bitmap bitmap;
  bitmap.Allocate(width, height);
  bitmap.Erase(color);
  return bitmap;
}

TEST(ScaleBitmapTest, CropsHalvesAndScalesDown) {
  struct Case {
    int width, height;  // source
    int out_width, out_height;
  } cases[] = {
      {1000, 500, 100, 100},  // centre 500 x 500, halved twice to 125
      {300, 600, 100, 100},   // top 300 x 300, halved once to 150
      {50, 50, 50, 50},       // never enlarged
      {200, 100, 100, 50},    // exactly half: halved, no scaling left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    Bitmap source = Filled(c.width, c.height, 0xFF00FF00);
    Bitmap out;
    // The target is 100 wide, with a height in the expected proportion. The third case thus asks
    // for 100 x 100 and still gets 50 x 50, while the last asks for 100 x 50.
    ScaleBitmap(&out, source, 100, 100 * c.out_height / c.out_width);
    EXPECT_EQ(c.out_width, out.width());
    EXPECT_EQ(c.out_height, out.height());
    EXPECT_EQ(0xFF00FF00u, out.At(out.width() / 2, out.height() / 2));
    EXPECT_NE(source.pixels(), out.pixels());  // a bitmap of its own
  }

  // The crop is the centre across and the top down.
  Bitmap wide = Filled(400, 100, 0xFFFF0000);
  for (int y = 0; y < 100; ++y) {
    for (int x = 150; x < 250; ++x)
      wide.At(x, y) = 0xFF0000FF;
  }
  // The crop is 100 columns wide and starts at (400 - 100) / 2 = 150. The address difference
  // counts pixels and shows that the crop shares the source's memory.
  EXPECT_EQ(150, CropToAspect(wide, 10, 10).pixels() - wide.pixels());
  Bitmap out;
  // The crop shrinks from 100 through 50, 25 and 13 to 10; red from beside it must not reach the
  // corners.
  ScaleBitmap(&out, wide, 10, 10);
  EXPECT_EQ(0xFF0000FFu, out.At(0, 0));
  EXPECT_EQ(0xFF0000FFu, out.At(9, 9));
  Bitmap tall = Filled(100, 400, 0xFFFF0000);
  Bitmap top = CropToAspect(tall, 10, 10);
  EXPECT_EQ(tall.pixels(), top.pixels());
  EXPECT_EQ(100, top.height());

  // Empty in, empty out.
  ScaleBitmap(&out, Bitmap(), 10, 10);
  EXPECT_TRUE(out.empty());
}

TEST(ScaleBitmapTest, HalvingAveragesBlocksAndPairsAnOddEdgeWithItself) {
  Bitmap source;
  source.Allocate(3, 3);
  // Green encodes column and row as x * 10 + y, blue the column alone as x * 40 + 1, so the means
  // show which pixels were paired.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x)
      source.At(x, y) = 0xFF000000u | (x * 10 + y) << 8 | (x * 40 + 1);
  }
  Bitmap half = HalveBitmap(source);
  ASSERT_EQ(2, half.width());
  ASSERT_EQ(2, half.height());
  // (0,0): green (0+1+10+11)/4 = 5, blue (1+1+41+41)/4 = 21.
  EXPECT_EQ(0xFF000515u, half.At(0, 0));
  // Right column: source column 2 with itself, rows 0 and 1.
  EXPECT_EQ(0xFF000000u | ((20 + 21) / 2) << 8 | 81, half.At(1, 0));
  // Bottom-right: pixel (2, 2) alone.
  EXPECT_EQ(0xFF000000u | 22 << 8 | 81, half.At(1, 1));
  // One pixel wide is too narrow to halve, so the same shared pixels come back.
  Bitmap thin = Filled(1, 5, 1);
  EXPECT_EQ(thin.pixels(), HalveBitmap(thin).pixels());
}

TEST(BitmapUtilTest, AverageColor) {
  EXPECT_EQ(0xFF000000u, AverageColor(Filled(4, 4, 0)));
  EXPECT_EQ(0xFF000000u, AverageColor(Bitmap()));
  Bitmap two = Filled(2, 1, 0xFF102030);
  // Alpha plays no part in the mean: red (0x10 + 0x30) / 2 = 0x20, green (0x20 + 0x50) / 2 = 0x38,
  // blue (0x30 + 0x71) / 2 = 0x50, rounded down.
  two.At(1, 0) = 0x80305071;
  EXPECT_EQ(0xFF203850u, AverageColor(two));
}

TEST(BitmapUtilTest, RegionsFromTransparency) {
  cairo_region_t* region = cairo_region_create();
  // Reaches past the picture on all four sides to exercise the clipping. Alpha 1 is not fully
  // transparent, so nothing may be added.
  RECT all = {-5, -5, 50, 50};
  RegionFromBitmapAlpha(region, Filled(4, 3, 0x01000000), all);
  EXPECT_TRUE(cairo_region_is_empty(region));

  // Transparent corners of a 6 x 3 picture, looked at inside (0,0)-(5,3).
  Bitmap corners = Filled(6, 3, 0xFF000000);
  corners.At(0, 0) = corners.At(1, 0) = corners.At(4, 0) = 0;
  corners.At(5, 0) = 0;  // outside the rectangle
  corners.At(0, 1) = 0;
  RECT part = {0, 0, 5, 3};
  RegionFromBitmapAlpha(region, corners, part);
  struct Probe {
    int x, y;
    bool in;
  } probes[] = {{0, 0, true},  {1, 0, true}, {2, 0, false}, {4, 0, true},
                {5, 0, false}, {0, 1, true}, {1, 1, false}, {0, 2, false}};
  for (const Probe& p : probes)
    EXPECT_EQ(p.in, cairo_region_contains_point(region, p.x, p.y) != 0)
        << p.x << "," << p.y;

  // Two rectangles are moved back by the translation; one is not.
  HRGN two = RegionToHrgn(region, 10, 20);
  // Point (0, 0) moves to (-10, -20); an unmoved region would fail both checks.
  EXPECT_TRUE(PtInRegion(two, -10, -20));
  EXPECT_FALSE(PtInRegion(two, 0, 0));
  DeleteObject(two);
  cairo_region_t* single = cairo_region_create();
  cairo_rectangle_int_t box = {1, 1, 2, 2};
  cairo_region_union_rectangle(single, &box);
  HRGN one = RegionToHrgn(single, 10, 20);
  // Had the box been moved, it would start at (-9, -19) and miss this point.
  EXPECT_TRUE(PtInRegion(one, 1, 1));
  DeleteObject(one);
  cairo_region_t* none = cairo_region_create();
  // An empty region still yields a real handle, which has to be deleted.
  HRGN empty = RegionToHrgn(none, 0, 0);
  RECT empty_box;
  EXPECT_EQ(NULLREGION, GetRgnBox(empty, &empty_box));
  DeleteObject(empty);
  cairo_region_destroy(none);
  cairo_region_destroy(single);
  cairo_region_destroy(region);
}

TEST(BitmapUtilTest, MasksBlurAndSmooth) {
  SIZE size = {10, 4};
  std::vector<uint8_t> mask(40, 0);
  mask[1 * 10 + 4] = 255;
  BlurMask(&mask, &size, nullptr);
  ASSERT_EQ(14, size.cx);
  ASSERT_EQ(8, size.cy);
  ASSERT_EQ(14u * 8u, mask.size());
  // The pixel (now at 6, 3) spreads over the 5 x 5 square around it.
  int lit = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 14; ++x) {
      bool inside = x >= 4 && x <= 8 && y >= 1 && y <= 5;
      if (mask[y * 14 + x])
        ++lit;
      if (!inside) {
        EXPECT_EQ(0, mask[y * 14 + x]) << x << "," << y;
      }
    }
  }
  // By the integer arithmetic 23 of the 25 pixels are lit: the two corners reached through halved
  // weights get 15 / 2 = 7, and 7 >> 3 is 0.
  EXPECT_GT(lit, 15);
  // The centre ends at 231 >> 3 = 28, the pixel two columns to its right at 61 >> 3 = 7.
  EXPECT_GT(mask[3 * 14 + 6], mask[3 * 14 + 8]);

  // A factor scales and pins.
  SIZE one = {1, 1};
  std::vector<uint8_t> dot = {255};
  float factor = 1.0f;
  // The dot grows to 5 x 5 with its centre at (2, 2), where the second pass sums 7 * 255 + 2 * 63
  // = 1911 and pins it.
  BlurMask(&dot, &one, &factor);
  EXPECT_EQ(255, dot[2 * 5 + 2]);

  SIZE square = {4, 4};
  std::vector<uint8_t> uniform(16, 90);
  // Equal neighbours cancel out, so the inside falls to 0, while the border is not written.
  SmoothMask(&uniform, square);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      bool border = x == 0 || y == 0 || x == 3 || y == 3;
      EXPECT_EQ(border ? 90 : 0, uniform[y * 4 + x]);
    }
  }
  std::vector<uint8_t> step = {0, 0, 200, 0, 0, 200, 0, 0, 200};
  SmoothMask(&step, SIZE{3, 3});
  EXPECT_EQ((200 + 200 + 200) >> 2, step[4]);
}

TEST(BitmapUtilTest, ShadowMasksAndBlending) {
  // A target as GDI leaves it (alpha 0) takes the mask as alpha.
  void* pixels = nullptr;
  HBITMAP target = CreateDib32(2, 1, &pixels);
  uint32_t* words = static_cast<uint32_t*>(pixels);
  words[0] = words[1] = 0x00FF8040;
  const uint8_t mask[2] = {255, 0};
  ApplyShadowMask(SIZE{2, 1}, target, mask);
  EXPECT_EQ(0xFFFF8040u, words[0]);
  EXPECT_EQ(0u, words[1]);
  // Also prepares the next step: pixel 0 has alpha 0 again, as ApplyShadowMask expects, so
  // |target| can serve as the tile.
  InvertAlpha(target);
  EXPECT_EQ(0x00FF8040u, words[0]);
  EXPECT_EQ(0xFF000000u, words[1]);

  // Tiles cover the whole size before the mask.
  const uint8_t full[6] = {255, 255, 255, 255, 255, 128};
  // The 2 x 1 tile is copied at x = 0 and x = 2 in both rows, the second copy being cut at the
  // right edge.
  HBITMAP tiled = CreateDibFromPixels(target, SIZE{3, 2}, full);
  DIBSECTION section = {};
  ASSERT_EQ(static_cast<int>(sizeof(section)),
            GetObjectW(tiled, sizeof(section), &section));
  const uint32_t* tiles = static_cast<const uint32_t*>(section.dsBm.bmBits);
  EXPECT_EQ(0xFFFF8040u, tiles[2]);  // (2, 0) is tile pixel (0, 0)
  EXPECT_EQ(0xFFFF8040u, tiles[3]);  // (0, 1)
  DeleteObject(tiled);

  // Blending keeps the union of coverages where the overlay lies.
  void* base_pixels = nullptr;
  HBITMAP base = CreateDib32(3, 1, &base_pixels);
  static_cast<uint32_t*>(base_pixels)[1] = 0x80000080;
  static_cast<uint32_t*>(base_pixels)[2] = 0x80000080;
  void* over_pixels = nullptr;
  HBITMAP overlay = CreateDib32(1, 1, &over_pixels);
  static_cast<uint32_t*>(over_pixels)[0] = 0x80800000;
  // The overlay covers pixel 1 alone, whose alpha becomes 255 - 63 = 192; its neighbours must keep
  // the base's values.
  HBITMAP blended = AlphaBlendBitmaps(0, overlay, base, 1);
  ASSERT_EQ(static_cast<int>(sizeof(section)),
            GetObjectW(blended, sizeof(section), &section));
  const uint32_t* out = static_cast<const uint32_t*>(section.dsBm.bmBits);
  EXPECT_EQ(0u, out[0]);
  EXPECT_EQ(255u - 127u * 127u / 255u, out[1] >> 24);
  EXPECT_EQ(0x80u, (out[1] >> 16) & 0xFF);
  EXPECT_EQ(0x80000080u, out[2]);
  DeleteObject(blended);
  DeleteObject(overlay);
  DeleteObject(base);
  DeleteObject(target);
}

TEST(BitmapUtilTest, DibsFromBitmaps) {
  Bitmap picture = Filled(3, 2, 0x80402010);
  HBITMAP dib = CreateDibFromBitmap(picture);
  Bitmap back = Bitmap::FromHBitmap(dib);
  ASSERT_EQ(3, back.width());
  // Drawing over zeroed pixels adds nothing, so the half-transparent colour survives the round
  // trip.
  EXPECT_EQ(0x80402010u, back.At(2, 1));
  DeleteObject(dib);

  Bitmap icon;
  HBITMAP small = CreateSmallIconBitmap(&icon);
  ASSERT_NE(nullptr, small);
  EXPECT_EQ(16, icon.width());
  // Written through |icon| and read back through the handle, which shows that both use the same
  // memory.
  icon.At(0, 0) = 0xFF123456;
  EXPECT_EQ(0xFF123456u, Bitmap::FromHBitmap(small).At(0, 0));
  DeleteObject(small);
}

// A top-down section taken over is used where it lies and lives as long as
// a bitmap shares it; any other bitmap is copied and let go at once.
TEST(BitmapUtilTest, AnAdoptedSectionLivesAsLongAsItsPixelsAreShared) {
  void* pixels = nullptr;
  HBITMAP dib = CreateDib32(3, 2, &pixels);
  static_cast<uint32_t*>(pixels)[4] = 0x80402010;  // (1, 1)
  DIBSECTION section = {};
  Bitmap part;
  {
    Bitmap adopted = Bitmap::AdoptHBitmap(dib);
    ASSERT_EQ(3, adopted.width());
    ASSERT_EQ(2, adopted.height());
    EXPECT_EQ(pixels, static_cast<void*>(adopted.Row(0)));
    EXPECT_EQ(0x80402010u, adopted.At(1, 1));
    ASSERT_TRUE(adopted.ExtractSubset(&part, RECT{1, 1, 3, 2}));
  }
  // |adopted| is gone by now; |part| alone keeps the section alive.
  EXPECT_EQ(static_cast<int>(sizeof(section)),
            GetObjectW(dib, sizeof(section), &section));
  EXPECT_EQ(0x80402010u, part.At(0, 0));
  part = Bitmap();
  // GetObjectW returns 0 for a handle that no longer exists, so the last bitmap has deleted the
  // section and the test must not.
  EXPECT_EQ(0, GetObjectW(dib, sizeof(section), &section));

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HBITMAP bottom_up =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  ASSERT_NE(nullptr, bottom_up);
  static_cast<uint32_t*>(pixels)[0] = 0xFF112233;  // the bottom row's first
  Bitmap copied = Bitmap::AdoptHBitmap(bottom_up);
  EXPECT_EQ(0, GetObjectW(bottom_up, sizeof(section), &section));
  ASSERT_EQ(2, copied.height());
  // Bitmap rows run from the top, so the first row in the bottom-up section's memory becomes y =
  // 1.
  EXPECT_EQ(0xFF112233u, copied.At(0, 1));
}

}  // namespace
}  // namespace velk_ui
