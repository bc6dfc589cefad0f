/*
 * Checks the volume curve and its use on small 16-bit mono buffers. The tests cover fixed factors,
 * the shortcut at 100 percent that leaves the chunk empty, the lower bound of SetVolume, and
 * limiting after a boost.
 */
#include "kestrel/engine/asp/volume_amplifier.h"

#include <stdint.h>

#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/audio_chunk.h"

namespace {

TEST(VolumeAmplifierTest, FactorTable) {
  // For 150, 10^(100 / 150) is 4.6416 and 9 / 3.6416 is 2.4714.
  const struct {
    int percent;
    float factor;
  } cases[] = {{110, 1.2656f}, {150, 2.4714f}, {200, 4.1623f}, {100, 1.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(c.factor, VolumeAmplifier::FactorFor(c.percent), 1e-4)
        << c.percent;
}

TEST(VolumeAmplifierTest, FullVolumeLeavesChunkAlone) {
  UnitPtr<VolumeAmplifier> amp = MakeUnit<VolumeAmplifier>();
  EXPECT_EQ(ASP::kVolumeAmplifierId, amp->GetId());
  EXPECT_EQ(100, amp->volume());
  uint8_t pcm[2] = {0x00, 0x40};
  int length = 2;
  AudioChunk chunk;
  EXPECT_EQ(ASP::kProcessed,
            amp->Process(pcm, &length, 44100, 1, 16, false, &chunk));
  EXPECT_TRUE(chunk.IsEmpty());  // Not even filled.

  // The unit only boosts: lower volumes are held at 100.
  amp->SetVolume(0);
  EXPECT_EQ(100, amp->volume());
}

TEST(VolumeAmplifierTest, BoostsAndLimits) {
  UnitPtr<VolumeAmplifier> amp = MakeUnit<VolumeAmplifier>();
  amp->SetVolume(200);
  // 16-bit mono: 0.125, -0.125, 0.5, -0.5.
  uint8_t pcm[8] = {0x00, 0x10, 0x00, 0xF0, 0x00, 0x40, 0x00, 0xC0};
  int length = 8;
  AudioChunk chunk;
  EXPECT_EQ(ASP::kProcessed,
            amp->Process(pcm, &length, 44100, 1, 16, false, &chunk));
  ASSERT_EQ(4, chunk.GetFrames());
  const float factor = VolumeAmplifier::FactorFor(200);
  // 0.125 x 4.1623 is about 0.52, inside the range, so these two are scaled only.
  EXPECT_FLOAT_EQ(0.125f * factor, chunk.GetData()[0]);
  EXPECT_FLOAT_EQ(-0.125f * factor, chunk.GetData()[1]);
  // 0.5 x 4.1623 is about 2.08, so both are cut to the limit exactly.
  EXPECT_EQ(1.0f, chunk.GetData()[2]);
  EXPECT_EQ(-1.0f, chunk.GetData()[3]);
}

}  // namespace
