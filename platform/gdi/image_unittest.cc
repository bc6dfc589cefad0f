// Pictures decoded into DIB sections and encoded from bitmaps, and icons
// made from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/kernel.h"

namespace platform {
namespace gdi {
namespace {

// The decoded bitmap's top-down pixels, or empty.
std::vector<uint32_t> Decode(const std::vector<uint8_t>& bytes, int* width) {
  // The decoder hands back a bitmap handle that this helper owns; on failure the list is empty and
  // the caller's width is left as it was.
  HBITMAP bitmap = DecodeImageToDIBSection(bytes.data(), bytes.size());
  if (!bitmap)
    return {};
  DIBSECTION section = {};
  // Asking for a whole DIBSECTION, not just a BITMAP, also returns the header, whose negative
  // height is what says the rows run top to bottom.
  EXPECT_EQ(static_cast<int>(sizeof(section)),
            GetObjectW(bitmap, sizeof(section), &section));
  EXPECT_EQ(32, section.dsBm.bmBitsPixel);
  EXPECT_LT(section.dsBmih.biHeight, 0);  // top-down
  *width = section.dsBm.bmWidth;
  const auto* words = static_cast<const uint32_t*>(section.dsBm.bmBits);
  // At 32 bits a row needs no padding, so width * height words cover the image in one run. They
  // are copied because deleting the bitmap frees its bits.
  std::vector<uint32_t> pixels(
      words, words + section.dsBm.bmWidth * section.dsBm.bmHeight);
  DeleteObject(bitmap);
  return pixels;
}

// Premultiplied means each colour is scaled by alpha: green 255 at alpha 128 is stored as 255 *
// 128 / 255 = 128, giving 0x80008000, and at alpha 0 the blue vanishes altogether.
TEST(ImageTest, PngDecodesToPremultipliedPixels) {
  int width = 0;
  // Red, half-transparent green, transparent blue, white.
  EXPECT_EQ(
      (std::vector<uint32_t>{0xFFFF0000, 0x80008000, 0x00000000, 0xFFFFFFFF}),
      Decode(TestdataFile("rgba_2x2.png"), &width));
  EXPECT_EQ(2, width);
  // A grey picture without alpha comes back with the grey repeated in all three channels and alpha
  // 0xFF.
  EXPECT_EQ((std::vector<uint32_t>{0xFF000000, 0xFF808080, 0xFFFFFFFF}),
            Decode(TestdataFile("grey_3x1.png"), &width));
}

TEST(ImageTest, JpegDecodesOpaque) {
  int width = 0;
  std::vector<uint32_t> pixels =
      Decode(TestdataFile("red_blue_16x8.jpg"), &width);
  ASSERT_EQ(16u * 8u, pixels.size());
  auto near = [](uint32_t pixel, uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
      // Signed ints keep the difference correct when the decoded byte is the smaller one; unsigned
      // values would wrap round.
      int a = (pixel >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
      if (abs(a - b) > 12)
        return false;
    }
    return true;
  };
  // The index is row * width + column, so 2 * 16 + 1 = 33 is row 2, column 1, which should be red.
  EXPECT_PRED2(near, pixels[2 * 16 + 1], 0xFFFF0000u);
  // Index 5 * 16 + 14 = 94 is row 5, column 14, near the right edge, which should be blue.
  EXPECT_PRED2(near, pixels[5 * 16 + 14], 0xFF0000FFu);
}

TEST(ImageTest, BadBytesFailWithoutAnImage) {
  std::vector<uint8_t> png = TestdataFile("rgba_2x2.png");
  std::vector<uint8_t> jpeg = TestdataFile("red_blue_16x8.jpg");
  // Each case stops at a different stage: no bytes at all, a format that is neither PNG nor JPEG,
  // data cut short in either format, and a size whose pixels would take 40 GB at four bytes each.
  const std::vector<uint8_t> cases[] = {
      {},
      {'G', 'I', 'F', '8', '9', 'a'},
      std::vector<uint8_t>(png.begin(), png.begin() + 40),     // cut in IDAT
      std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100),  // in header
      TestdataFile("huge_header.png"),  // 10^10 pixels claimed
  };
  for (const std::vector<uint8_t>& bytes : cases) {
    // Cleared on each pass, so that the code checked below comes from this call and not from the
    // case before.
    SetLastError(0);
    EXPECT_EQ(nullptr, DecodeImageToDIBSection(bytes.data(), bytes.size()))
        << bytes.size();
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), GetLastError());
  }
}

// All four bytes must agree within 12, alpha included: 0xF3 passes for 0xFF, 0xF2 does not.
bool Near(uint32_t pixel, uint32_t expected) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (pixel >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
    if (abs(a - b) > 12)
      return false;
  }
  return true;
}

// Encoded, then read back by the decoder: JPEG is lossy, so colours are
// compared within a margin, in blocks away from the colour edges.
TEST(ImageTest, BitmapsEncodeToJpegsTheDecoderReads) {
  // JPEG works in blocks of 8 x 8 pixels, so the colour changes at x = 16 and y = 8 fall on block
  // borders.
  TestDib dib(32, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Red left, blue right; the bottom right quarter transparent, which
      // JPEG shows as white.
      uint32_t pixel = x < 16 ? 0xFFFF0000 : 0xFF0000FF;
      if (x >= 16 && y >= 8)
        pixel = 0x00000000;
      dib.Set(x, y, pixel);
    }
  }
  BYTE* bytes = nullptr;
  SIZE_T length = 0;
  ASSERT_TRUE(EncodeBitmapToJpeg(dib.bitmap(), 90, &bytes, &length));
  // Stops the test here if the output is too short for the three-byte slice taken below.
  ASSERT_GT(length, 3u);
  // The encoder's block belongs to the caller and is released with LocalFree, which returns null
  // on success, so the bytes are copied out first.
  std::vector<uint8_t> jpeg(bytes, bytes + length);
  EXPECT_EQ(nullptr, LocalFree(bytes));
  // A JPEG stream opens with the start-of-image marker FF D8, and the next marker begins with FF.
  EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xD8, 0xFF}),
            std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 3));
  int width = 0;
  std::vector<uint32_t> pixels = Decode(jpeg, &width);
  ASSERT_EQ(32u * 16u, pixels.size());
  EXPECT_EQ(32, width);
  EXPECT_PRED2(Near, pixels[4 * 32 + 4], 0xFFFF0000u);
  EXPECT_PRED2(Near, pixels[3 * 32 + 27], 0xFF0000FFu);
  // Row 12, column 27 lies in the transparent quarter (x >= 16, y >= 8), so it reads back as
  // opaque white.
  EXPECT_PRED2(Near, pixels[12 * 32 + 27], 0xFFFFFFFFu);
}

TEST(ImageTest, EncodingRefusesWhatIsNoBitmap) {
  BYTE* bytes = nullptr;
  SIZE_T length = 0;
  SetLastError(0);
  EXPECT_FALSE(EncodeBitmapToJpeg(nullptr, 90, &bytes, &length));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  // A brush is a live GDI handle of the wrong kind, so this checks the object's type and not just
  // that the handle exists.
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_FALSE(EncodeBitmapToJpeg(reinterpret_cast<HBITMAP>(brush), 90, &bytes,
                                  &length));
  DeleteObject(brush);
  TestDib dib(2, 2);
  // The bitmap is good here, so the refusal must come from the missing output pointer.
  EXPECT_FALSE(EncodeBitmapToJpeg(dib.bitmap(), 90, nullptr, &length));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // The failed calls that were given this pointer have left it alone, so a caller has nothing to
  // free.
  EXPECT_EQ(nullptr, bytes);
}

TEST(ImageTest, IconFromImageDrawsWithItsAlpha) {
  std::vector<uint8_t> png = TestdataFile("rgba_2x2.png");
  HICON icon = CreateIconFromImageBytes(png.data(), png.size(), TRUE, 0, 0);
  ASSERT_TRUE(icon);
  TestDib dib(3, 3);
  dib.Fill(0xFF0000FF);
  // Width and height 0 without DI_DEFAULTSIZE draw the icon at its own 2 x 2 size, so it covers
  // (1, 1) to (2, 2) and leaves row 0 and column 0 blue.
  ASSERT_TRUE(DrawIconEx(dib.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(0xFF0000FFu, dib.At(0, 0));
  EXPECT_EQ(0xFFFF0000u, dib.At(1, 1));
  // Half green over blue: green 128, blue 255 * 127/255, opaque.
  EXPECT_EQ(0xFF00807Fu, dib.At(2, 1));
  EXPECT_EQ(0xFF0000FFu, dib.At(1, 2));  // transparent pixel
  // Its mask marks the transparent pixel.
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, info.hbmMask);
  SetBkColor(dc, RGB(255, 255, 255));
  // The mask is 0 under the opaque red pixel, read as black, and 1 under the transparent pixel at
  // (0, 1), read as white.
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 0, 0));
  EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 1));
  // The mask has to leave the device context before it is deleted, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  // GetIconInfo makes new bitmaps for the caller, so deleting them does not touch the icon.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  // Icons are destroyed with DestroyIcon, not DeleteObject.
  EXPECT_FALSE(DeleteObject(icon));
  EXPECT_TRUE(DestroyIcon(icon));
  // Once destroyed, the handle no longer draws.
  EXPECT_FALSE(DrawIconEx(dib.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(ImageTest, IconFromMaskAndColourBitmaps) {
  // 1 bits of the mask are transparent; colour without alpha is opaque.
  const uint16_t mask_rows[1] = {0x0040};  // pixel 1 transparent
  // Rows are padded to 16 bits and read byte by byte, leftmost pixel in the top bit. 0x0040 is
  // stored as 0x40 then 0x00, and 0x40 is binary 01000000, so pixel 0 is 0 and pixel 1 is 1.
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, mask_rows);
  TestDib color(2, 1, false, 24);
  RECT r = {0, 0, 2, 1};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(color.dc(), &r, red);
  DeleteObject(red);
  // FALSE in the first field asks for a cursor, which, unlike an icon, keeps the hotspot given
  // here, (1, 0).
  ICONINFO info = {FALSE, 1, 0, mask, color.bitmap()};
  HCURSOR cursor = CreateIconIndirect(&info);
  ASSERT_TRUE(cursor);
  ICONINFO back = {};
  ASSERT_TRUE(GetIconInfo(cursor, &back));
  EXPECT_FALSE(back.fIcon);
  EXPECT_EQ(1u, back.xHotspot);
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);
  TestDib dib(2, 1);
  dib.Fill(0xFF00FF00);
  ASSERT_TRUE(DrawIconEx(dib.dc(), 0, 0, cursor, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(0xFFFF0000u, dib.At(0, 0));
  // The mask bit is 1 here, so the green background shows through although the colour bitmap is
  // red at this pixel.
  EXPECT_EQ(0xFF00FF00u, dib.At(1, 0));
  EXPECT_TRUE(DestroyCursor(cursor));
  // CreateIconIndirect copies the bitmaps it is given, so the mask remains the test's to delete.
  DeleteObject(mask);
}

}  // namespace
}  // namespace gdi
}  // namespace platform
