/*
 * Checks the conversions against fixed tables and literal strings, covering both ends of each
 * volume range, inputs beyond them, and empty, ASCII and Chinese text.
 */
#include "kestrel/engine/player/conversion_helpers.h"

#include "gtest/gtest.h"

namespace {

TEST(VolumeConversionTest, LinearToDirectShow) {
  const struct {
    int linear;
    int hundredths_db;
  } cases[] = {{0, -10000}, {10000, 0},   {5000, -602},
               {1, -8000},  {-5, -10000}, {20000, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(c.hundredths_db, LinearToDirectShowVolume(c.linear)) << c.linear;
}

// Rounding is what makes these pairs exact: -602 yields about 5000.35, which becomes 5000, while
// -8000 yields 10^-4 * 10000 = 1.
TEST(VolumeConversionTest, DirectShowToLinear) {
  const struct {
    int hundredths_db;
    int linear;
  } cases[] = {{-10000, 0}, {0, 10000},  {-602, 5000},
               {-8000, 1},  {-20000, 0}, {500, 10000}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.linear, DirectShowVolumeToLinear(c.hundredths_db))
        << c.hundredths_db;
  }
}

// Silence takes the early return on the way out and reaches 0 again by rounding.
TEST(VolumeConversionTest, RoundTripKeepsEnds) {
  EXPECT_EQ(10000, DirectShowVolumeToLinear(LinearToDirectShowVolume(10000)));
  EXPECT_EQ(0, DirectShowVolumeToLinear(LinearToDirectShowVolume(0)));
}

TEST(TextConversionTest, WideToNarrow) {
  EXPECT_EQ("", NarrowStringFromWide(L""));
  EXPECT_EQ("", AnsiStringFromWide(L""));
  EXPECT_EQ("abc", NarrowStringFromWide(L"abc"));
  // Code page 936: U+4E2D is 0xD6 0xD0.
  EXPECT_EQ("\xD6\xD0", NarrowStringFromWide(L"\x4E2D"));
}

}  // namespace
