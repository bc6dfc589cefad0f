/*
 * Draws small scenes and compares single pixels of the bitmap underneath with values worked out by
 * hand. The canvas tests share one order: allocate a device, draw through a Canvas over it, flush,
 * then read the device. One test instead renders each case twice, with direct drawing off and on,
 * and wants identical bitmaps. The rest cover the alpha mask filter, the HSV conversions and the
 * canvas whose pixels are shared with GDI.
 */
#include "ui_framework/core/drawing/canvas.h"

#include <cairo.h>

#include "gtest/gtest.h"
#include "platform/window_manager.h"
#include "ui_framework/core/drawing/alpha_mask_filter.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/color_hsv.h"
#include "ui_framework/core/drawing/dib_canvas.h"

namespace velk_ui {
namespace {

// A 9 x 9 picture of 3 x 3 cells, each cell one colour: cell (column, row)
// is 0xFF000000 | row << 16 | column << 8 | 0x40, so a pixel tells which
// cell of the picture it came from.
Bitmap NineCells() {
  Bitmap bitmap;
  bitmap.Allocate(9, 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x)
      bitmap.At(x, y) = 0xFF000040u | (y / 3) << 16 | (x / 3) << 8;
  }
  return bitmap;
}

// Has to follow the formula in NineCells, as the two are compared for equality: Cell(1, 2) is
// 0xFF020140.
uint32_t Cell(int column, int row) {
  return 0xFF000040u | row << 16 | column << 8;
}

TEST(CanvasTest, NineGridKeepsCornersAndStretchesTheRest) {
  Bitmap device;
  device.Allocate(40, 30);
  Canvas canvas(device);
  RECT center = {3, 3, 6, 6};
  RECT dest = {5, 4, 35, 24};  // 30 x 20
  canvas.DrawBitmapNine(NineCells(), center, dest);
  canvas.Flush();

  // The corners stay 3 pixels, so the cells meet at x = 8 and 32 and at y = 7 and 21. The probes
  // sit on or near these borders and just outside |dest|, where a border off by one shows.
  struct Probe {
    int x, y;
    uint32_t pixel;
  } probes[] = {
      {5, 4, Cell(0, 0)},   {7, 6, Cell(0, 0)},    // top-left corner
      {8, 4, Cell(1, 0)},   {31, 6, Cell(1, 0)},   // top edge, stretched
      {32, 4, Cell(2, 0)},  {34, 6, Cell(2, 0)},   // top-right corner
      {5, 7, Cell(0, 1)},   {7, 20, Cell(0, 1)},   // left edge
      {20, 14, Cell(1, 1)},                        // centre
      {34, 20, Cell(2, 1)},                        // right edge
      {5, 21, Cell(0, 2)},  {34, 23, Cell(2, 2)},  // bottom corners
      {20, 23, Cell(1, 2)},                        // bottom edge
      {4, 10, 0},           {35, 10, 0},           // outside
      {20, 3, 0},           {20, 24, 0},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(p.pixel, device.At(p.x, p.y));
  }
}

TEST(CanvasTest, NineGridSmallerThanItsCornersShrinksThem) {
  Bitmap device;
  device.Allocate(4, 4);
  Canvas canvas(device);
  RECT center = {3, 3, 6, 6};
  // The corners scale by 4/6 to 2 pixels each, leaving no room for the middle row and column, so
  // the device's four corner pixels show the picture's four corner cells.
  RECT dest = {0, 0, 4, 4};  // the corners need 6 x 6
  canvas.DrawBitmapNine(NineCells(), center, dest);
  canvas.Flush();
  EXPECT_EQ(Cell(0, 0), device.At(0, 0));
  EXPECT_EQ(Cell(2, 0), device.At(3, 0));
  EXPECT_EQ(Cell(0, 2), device.At(0, 3));
  EXPECT_EQ(Cell(2, 2), device.At(3, 3));
}

// A centre cell of different pixels is stretched, each destination pixel
// taking the source pixel under its centre and none from a neighbour cell.
TEST(CanvasTest, NineGridStretchesTexturedCells) {
  Bitmap picture = NineCells();
  // Nine different pixels keep the centre from counting as one colour, so it is really stretched
  // and not filled.
  for (int y = 3; y < 6; ++y) {
    for (int x = 3; x < 6; ++x)
      picture.At(x, y) = 0xFF000000u | (x - 3) << 4 | (y - 3);
  }
  Bitmap device;
  device.Allocate(36, 36);
  Canvas canvas(device);
  RECT center = {3, 3, 6, 6};
  RECT dest = {0, 0, 36, 36};  // the centre cell becomes 30 x 30
  canvas.DrawBitmapNine(picture, center, dest);
  canvas.Flush();
  for (int y = 3; y < 33; ++y) {
    for (int x = 3; x < 33; ++x) {
      // Each source pixel becomes a 10 x 10 block. At x = 12 the centre is 9.5 / 10, source column
      // 0; at x = 13 it is 10.5 / 10, column 1.
      uint32_t expected = 0xFF000000u | ((x - 3) / 10) << 4 | ((y - 3) / 10);
      ASSERT_EQ(expected, device.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(Cell(0, 0), device.At(2, 2));
  EXPECT_EQ(Cell(2, 2), device.At(33, 33));
}

// Nine-grids drawn straight into the pixels leave exactly what Cairo
// leaves: flat and textured cells, translucent pixels, a faded picture,
// shrunk corners, even cell sizes (centres on borders), a translation and
// a clip, long stretches (the longest left to Cairo), over an opaque and a
// translucent background.
TEST(CanvasTest, NineGridsDrawnDirectlyMatchCairo) {
  auto picture = [](int width, int height, bool textured, uint32_t alpha) {
    Bitmap bitmap;
    bitmap.Allocate(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint32_t a = alpha;
        uint32_t c = textured ? (x * 37 + y * 101) & 0xFF : 0x90;
        // Mixes two opacities in one picture: 255 also gives 85, and 140 also gives 46.
        if (textured && (x + y) % 5 == 0)
          a = alpha / 3;
        // Bitmaps are premultiplied, so no component may exceed its pixel's alpha.
        c = c * a / 255;
        bitmap.At(x, y) =
            a << 24 | c << 16 | (c / 2) << 8 | (255 - c) * a / 255;
      }
    }
    return bitmap;
  };
  // One opaque colour around another, as most skins' frames are.
  auto framed = [] {
    Bitmap bitmap;
    bitmap.Allocate(9, 9);
    bitmap.Erase(0xFFB0A090u);
    for (int y = 3; y < 6; ++y) {
      for (int x = 3; x < 6; ++x)
        bitmap.At(x, y) = 0xFFF0E0D0u;
    }
    return bitmap;
  };
  // |clip| is in the canvas's coordinates after |translation|: {4, 5, 33, 28} moved by (7, 4)
  // covers device pixels 11 to 40 across and 9 to 32 down.
  struct Case {
    const char* name;
    Bitmap picture;
    RECT center;
    RECT dest;
    uint8_t alpha;
    POINT translation;
    RECT clip;  // empty: none
  } const cases[] = {
      {"flat, opaque",
       picture(9, 9, false, 255),
       {3, 3, 6, 6},
       {2, 3, 57, 41},
       255,
       {0, 0},
       {}},
      {"textured, opaque",
       picture(9, 9, true, 255),
       {3, 3, 6, 6},
       {2, 3, 57, 41},
       255,
       {0, 0},
       {}},
      {"textured, translucent",
       picture(9, 9, true, 140),
       {3, 3, 6, 6},
       {0, 0, 60, 45},
       255,
       {0, 0},
       {}},
      {"faded",
       picture(9, 9, true, 255),
       {3, 3, 6, 6},
       {1, 1, 50, 40},
       77,
       {0, 0},
       {}},
      {"flat and faded",
       picture(9, 9, false, 200),
       {3, 3, 6, 6},
       {1, 1, 50, 40},
       130,
       {0, 0},
       {}},
      {"even cells",
       picture(12, 10, true, 255),
       {4, 2, 8, 8},
       {0, 0, 61, 43},
       255,
       {0, 0},
       {}},
      {"shrunk corners",
       picture(12, 10, true, 255),
       {4, 2, 8, 8},
       {3, 2, 10, 8},
       255,
       {0, 0},
       {}},
      {"framed", framed(), {3, 3, 6, 6}, {2, 3, 57, 41}, 255, {0, 0}, {}},
      {"framed, translated and clipped",
       framed(),
       {3, 3, 6, 6},
       {-5, 2, 40, 30},
       255,
       {7, 4},
       {4, 5, 33, 28}},
      {"translated and clipped",
       picture(9, 9, true, 200),
       {3, 3, 6, 6},
       {-5, 2, 40, 30},
       255,
       {7, 4},
       {3, 5, 33, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap devices[2];
    for (int direct = 0; direct < 2; ++direct) {
      devices[direct].Allocate(1400, 48);
      // Rows 0 to 23 are opaque and the rest translucent, so a destination reaching past row 24 is
      // blended over both in one drawing.
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 1400; ++x)
          devices[direct].At(x, y) = y < 24 ? 0xFF336699u : 0x80402010u;
      }
      // Index 0 is drawn by Cairo alone and serves as the reference; index 1 may write the pixels
      // directly.
      Canvas::SetDirectDrawingForTesting(direct == 1);
      Canvas canvas(devices[direct]);
      canvas.Translate(c.translation.x, c.translation.y);
      if (!IsRectEmpty(&c.clip))
        canvas.ClipRect(c.clip);
      canvas.DrawBitmapNine(c.picture, c.center, c.dest, c.alpha);
      canvas.Flush();
    }
    // The switch is static and would carry over into later tests. It is put back before the
    // comparison because a failing ASSERT leaves the test at once.
    Canvas::SetDirectDrawingForTesting(true);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 1400; ++x)
        ASSERT_EQ(devices[0].At(x, y), devices[1].At(x, y)) << x << "," << y;
    }
  }
}

TEST(CanvasTest, StateTranslationAndClips) {
  Bitmap device;
  device.Allocate(20, 20);
  Canvas canvas(device);
  EXPECT_EQ(1, canvas.Save());
  canvas.Translate(5, 6);
  // In device pixels the clip is 5 to 15 across and 6 to 16 down, and the hole below is 7 to 9 by
  // 8 to 10. The probes at the end follow from this: (14, 15) is the last pixel inside, (15, 6) is
  // just past the edge.
  RECT clip = {0, 0, 10, 10};
  EXPECT_TRUE(canvas.ClipRect(clip));
  RECT hole = {2, 2, 4, 4};
  canvas.ClipRect(hole, Canvas::kDifference);
  double dx, dy;
  canvas.GetTranslation(&dx, &dy);
  EXPECT_EQ(5, dx);
  EXPECT_EQ(6, dy);
  // Starts exactly where the clip ends, so nothing of it shows, while |near| overlaps the clip by
  // one pixel.
  RECT far = {10, 0, 20, 5};
  EXPECT_TRUE(canvas.QuickReject(far));
  RECT near = {9, 9, 20, 20};
  EXPECT_FALSE(canvas.QuickReject(near));
  // Clear keeps to the clip, so the hole and the surroundings stay at 0.
  canvas.Clear(0xFF112233);
  canvas.Restore();
  canvas.Flush();
  EXPECT_EQ(0xFF112233u, device.At(5, 6));
  EXPECT_EQ(0xFF112233u, device.At(14, 15));
  EXPECT_EQ(0u, device.At(8, 9));  // the hole
  EXPECT_EQ(0u, device.At(15, 6));
  RECT bounds;
  ASSERT_TRUE(canvas.GetClipBounds(&bounds));
  EXPECT_EQ(20, bounds.right);  // restored
}

TEST(CanvasTest, LinesAndPolygons) {
  Bitmap device;
  device.Allocate(10, 10);
  Canvas canvas(device);
  // Pixels 1 to 8 of row 2 are covered in full, the end pixels thanks to the square caps; pixel 9
  // and row 3 stay empty.
  canvas.DrawLine(1, 2, 8, 2, 0xFFFF0000);
  // The slanted side runs from (10, 5) to (0, 10), so at y = 7 the shape ends at x = 6 and at y =
  // 9 at x = 2. Pixel (1, 6) is thus wholly inside, with no softened edge, and (8, 9) wholly
  // outside.
  const POINT triangle[] = {{0, 5}, {10, 5}, {0, 10}};
  canvas.FillPolygon(triangle, 3, 0xFF0000FF);
  canvas.Flush();
  EXPECT_EQ(0xFFFF0000u, device.At(1, 2));
  EXPECT_EQ(0xFFFF0000u, device.At(8, 2));
  EXPECT_EQ(0u, device.At(9, 2));
  EXPECT_EQ(0u, device.At(5, 3));
  EXPECT_EQ(0xFF0000FFu, device.At(1, 6));
  EXPECT_EQ(0u, device.At(8, 9));  // outside the triangle
}

TEST(CanvasTest, AlphaMaskFilterScalesCoverage) {
  // The result is the product over 255: 128 * 100 / 255 is 50.2, expected as 50.
  struct Case {
    uint8_t alpha, coverage, out;
  } cases[] = {{255, 255, 255}, {128, 255, 128}, {0, 255, 0}, {128, 100, 50}};
  for (const Case& c : cases)
    EXPECT_EQ(c.out, SimpleAlphaMaskFilter(c.alpha).Filter(c.coverage));

  uint8_t mask[2] = {255, 10};
  // With 32 as the last argument the call is refused and the mask stays as it was; with 8 it is
  // scaled in place.
  EXPECT_FALSE(SimpleAlphaMaskFilter(128).FilterMask(mask, 2, 32));
  EXPECT_EQ(255, mask[0]);
  EXPECT_TRUE(SimpleAlphaMaskFilter(128).FilterMask(mask, 2, 8));
  EXPECT_EQ(128, mask[0]);

  std::vector<uint8_t> flat;
  SimpleAlphaMaskFilter(77).Flatten(&flat);
  // The alpha takes four bytes, lowest first.
  EXPECT_EQ((std::vector<uint8_t>{77, 0, 0, 0}), flat);
  SimpleAlphaMaskFilter back(0);
  size_t offset = 0;
  ASSERT_TRUE(SimpleAlphaMaskFilter::Unflatten(flat.data(), flat.size(),
                                               &offset, &back));
  EXPECT_EQ(77, back.alpha());
  // The first call moved |offset| past the four bytes, so the same call now finds nothing left to
  // read.
  EXPECT_FALSE(SimpleAlphaMaskFilter::Unflatten(flat.data(), flat.size(),
                                                &offset, &back));

  // A picture drawn through it takes its coverage as opacity.
  Bitmap white;
  white.Allocate(1, 1);
  white.Erase(0xFFFFFFFF);
  Bitmap device;
  device.Allocate(1, 1);
  Canvas canvas(device);
  canvas.DrawBitmap(white, 0, 0, SimpleAlphaMaskFilter(128).Coverage());
  canvas.Flush();
  // White at opacity 128 over a transparent pixel: premultiplied, all four components are 0x80.
  EXPECT_EQ(0x80808080u, device.At(0, 0));
}

TEST(ColorHsvTest, ConvertsBothWays) {
  // The last colour has components 58, 123 and 213, so v = 213 / 255, s = 155 / 213 and h = 60 *
  // (4 - 65 / 155) = 214.84.
  struct Case {
    uint32_t color;
    float h, s, v;
  } cases[] = {
      {0xFFFF0000, 0, 1, 1},   {0xFF00FF00, 120, 1, 1},
      {0xFF0000FF, 240, 1, 1}, {0xFF808080, 0, 0, 128 / 255.0f},
      {0xFFFF00FF, 300, 1, 1}, {0xFF3A7BD5, 214.84f, 0.7277f, 0.8353f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.color);
    float hsv[3];
    ColorToHSV(c.color, hsv);
    EXPECT_NEAR(c.h, hsv[0], 0.01);
    EXPECT_NEAR(c.s, hsv[1], 0.001);
    EXPECT_NEAR(c.v, hsv[2], 0.001);
    // The colour bits survive the round trip exactly, while the alpha comes from the argument and
    // not from the original colour.
    EXPECT_EQ(c.color & 0xFFFFFF, HSVToColor(0x40, hsv) & 0xFFFFFF);
    EXPECT_EQ(0x40u, HSVToColor(0x40, hsv) >> 24);
  }
  // Out of range is pinned; a hue of 360 counts as 0.
  float odd[3] = {360, 2, -1};
  // A value of -1 pinned to 0 makes the colour black.
  EXPECT_EQ(0xFF000000u, HSVToColor(255, odd));
}

TEST(DIBCanvasTest, SharesItsPixelsWithGdi) {
  DIBCanvas canvas(8, 4);
  ASSERT_NE(nullptr, canvas.dib());
  EXPECT_EQ(0u, canvas.device().At(7, 3));

  // 24-bit pictures are copied opaque; 32-bit ones composed by alpha.
  BITMAPINFO info = {};
  // The negative height makes the rows run from the top, so the first byte in memory belongs to
  // pixel (0, 0).
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB};
  void* bits = nullptr;
  HBITMAP rgb =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(nullptr, rgb);
  static_cast<uint8_t*>(bits)[0] = 0x30;  // blue of pixel (0, 0)
  canvas.DrawHBitmap(rgb);
  EXPECT_EQ(0xFF000030u, canvas.device().At(0, 0));
  // The picture is 2 pixels wide, so x = 2 is the first column it leaves alone.
  EXPECT_EQ(0u, canvas.device().At(2, 0));

  void* pixels = nullptr;
  HBITMAP argb = CreateDib32(4, 1, &pixels);
  static_cast<uint32_t*>(pixels)[3] = 0x80400000;  // half red
  canvas.Clear(0xFF0000FF);
  canvas.DrawHBitmap(argb);
  EXPECT_EQ(0xFF0000FFu, canvas.device().At(0, 0));  // transparent source
  // Premultiplied red 0x40 at alpha 0x80 lies over opaque blue: 255 * (255 - 128) / 255 = 127 =
  // 0x7F of the blue remains, and the alpha adds up to 255.
  EXPECT_EQ(0xFF40007Fu, canvas.device().At(3, 0));
  DeleteObject(argb);
  DeleteObject(rgb);

  // BlitTo copies the canvas as it is.
  DIBCanvas target(8, 4);
  canvas.BlitTo(target.dc());
  // The blit went through GDI, so Cairo has to be told that the target's pixels changed.
  target.MarkDirty();
  EXPECT_EQ(canvas.device().At(3, 0), target.device().At(3, 0));
  EXPECT_EQ(0xFF0000FFu, target.device().At(7, 3));
}

}  // namespace
}  // namespace velk_ui
