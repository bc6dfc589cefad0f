/*
 * Decodes a small PNG and checks the bitmap's layout and pixels, then that failed calls keep the
 * caller's handle and a successful one replaces it.
 */
#include "common/decode_image.h"

#include "gtest/gtest.h"

namespace {

// Red, half-transparent green, transparent blue, white.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
    0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24,
    0x00, 0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63,
    0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x08, 0x1B, 0x18, 0xC0, 0x34, 0x10,
    0x00, 0x00, 0x3F, 0xD7, 0x08, 0x79, 0x8F, 0x13, 0x8A, 0x8A, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(DecodeImageFromMemoryTest, ReplacesTheBitmapOnlyOnSuccess) {
  HBITMAP bitmap = nullptr;
  ASSERT_TRUE(DecodeImageFromMemory(kPng, sizeof(kPng), &bitmap));
  DIBSECTION section = {};
  // GetObjectW fills a whole DIBSECTION only for a DIB section; another bitmap would return a
  // smaller size.
  ASSERT_EQ(static_cast<int>(sizeof(section)),
            GetObjectW(bitmap, sizeof(section), &section));
  EXPECT_EQ(2, section.dsBm.bmWidth);
  // The minus sign means top-down rows, so pixels[0] and pixels[1] lie in the top row.
  EXPECT_EQ(-2, section.dsBmih.biHeight);
  EXPECT_EQ(32, section.dsBm.bmBitsPixel);
  const auto* pixels = static_cast<const uint32_t*>(section.dsBm.bmBits);
  EXPECT_EQ(0xFFFF0000u, pixels[0]);
  EXPECT_EQ(0x80008000u, pixels[1]);  // premultiplied

  // Failures leave the caller's bitmap alone.
  HBITMAP kept = bitmap;
  EXPECT_FALSE(DecodeImageFromMemory(kPng, 0, &bitmap));
  EXPECT_FALSE(DecodeImageFromMemory(kPng, 40, &bitmap));  // cut short
  EXPECT_FALSE(DecodeImageFromMemory("not a picture", 13, &bitmap));
  EXPECT_EQ(kept, bitmap);

  // Success replaces it and deletes the old one.
  ASSERT_TRUE(DecodeImageFromMemory(kPng, sizeof(kPng), &bitmap));
  // The handles must differ because the new bitmap is created while the old one still exists.
  EXPECT_NE(kept, bitmap);
  // A type of 0 means the handle no longer names an object.
  EXPECT_EQ(0u, GetObjectType(kept));
  DeleteObject(bitmap);
}

}  // namespace
