// Fills and blits against pixel values computed by hand. 32-bit pixels are
// 0xAARRGGBB words; GDI's plain drawing writes an alpha byte of 0.

#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"

namespace platform {
namespace gdi {
namespace {

TEST(BlitTest, FillRectWritesColourWithAlphaZeroInRowOrder) {
  for (bool bottom_up : {false, true}) {
    TestDib dib(3, 2, bottom_up);
    dib.Fill(0xFF102030);
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    RECT r = {0, 0, 2, 1};  // right and bottom excluded
    ASSERT_TRUE(FillRect(dib.dc(), &r, brush));
    DeleteObject(brush);
    EXPECT_EQ(0x00112233u, dib.At(0, 0));
    EXPECT_EQ(0x00112233u, dib.At(1, 0));
    EXPECT_EQ(0xFF102030u, dib.At(2, 0));
    EXPECT_EQ(0xFF102030u, dib.At(0, 1));
    // Memory order: a bottom-up DIB keeps its top row last.
    uint32_t first_word;
    memcpy(&first_word, dib.bits(), 4);
    EXPECT_EQ(bottom_up ? 0xFF102030u : 0x00112233u, first_word);
  }
}

TEST(BlitTest, TwentyFourBitRowsAreBgrBytesPaddedToFour) {
  TestDib dib(2, 2, false, 24);
  RECT r = {1, 0, 2, 1};
  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  FillRect(dib.dc(), &r, brush);
  DeleteObject(brush);
  const uint8_t expected_row0[8] = {0, 0, 0, 0x33, 0x22, 0x11, 0, 0};
  EXPECT_EQ(0, memcmp(expected_row0, dib.bits(), 8));
  // Copied to 32 bits, a 24-bit pixel gets alpha 0; back, alpha is dropped.
  TestDib wide(2, 2);
  wide.Fill(0xFFFFFFFF);
  ASSERT_TRUE(BitBlt(wide.dc(), 0, 0, 2, 2, dib.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(0x00112233u, wide.At(1, 0));
  wide.Set(0, 1, 0x80A0B0C0);
  ASSERT_TRUE(BitBlt(dib.dc(), 0, 0, 2, 2, wide.dc(), 0, 0, SRCCOPY));
  const uint8_t expected_row1[3] = {0xC0, 0xB0, 0xA0};
  EXPECT_EQ(0, memcmp(expected_row1, dib.bits() + 8, 3));
}

TEST(BlitTest, BitBltCopiesAllFourBytesBetweenRowOrdersAndClips) {
  TestDib top(4, 4);
  TestDib bottom(4, 4, true);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      top.Set(x, y, 0x01000000u * (y * 4 + x) | (y << 8) | x);
  }
  ASSERT_TRUE(BitBlt(bottom.dc(), 0, 0, 4, 4, top.dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(top.At(x, y), bottom.At(x, y)) << x << "," << y;
  }
  // Partly outside both bitmaps: only what exists on both sides moves.
  TestDib dest(4, 4);
  dest.Fill(0xDEADBEEF);
  ASSERT_TRUE(BitBlt(dest.dc(), -1, 2, 4, 4, top.dc(), 2, 0, SRCCOPY));
  EXPECT_EQ(top.At(3, 0), dest.At(0, 2));
  EXPECT_EQ(top.At(3, 1), dest.At(0, 3));
  EXPECT_EQ(0xDEADBEEFu, dest.At(1, 2));  // source x 4 does not exist
  EXPECT_EQ(0xDEADBEEFu, dest.At(0, 1));
}

TEST(BlitTest, RasterOperationsCombineBits) {
  struct {
    DWORD rop;
    uint32_t expected;
  } cases[] = {
      {SRCCOPY, 0x0F0F00FF},    {SRCAND, 0x000F0000},
      {SRCPAINT, 0xFFFF00FF},   {SRCINVERT, 0xFFF000FF},
      {NOTSRCCOPY, 0xF0F0FF00}, {DSTINVERT, 0x0F00FFFF},
      {BLACKNESS, 0x00000000},  {WHITENESS, 0xFFFFFFFF},
      {PATCOPY, 0x00000000},  // black brush
  };
  for (const auto& c : cases) {
    TestDib src(1, 1), dest(1, 1);
    src.Set(0, 0, 0x0F0F00FF);
    dest.Set(0, 0, 0xF0FF0000);
    SelectObject(dest.dc(), GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop));
    EXPECT_EQ(c.expected, dest.At(0, 0)) << std::hex << c.rop;
  }
}

TEST(BlitTest, MonochromeSourceTakesTheDestinationsColours) {
  // 1 bits read as the background colour, 0 bits as the text colour.
  const uint16_t rows[2] = {0x00A0, 0x0000};  // 1,0,1,0 on row 0
  HBITMAP mask = CreateBitmap(4, 2, 1, 1, rows);
  HDC mask_dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mask_dc, mask);
  TestDib dest(4, 1);
  SetTextColor(dest.dc(), RGB(0, 0, 0x11));
  SetBkColor(dest.dc(), RGB(0x22, 0, 0));
  ASSERT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 1, mask_dc, 0, 0, SRCCOPY));
  EXPECT_EQ(0x00220000u, dest.At(0, 0));
  EXPECT_EQ(0x00000011u, dest.At(1, 0));
  EXPECT_EQ(0x00220000u, dest.At(2, 0));
  SelectObject(mask_dc, old);
  DeleteDC(mask_dc);
  DeleteObject(mask);
}

TEST(BlitTest, StretchBltScalesAndMirrors) {
  TestDib src(2, 2);
  src.Set(0, 0, 0xFF000001);
  src.Set(1, 0, 0xFF000002);
  src.Set(0, 1, 0xFF000003);
  src.Set(1, 1, 0xFF000004);
  TestDib dest(4, 4);
  ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  const uint32_t doubled[4][4] = {
      {1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(0xFF000000u | doubled[y][x], dest.At(x, y)) << x << "," << y;
  }
  // A negative destination width mirrors: the block ends at x.
  TestDib mirrored(4, 1);
  ASSERT_TRUE(
      StretchBlt(mirrored.dc(), 4, 0, -4, 1, src.dc(), 0, 0, 2, 1, SRCCOPY));
  const uint32_t row[4] = {2, 2, 1, 1};
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(0xFF000000u | row[x], mirrored.At(x, 0)) << x;
  // Halving picks one source pixel per destination pixel.
  TestDib half(1, 1);
  ASSERT_TRUE(StretchBlt(half.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_NE(0u, half.At(0, 0) & 0xFF);
}

TEST(BlitTest, AlphaBlendFollowsTheBlendFunction) {
  // Over opaque blue 0xFF0000FF, from a premultiplied half-alpha red.
  struct {
    BYTE constant;
    BYTE format;
    uint32_t src;
    uint32_t expected;
  } cases[] = {
      // dst = src + (1 - 128/255) * dst: blue 255 * 127/255 = 127.
      {255, AC_SRC_ALPHA, 0x80400000, 0xFF40007F},
      // src scaled by 128/255 first: alpha 64, red 32; blue 255 * 191/255.
      {128, AC_SRC_ALPHA, 0x80400000, 0xFF2000BF},
      // Fully transparent source leaves the destination.
      {255, AC_SRC_ALPHA, 0x00000000, 0xFF0000FF},
      // Without per-pixel alpha every channel mixes by the constant:
      // red 255 * 128/255, blue and alpha 255 * 127/255.
      {128, 0, 0x00FF0000, 0x7F80007F},
      // Constant 0 leaves the destination.
      {0, AC_SRC_ALPHA, 0xFFFFFFFF, 0xFF0000FF},
  };
  for (const auto& c : cases) {
    TestDib src(2, 2), dest(2, 2);
    src.Fill(c.src);
    dest.Fill(0xFF0000FF);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, c.constant, c.format};
    ASSERT_TRUE(AlphaBlend(dest.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 2, 2, blend));
    EXPECT_EQ(c.expected, dest.At(1, 1))
        << std::hex << c.src << " constant " << std::dec << int(c.constant);
  }
}

TEST(BlitTest, AlphaBlendStretchesAndRejectsWhatTheDocumentationRejects) {
  TestDib src(1, 1), dest(3, 3);
  src.Set(0, 0, 0xFF0000FF);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(dest.dc(), 1, 1, 2, 2, src.dc(), 0, 0, 1, 1, blend));
  EXPECT_EQ(0u, dest.At(0, 0));
  EXPECT_EQ(0xFF0000FFu, dest.At(1, 1));
  EXPECT_EQ(0xFF0000FFu, dest.At(2, 2));
  // Source block outside the source, mirroring, other operations, and
  // per-pixel alpha from a 24-bit source all fail.
  EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 1, blend));
  EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, -1, 1, src.dc(), 0, 0, 1, 1, blend));
  BLENDFUNCTION bad = {1, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, bad));
  TestDib rgb(1, 1, false, 24);
  EXPECT_FALSE(AlphaBlend(dest.dc(), 0, 0, 1, 1, rgb.dc(), 0, 0, 1, 1, blend));
}

TEST(BlitTest, PensAndBrushesDrawShapes) {
  TestDib dib(5, 5);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0xFF));
  HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0, 0));
  HGDIOBJ old_pen = SelectObject(dib.dc(), pen);
  HGDIOBJ old_brush = SelectObject(dib.dc(), brush);
  ASSERT_TRUE(Rectangle(dib.dc(), 0, 0, 4, 4));
  EXPECT_EQ(0x000000FFu, dib.At(0, 0));  // edge: pen
  EXPECT_EQ(0x000000FFu, dib.At(3, 3));
  EXPECT_EQ(0x00FF0000u, dib.At(1, 2));  // inside: brush
  EXPECT_EQ(0u, dib.At(4, 4));           // right/bottom excluded
  // LineTo leaves its end point out.
  MoveToEx(dib.dc(), 0, 4, nullptr);
  ASSERT_TRUE(LineTo(dib.dc(), 4, 4));
  EXPECT_EQ(0x000000FFu, dib.At(3, 4));
  EXPECT_EQ(0u, dib.At(4, 4));
  SelectObject(dib.dc(), old_pen);
  SelectObject(dib.dc(), old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

}  // namespace
}  // namespace gdi
}  // namespace platform
