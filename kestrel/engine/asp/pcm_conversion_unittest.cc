/*
 * Checks PCM conversion in both directions on hand-written byte patterns, then on a full round
 * trip. The tables hold samples in little-endian order, so the last byte carries the sign. Refused
 * widths must leave their output alone, and the round trip must return the very bytes that went
 * in.
 */
#include "kestrel/engine/asp/pcm_conversion.h"

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"

namespace {

struct ToFloatCase {
  int bits;
  bool is_float;
  std::vector<uint8_t> bytes;
  float expected;
};

TEST(PcmConversionTest, ConvertsEveryWidthToFloat) {
  const ToFloatCase cases[] = {
      {8, false, {0x80}, 0.0f},
      {8, false, {0x00}, -1.0f},
      {8, false, {0xFF}, 127.0f / 128},
      {16, false, {0x00, 0x80}, -1.0f},
      {16, false, {0xFF, 0x7F}, 32767.0f / 32768},
      {16, false, {0x00, 0x40}, 0.5f},
      {24, false, {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608},
      {24, false, {0x00, 0x00, 0x80}, -1.0f},
      {24, false, {0xFF, 0xFF, 0xFF}, -1.0f / 8388608},
      {32, false, {0x00, 0x00, 0x00, 0x80}, -1.0f},
      {32, false, {0x00, 0x00, 0x00, 0xC0}, -0.5f},
      {40, false, {0, 0, 0, 0, 0x80}, -1.0f},
      {40, false, {0, 0, 0, 0, 0x40}, 0.5f},
      {48, false, {0, 0, 0, 0, 0, 0xC0}, -0.5f},
      {56, false, {0, 0, 0, 0, 0, 0, 0x80}, -1.0f},
      {64, false, {0, 0, 0, 0, 0, 0, 0, 0x80}, -1.0f},
      {64, false, {0, 0, 0, 0, 0, 0, 0, 0x20}, 0.25f},
      {32, true, {0x00, 0x00, 0xC0, 0x3F}, 1.5f},  // Floats pass unlimited.
      {64, true, {0, 0, 0, 0, 0, 0, 0xD0, 0xBF}, -0.25f},
  };
  for (const ToFloatCase& c : cases) {
    // Starts at a value that no case expects, so an output left unwritten would fail.
    float out = 99.0f;
    ASSERT_TRUE(PcmToFloat(c.bytes.data(), 1, c.bits, c.is_float, &out))
        << c.bits;
    EXPECT_FLOAT_EQ(c.expected, out) << c.bits << " bits, float " << c.is_float;
  }
}

TEST(PcmConversionTest, RefusesUnknownWidths) {
  uint8_t bytes[8] = {};
  float out = 7.0f;
  // 0 and 4 are below the smallest width, 12 and 20 are not whole bytes, and 72 is above the
  // 64-bit maximum.
  for (int bits : {0, 4, 12, 20, 72}) {
    EXPECT_FALSE(PcmToFloat(bytes, 1, bits, false, &out)) << bits;
    EXPECT_FALSE(FloatToPcm(&out, 1, bits, bytes)) << bits;
  }
  // 16 bits is a valid integer width but not a float one.
  EXPECT_FALSE(PcmToFloat(bytes, 1, 16, true, &out));
  // 40 bits can be read but not written back.
  EXPECT_FALSE(FloatToPcm(&out, 1, 40, bytes));
  // `out` is the target of the refused reads, so it must still hold its first value.
  EXPECT_EQ(7.0f, out);
}

struct ToPcmCase {
  int bits;
  float value;
  std::vector<uint8_t> expected;
};

TEST(PcmConversionTest, ConvertsBackWithLimits) {
  const ToPcmCase cases[] = {
      {8, 1.5f, {0xFF}},
      {8, 1.0f, {0xFF}},
      {8, 0.0f, {0x80}},
      {8, -1.0f, {0x00}},
      {8, -3.0f, {0x00}},
      {8, 0.5f, {0xC0}},
      {16, 2.0f, {0xFF, 0x7F}},
      {16, 1.0f, {0xFF, 0x7F}},
      {16, -1.0f, {0x00, 0x80}},
      {16, -2.0f, {0x00, 0x80}},
      {16, 0.5f, {0x00, 0x40}},
      {16, 1.6f / 32768, {0x02, 0x00}},  // Rounded, not truncated.
      {24, 1.0f, {0xFF, 0xFF, 0x7F}},
      {24, -1.5f, {0x00, 0x00, 0x80}},
      {24, -0.5f, {0x00, 0x00, 0xC0}},
      {24, 1.9f / 8388608, {0x01, 0x00, 0x00}},  // Truncated.
      {32, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
      {32, -1.0f, {0x00, 0x00, 0x00, 0x80}},
      {32, -1.25f, {0x01, 0x00, 0x00, 0x80}},  // Limited to -(2^31 - 1).
      {32, 0.5f, {0x00, 0x00, 0x00, 0x40}},
  };
  for (const ToPcmCase& c : cases) {
    // The 0xAA fill exposes any byte that the conversion leaves unwritten.
    std::vector<uint8_t> out(c.expected.size(), 0xAA);
    ASSERT_TRUE(FloatToPcm(&c.value, 1, c.bits, out.data()));
    EXPECT_EQ(c.expected, out) << c.bits << " bits, value " << c.value;
  }
}

// The chain converts every buffer to float and back even when no unit
// changes it, so the round trip must be lossless.
TEST(PcmConversionTest, RoundTripIsLossless) {
  // The 8-bit and 16-bit inputs hold every possible sample value once.
  std::vector<uint8_t> pcm8(256);
  for (int i = 0; i < 256; ++i)
    pcm8[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> pcm16(65536 * 2);
  for (int i = 0; i < 65536; ++i) {
    pcm16[2 * i] = static_cast<uint8_t>(i);
    pcm16[2 * i + 1] = static_cast<uint8_t>(i >> 8);
  }
  std::vector<uint8_t> pcm24;
  // Samples the 24-bit range instead of trying all 16777216 values. The step is 0x1003, so the low
  // byte changes each time as well.
  for (uint32_t v = 0; v < (1u << 24); v += 4099) {
    for (int b = 0; b < 3; ++b)
      pcm24.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  // Adds the edges: zero, the largest value, the smallest value and -1.
  for (uint32_t v : {0x000000u, 0x7FFFFFu, 0x800000u, 0xFFFFFFu}) {
    for (int b = 0; b < 3; ++b)
      pcm24.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  struct {
    int bits;
    const std::vector<uint8_t>& pcm;
  } inputs[] = {{8, pcm8}, {16, pcm16}, {24, pcm24}};
  // A float has 24 significant bits, so samples up to 24 bits fit exactly. The 24-bit way back
  // truncates and relies on this: a value slightly too small would come back one step off. 32-bit
  // samples do not all fit and are not part of this test.
  for (const auto& in : inputs) {
    const int count = static_cast<int>(in.pcm.size()) / (in.bits / 8);
    std::vector<float> floats(count);
    ASSERT_TRUE(
        PcmToFloat(in.pcm.data(), count, in.bits, false, floats.data()));
    std::vector<uint8_t> back(in.pcm.size());
    ASSERT_TRUE(FloatToPcm(floats.data(), count, in.bits, back.data()));
    EXPECT_EQ(in.pcm, back) << in.bits << " bits";
  }
}

}  // namespace
