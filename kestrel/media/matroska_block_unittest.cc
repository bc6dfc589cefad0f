#include "kestrel/media/matroska_block.h"

#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(MatroskaBlockTest, HeaderAndFrameSizesPerLacing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t track;
    int16_t time;
    std::vector<uint32_t> sizes;
  } const cases[] = {
      {"no lacing", {0x81, 0x00, 0x10, 0x80, 1, 2, 3}, 1, 16, {3}},
      {"two-byte track, negative time",
       {0x40, 0x81, 0xFF, 0xFE, 0x00, 9},
       129,
       -2,
       {1}},
      // Three frames: 2 and 1 bytes written, the last takes the rest (3).
      {"xiph", {0x82, 0, 0, 0x02, 2, 2, 1, 1, 1, 2, 3, 3, 3}, 2, 0, {2, 1, 3}},
      {"xiph run of 255",
       [] {
         std::vector<uint8_t> b = {0x81, 0, 0, 0x02, 1, 255, 1};
         b.resize(b.size() + 256 + 4);
         return b;
       }(),
       1,
       0,
       {256, 4}},
      // EBML: 3, then 3 + (0xBE - 0xBF) = 2; the last takes 1.
      {"ebml",
       {0x81, 0, 0, 0x06, 2, 0x83, 0xBE, 1, 1, 1, 2, 2, 3},
       1,
       0,
       {3, 2, 1}},
      {"fixed", {0x81, 0, 0, 0x04, 2, 1, 2, 3, 4, 5, 6}, 1, 0, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatroskaBlock block;
    ASSERT_TRUE(ReadMatroskaBlock(c.bytes.data(), c.bytes.size(), &block));
    EXPECT_EQ(c.track, block.track);
    EXPECT_EQ(c.time, block.time);
    EXPECT_EQ(c.sizes, block.frame_sizes);
    uint64_t total = block.frames_at;
    for (uint32_t size : block.frame_sizes)
      total += size;
    EXPECT_EQ(c.bytes.size(), total);
  }
}

TEST(MatroskaBlockTest, SizesThatLeaveTheBlockAreRefused) {
  const std::vector<uint8_t> cases[] = {
      {},
      {0x00, 0, 0, 0x80},                    // no track number length
      {0x40},                                // track number cut short
      {0x81, 0, 0},                          // no flags
      {0x81, 0, 0, 0x02},                    // laced, no frame count
      {0x81, 0, 0, 0x02, 1, 9},              // xiph size beyond the block
      {0x81, 0, 0, 0x02, 1, 255},            // xiph run cut short
      {0x81, 0, 0, 0x06, 1, 0x90, 1},        // ebml size beyond the block
      {0x81, 0, 0, 0x06, 2, 0x82, 0x80, 1},  // ebml difference below 0
      {0x81, 0, 0, 0x06, 1, 0x40},           // ebml size cut short
      {0x81, 0, 0, 0x04, 2, 1, 2, 3, 4},     // fixed frames of unequal size
  };
  for (const std::vector<uint8_t>& bytes : cases) {
    MatroskaBlock block;
    EXPECT_FALSE(ReadMatroskaBlock(bytes.data(), bytes.size(), &block))
        << testing::PrintToString(bytes);
  }
}

}  // namespace
