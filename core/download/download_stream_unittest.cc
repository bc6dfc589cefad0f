/*
 * Checks how added ranges merge, how many bytes can be had from a position, and that writes and
 * reads stay inside the buffer. The range tests need no buffer, since AddRange works without a
 * total size.
 */
#include "core/download/download_stream.h"

#include <map>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace {

typedef std::map<uint32_t, uint32_t> Ranges;

TEST(DownloadStreamTest, RangesMergeWhenTheyTouchOrOverlap) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> added;  // position, length
    // Start -> end, unlike |added|: {200, 100} there is {200, 300} here.
    Ranges expected;
  } cases[] = {
      {{{0, 100}, {200, 100}, {100, 100}}, {{0, 300}}},
      {{{200, 100}, {0, 50}}, {{0, 50}, {200, 300}}},
      {{{100, 10}, {50, 300}}, {{50, 350}}},
      {{{0, 10}, {20, 10}, {40, 10}, {5, 40}}, {{0, 50}}},
      {{{0, 100}, {10, 20}}, {{0, 100}}},
      // The end is capped instead of wrapping.
      {{{0xFFFFFF00u, 0x1000}}, {{0xFFFFFF00u, 0xFFFFFFFFu}}},
  };
  for (const Case& c : cases) {
    DownloadStream stream(1);
    for (const auto& range : c.added)
      stream.AddRange(range.first, range.second);
    EXPECT_EQ(c.expected, stream.GetRanges());
  }
}

TEST(DownloadStreamTest, AvailableFromCountsToTheEndOfItsRange) {
  DownloadStream stream(1);
  stream.AddRange(100, 100);
  EXPECT_EQ(100u, stream.GetAvailableFrom(100));
  EXPECT_EQ(1u, stream.GetAvailableFrom(199));
  EXPECT_EQ(0u, stream.GetAvailableFrom(200));  // At the end.
  EXPECT_EQ(0u, stream.GetAvailableFrom(50));   // In a gap.
}

TEST(DownloadStreamTest, WritesBeyondTheSizeAreRefused) {
  DownloadStream stream(1);
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(stream.Write(0, bytes, 8));  // Size not known yet.
  stream.SetTotalSize(10);
  EXPECT_FALSE(stream.Write(4, bytes, 8));
  // The sum of position and length wraps to 4, below the size of 10, so a plain comparison would
  // let this write through.
  EXPECT_FALSE(stream.Write(0xFFFFFFFCu, bytes, 8));
  EXPECT_TRUE(stream.Write(2, bytes, 8));
  uint8_t out[16] = {};
  // Asks for 16 bytes but gets the 8 recorded from position 2.
  EXPECT_EQ(8u, stream.Read(2, out, sizeof(out)));
  EXPECT_EQ(8, out[7]);
  // A range recorded past the buffer is never read from.
  stream.AddRange(10, 100);
  EXPECT_EQ(0u, stream.Read(10, out, sizeof(out)));
}

}  // namespace
