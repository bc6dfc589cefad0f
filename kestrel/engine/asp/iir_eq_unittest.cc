/*
 * Checks the equaliser's coefficients, gain mappings and filtering with synthetic sine waves.
 * SinePcm builds the input, Filter sends it through Process with a new chunk, and Unprocessed
 * converts the same bytes without the equaliser as a baseline. Any state that shows up between two
 * Filter calls therefore lives in the equaliser, not in the chunk. Bypass cases compare floats
 * exactly; level cases compare RMS values.
 */
#include "kestrel/engine/asp/iir_eq.h"

#include <math.h>
#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/audio_chunk.h"

namespace {

// Interleaved 16-bit PCM of a sine on every channel.
std::vector<uint8_t> SinePcm(double hz,
                             int rate,
                             int channels,
                             int frames,
                             double amplitude = 0.25) {
  std::vector<uint8_t> pcm;
  for (int f = 0; f < frames; ++f) {
    // The default amplitude peaks at 8192 of 32767, which leaves headroom for a boost before the
    // equaliser clamps at 1.0.
    const int16_t v = static_cast<int16_t>(
        lrint(amplitude * 32767 * sin(2 * M_PI * hz * f / rate)));
    for (int c = 0; c < channels; ++c) {
      pcm.push_back(static_cast<uint8_t>(v));
      pcm.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return pcm;
}

// Takes the bytes by value because Process wants a mutable buffer. The empty chunk is filled from
// them during the call.
std::vector<float> Filter(IIREq* eq,
                          std::vector<uint8_t> pcm,
                          int rate,
                          int channels) {
  AudioChunk chunk;
  int length = static_cast<int>(pcm.size());
  // The equaliser reports kNothingDone even when it has filtered, so tests must look at the
  // samples to see whether it ran.
  EXPECT_EQ(ASP::kNothingDone, eq->Process(pcm.data(), &length, rate, channels,
                                           16, false, &chunk));
  return std::vector<float>(chunk.GetData(),
                            chunk.GetData() + chunk.GetSampleCount());
}

std::vector<float> Unprocessed(const std::vector<uint8_t>& pcm,
                               int rate,
                               int channels) {
  AudioChunk chunk;
  chunk.Assign(pcm.data(), static_cast<int>(pcm.size()), rate, channels, 16,
               false);
  return std::vector<float>(chunk.GetData(),
                            chunk.GetData() + chunk.GetSampleCount());
}

// `from` skips the start, where the filters are still settling; it must be smaller than the
// vector's size.
double Rms(const std::vector<float>& v, size_t from) {
  double sum = 0;
  for (size_t i = from; i < v.size(); ++i)
    sum += v[i] * v[i];
  return sqrt(sum / (v.size() - from));
}

// In each expected row beta + 2 x alpha is 1, which gives the band filter unit gain at its centre:
// 0.90416309 + 2 x 0.047918457 for band 5.
TEST(IIREqTest, CoefficientsAt44100) {
  const IIREq::BandCoefficients* table = IIREq::CoefficientsFor(44100);
  const struct {
    int band;
    float beta, alpha, gamma;
  } cases[] = {
      {0, 0.99688175f, 0.0015591229f, 1.9968623f},
      {5, 0.90416309f, 0.047918457f, 1.8848691f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(c.beta, table[c.band].beta) << c.band;
    EXPECT_FLOAT_EQ(c.alpha, table[c.band].alpha) << c.band;
    EXPECT_FLOAT_EQ(c.gamma, table[c.band].gamma) << c.band;
  }
  // Rates without a table of their own use the 44100 Hz one.
  EXPECT_EQ(table, IIREq::CoefficientsFor(32000));
  // Comparing pointers is enough here, since CoefficientsFor returns the shared table and not a
  // copy.
  EXPECT_EQ(table, IIREq::CoefficientsFor(96000));
  for (int rate : {11025, 22050, 48000})
    EXPECT_NE(table, IIREq::CoefficientsFor(rate)) << rate;
  // Band 7 is 3000 Hz at 11025 Hz and 4000 Hz at 22050 Hz.
  EXPECT_NE(IIREq::CoefficientsFor(22050)[7].gamma,
            IIREq::CoefficientsFor(11025)[7].gamma);
}

TEST(IIREqTest, GainMappings) {
  const struct {
    float value;
    float gain;
  } bands[] = {
      {0.0f, 4.2e-11f}, {12.0f, 0.4079f}, {20.0f, 1.0014f}, {-20.0f, -0.2015f}};
  for (const auto& c : bands)
    EXPECT_NEAR(c.gain, IIREq::BandGainFor(c.value), 1e-4) << c.value;
  // The 1e-4 tolerance above could not tell this tiny value from zero, so it gets a tighter check.
  EXPECT_NEAR(4.2e-11, IIREq::BandGainFor(0.0f), 1e-11);
  EXPECT_NEAR(1.7411, IIREq::PreampFactorFor(8.0f), 1e-4);
  EXPECT_NEAR(1.0, IIREq::PreampFactorFor(0.0f), 1e-6);
}

TEST(IIREqTest, InactiveUntilABandIsSet) {
  UnitPtr<IIREq> eq = MakeUnit<IIREq>();
  EXPECT_EQ(ASP::kEqualizerId, eq->GetId());
  EXPECT_FALSE(eq->active());
  EXPECT_NEAR(1.7411f, eq->preamp(), 1e-4);
  const std::vector<uint8_t> pcm = SinePcm(1000, 44100, 2, 600);
  // The vectors must match exactly: an inactive equaliser does not even apply its preamp, which
  // would scale the samples by 0.87.
  EXPECT_EQ(Unprocessed(pcm, 44100, 2), Filter(eq.get(), pcm, 44100, 2));

  ASSERT_TRUE(eq->SetBand(5, 12.0f));
  EXPECT_TRUE(eq->active());
  EXPECT_NE(Unprocessed(pcm, 44100, 2), Filter(eq.get(), pcm, 44100, 2));

  // The stored gain is then about 4.2e-11, below the activity threshold of 1e-7.
  ASSERT_TRUE(eq->SetBand(5, 0.0f));
  EXPECT_FALSE(eq->active());
  EXPECT_EQ(Unprocessed(pcm, 44100, 2), Filter(eq.get(), pcm, 44100, 2));
}

TEST(IIREqTest, RefusesBandsAboveNine) {
  UnitPtr<IIREq> eq = MakeUnit<IIREq>();
  EXPECT_FALSE(eq->SetBand(10, 12.0f));
  EXPECT_FALSE(eq->SetBand(1000000, 12.0f));
  EXPECT_FALSE(eq->active());
  for (int b = 0; b < IIREq::kBands; ++b)
    EXPECT_NEAR(0.0f, eq->band_gain(b), 1e-9);
  // A negative band sets the equaliser's preamp and leaves it inactive.
  EXPECT_TRUE(eq->SetBand(-1, 0.0f));
  EXPECT_NEAR(1.0f, eq->preamp(), 1e-6);
  EXPECT_FALSE(eq->active());
}

TEST(IIREqTest, BoostsTheBandOfTheSignal) {
  // 8820 frames are 0.2 seconds. The RMS covers the second half, which is 100 whole periods of
  // 1000 Hz.
  const std::vector<uint8_t> pcm = SinePcm(1000, 44100, 1, 8820);
  const double in_rms = Rms(Unprocessed(pcm, 44100, 1), 4410);

  UnitPtr<IIREq> matching = MakeUnit<IIREq>();
  matching->SetBand(5, 12.0f);  // 1000 Hz.
  const double boosted = Rms(Filter(matching.get(), pcm, 44100, 1), 4410);

  UnitPtr<IIREq> distant = MakeUnit<IIREq>();
  distant->SetBand(9, 12.0f);  // 16000 Hz.
  const double untouched = Rms(Filter(distant.get(), pcm, 44100, 1), 4410);

  // Outside its band the equaliser passes about 0.87 of the level (its own
  // preamp x 0.5); inside, the two passes add to that.
  EXPECT_NEAR(0.87, untouched / in_rms, 0.02);
  // The bound is loose. At the band centre the input factor 3.48 times the gain 0.4079 adds 1.42
  // in the first pass, and the second adds 1.42 x 0.4079, or 0.58. With the direct 0.87 the ratio
  // settles near 2.87, a peak of about 0.72, so nothing is clamped.
  EXPECT_GT(boosted / in_rms, 1.3);
}

TEST(IIREqTest, PassesMoreThanEightChannelsUnchanged) {
  UnitPtr<IIREq> eq = MakeUnit<IIREq>();
  // Activates the equaliser, so that only the channel count can be the reason for the bypass.
  eq->SetBand(3, 12.0f);
  const std::vector<uint8_t> pcm = SinePcm(250, 44100, 9, 100);
  EXPECT_EQ(Unprocessed(pcm, 44100, 9), Filter(eq.get(), pcm, 44100, 9));
}

// A rate change selects the rate's table and clears the history once: after
// it, the equaliser behaves like a fresh one that only saw the new rate.
TEST(IIREqTest, RateChangeResetsHistoryOnce) {
  const std::vector<uint8_t> first = SinePcm(440, 44100, 2, 300);
  const std::vector<uint8_t> a = SinePcm(440, 22050, 2, 300);
  const std::vector<uint8_t> b = SinePcm(880, 22050, 2, 301);

  UnitPtr<IIREq> changed = MakeUnit<IIREq>();
  UnitPtr<IIREq> fresh = MakeUnit<IIREq>();
  changed->SetBand(4, 9.0f);
  fresh->SetBand(4, 9.0f);

  // Fills the history at 44100 Hz, which the rate change must then wipe out.
  const std::vector<float> warm = Filter(changed.get(), first, 44100, 2);
  EXPECT_EQ(44100, changed->sample_rate());
  EXPECT_EQ(Filter(fresh.get(), a, 22050, 2),
            Filter(changed.get(), a, 22050, 2));
  EXPECT_EQ(22050, changed->sample_rate());
  // This buffer keeps the rate, so both units go on from the history that the previous one left.
  EXPECT_EQ(Filter(fresh.get(), b, 22050, 2),
            Filter(changed.get(), b, 22050, 2));

  // Without a rate change the history carries over between buffers.
  UnitPtr<IIREq> carried = MakeUnit<IIREq>();
  carried->SetBand(4, 9.0f);
  EXPECT_EQ(warm, Filter(carried.get(), first, 44100, 2));
  // The same input now starts from the history of the first run, so the output differs.
  EXPECT_NE(warm, Filter(carried.get(), first, 44100, 2));
}

}  // namespace
