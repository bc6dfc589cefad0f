/*
 * Checks the preamp's decibel mapping and its scaling of real samples, including a chunk that is
 * already filled and one that stays empty.
 */
#include "kestrel/engine/asp/preamp.h"

#include <stdint.h>

#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/audio_chunk.h"

namespace {

TEST(PreampTest, GainTable) {
  const struct {
    float db;
    float tenths;
    float factor;
  } cases[] = {
      {0.0f, 0.0f, 1.0f},        {6.0f, 60.0f, 1.99526f},
      {-6.0f, -60.0f, 0.50119f}, {20.0f, 200.0f, 10.0f},
      {30.0f, 200.0f, 10.0f},    {-35.0f, -200.0f, 0.1f},
  };
  UnitPtr<Preamp> preamp = MakeUnit<Preamp>();
  for (const auto& c : cases) {
    preamp->SetGain(c.db);
    EXPECT_FLOAT_EQ(c.tenths, preamp->gain_tenths()) << c.db;
    EXPECT_NEAR(c.factor, preamp->factor(), 1e-5) << c.db;
  }
}

TEST(PreampTest, ScalesWithoutLimiting) {
  UnitPtr<Preamp> preamp = MakeUnit<Preamp>();
  EXPECT_EQ(ASP::kPreampId, preamp->GetId());
  preamp->SetGain(20.0f);
  // 16-bit mono: 0.5 and -0.25.
  uint8_t pcm[4] = {0x00, 0x40, 0x00, 0xE0};
  int length = 4;
  AudioChunk chunk;
  EXPECT_EQ(ASP::kProcessed,
            preamp->Process(pcm, &length, 44100, 1, 16, false, &chunk));
  ASSERT_EQ(2, chunk.GetFrames());
  // 20 dB is a factor of 10, so 0.5 becomes 5.0, well beyond full scale.
  EXPECT_FLOAT_EQ(5.0f, chunk.GetData()[0]);
  EXPECT_FLOAT_EQ(-2.5f, chunk.GetData()[1]);
  EXPECT_EQ(4, length);

  // An already filled chunk is processed as it is, not refilled.
  EXPECT_EQ(ASP::kProcessed,
            preamp->Process(pcm, &length, 44100, 1, 16, false, &chunk));
  // The chunk still holds 5.0, which is multiplied again; a refill from pcm would give 5.0.
  EXPECT_FLOAT_EQ(50.0f, chunk.GetData()[0]);

  // With no input bytes there is nothing to scale, so the call does not report kProcessed.
  AudioChunk empty;
  int zero = 0;
  EXPECT_EQ(ASP::kNothingDone,
            preamp->Process(pcm, &zero, 44100, 1, 16, false, &empty));
}

}  // namespace
