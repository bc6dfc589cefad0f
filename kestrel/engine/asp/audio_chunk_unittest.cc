/*
 * Pins down how AudioChunk turns integer and floating PCM into 32-bit floats, and what becomes of
 * its buffer and format when a call is refused. Each test builds its own chunk, so nothing carries
 * over between them. The size checks rest on one rule: a sample takes four bytes once converted,
 * whatever its source width.
 */
#include "kestrel/engine/asp/audio_chunk.h"

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"

namespace {

TEST(AudioChunkTest, AssignsSixteenBitStereo) {
  std::vector<uint8_t> pcm(4096);
  pcm[0] = 0x00;
  pcm[1] = 0x80;
  pcm[2] = 0xFF;
  pcm[3] = 0x7F;
  AudioChunk chunk;
  EXPECT_TRUE(chunk.IsEmpty());
  // 4096 bytes of 16-bit input are 2048 samples or 1024 stereo frames, and 2048 floats need 8192
  // bytes. The first sample reads 0x8000, or -32768, and scales to exactly -1; the second reads
  // 32767 and stays just below 1.
  ASSERT_TRUE(chunk.Assign(pcm.data(), 4096, 44100, 2, 16, false));
  EXPECT_EQ(2048, chunk.GetSampleCount());
  EXPECT_EQ(1024, chunk.GetFrames());
  EXPECT_EQ(44100, chunk.GetSampleRate());
  EXPECT_EQ(2, chunk.GetChannels());
  EXPECT_EQ(8192, chunk.GetCapacity());
  EXPECT_FALSE(chunk.IsEmpty());
  EXPECT_EQ(-1.0f, chunk.GetData()[0]);
  EXPECT_EQ(32767.0f / 32768, chunk.GetData()[1]);

  // A smaller block reuses the buffer.
  float* buffer = chunk.GetData();
  // 400 floats need 1600 bytes, which the 8192 already held can take, so the pointer must not
  // move.
  ASSERT_TRUE(chunk.Assign(pcm.data(), 400, 48000, 1, 8, false));
  EXPECT_EQ(buffer, chunk.GetData());
  EXPECT_EQ(400, chunk.GetFrames());
  EXPECT_EQ(-1.0f, chunk.GetData()[0]);  // 8-bit 0x00.
}

TEST(AudioChunkTest, AssignsFloatAndDouble) {
  const double doubles[] = {0.5, -2.0};
  AudioChunk chunk;
  // -2.0 lies outside -1..1 and must come through unclamped.
  ASSERT_TRUE(chunk.Assign(doubles, sizeof(doubles), 8000, 1, 64, true));
  EXPECT_EQ(2, chunk.GetFrames());
  EXPECT_EQ(0.5f, chunk.GetData()[0]);
  EXPECT_EQ(-2.0f, chunk.GetData()[1]);
}

// Formats a crafted header could carry: they must neither divide by zero
// nor leave unconverted memory behind a success.
TEST(AudioChunkTest, RefusesUnconvertibleFormats) {
  const uint8_t pcm[64] = {};
  struct {
    int bytes, channels, bits;
    bool is_float;
  } cases[] = {
      {64, 0, 16, false}, {64, -1, 16, false}, {64, 2, 0, false},
      {64, 2, 4, false},  {64, 2, 12, false},  {64, 2, 20, false},
      {64, 2, 16, true},  {-4, 2, 16, false},  {64, 2, 72, false},
  };
  AudioChunk chunk;
  // Fills the chunk with 16 frames first. The refused calls pass another rate, so a partly applied
  // format would show.
  ASSERT_TRUE(chunk.Assign(pcm, 64, 44100, 2, 16, false));
  for (const auto& c : cases) {
    EXPECT_FALSE(
        chunk.Assign(pcm, c.bytes, 22050, c.channels, c.bits, c.is_float))
        << c.channels << " channels, " << c.bits << " bits";
    EXPECT_EQ(44100, chunk.GetSampleRate());
    EXPECT_EQ(16, chunk.GetFrames());
  }
  EXPECT_FALSE(chunk.Assign(nullptr, 64, 44100, 2, 16, false));
}

TEST(AudioChunkTest, AppendsWithinCapacityOnly) {
  const uint8_t first[8] = {0x00, 0x40, 0x00, 0xC0, 0, 0, 0, 0};
  const uint8_t second[4] = {0xFF, 0x7F, 0x00, 0x80};
  AudioChunk chunk;
  chunk.Reserve(32);  // Room for 8 samples.
  ASSERT_TRUE(chunk.Assign(first, 8, 44100, 2, 16, false));
  // The four samples present put the new ones at indexes 4 and 5.
  ASSERT_TRUE(chunk.Append(second, 4, 44100, 2, 16, false));
  EXPECT_EQ(3, chunk.GetFrames());
  EXPECT_EQ(0.5f, chunk.GetData()[0]);
  EXPECT_EQ(32767.0f / 32768, chunk.GetData()[4]);
  EXPECT_EQ(-1.0f, chunk.GetData()[5]);

  // Another rate or channel count leaves the chunk as it was.
  EXPECT_FALSE(chunk.Append(second, 4, 48000, 2, 16, false));
  EXPECT_FALSE(chunk.Append(second, 4, 44100, 1, 16, false));
  EXPECT_EQ(3, chunk.GetFrames());
  EXPECT_EQ(44100, chunk.GetSampleRate());

  // 6 samples held, 4 more would need 40 bytes.
  const uint8_t more[8] = {};
  EXPECT_FALSE(chunk.Append(more, 8, 44100, 2, 16, false));
  EXPECT_EQ(3, chunk.GetFrames());
  // Two more samples bring the total to 8, which fills the 32 bytes exactly.
  ASSERT_TRUE(chunk.Append(more, 4, 44100, 2, 16, false));
  EXPECT_EQ(4, chunk.GetFrames());
}

TEST(AudioChunkTest, AppendWithoutBufferResets) {
  AudioChunk chunk;
  chunk.SetSampleRate(44100);
  chunk.SetChannels(1);
  chunk.SetFrames(5);
  const uint8_t pcm[2] = {};
  // The setters claim 5 frames with no buffer behind them. This failure clears the format, unlike
  // a mismatch of rate or channels.
  EXPECT_FALSE(chunk.Append(pcm, 2, 44100, 1, 16, false));
  EXPECT_EQ(0, chunk.GetSampleRate());
  EXPECT_TRUE(chunk.IsEmpty());
}

TEST(AudioChunkTest, EmptinessAndReset) {
  const uint8_t pcm[4] = {};
  AudioChunk chunk;
  EXPECT_FALSE(chunk.Assign(pcm, 0, 44100, 2, 16, false));  // No buffer.
  chunk.Reserve(16);
  ASSERT_TRUE(chunk.Assign(pcm, 0, 44100, 2, 16, false));
  EXPECT_EQ(44100, chunk.GetSampleRate());
  EXPECT_TRUE(chunk.IsEmpty());  // A format but no frames.

  ASSERT_TRUE(chunk.Assign(pcm, 4, 44100, 2, 16, false));
  chunk.Reset();
  EXPECT_TRUE(chunk.IsEmpty());
  EXPECT_EQ(16, chunk.GetCapacity());
  chunk.FreeBuffer();
  EXPECT_EQ(0, chunk.GetCapacity());
  EXPECT_EQ(nullptr, chunk.GetData());
}

}  // namespace
