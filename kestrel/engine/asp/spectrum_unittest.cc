/*
 * Checks the spectrum with generated tones, whose peak bins and magnitudes can be worked out
 * independently. TonePcm builds 16-bit blocks, Analyse runs them through a unit with a fresh
 * chunk, and SpectrumPeakBin reads the result. One test compares every reported bin with a
 * directly summed transform; further tests cover silence, reset, long blocks and empty input.
 */
#include "kestrel/engine/asp/spectrum.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/audio_chunk.h"

namespace {

// 16-bit PCM; channel c carries the sum of sines tones[c] (Hz, amplitude).
std::vector<uint8_t> TonePcm(
    const std::vector<std::vector<std::pair<double, double>>>& tones,
    int rate,
    int frames) {
  std::vector<uint8_t> pcm;
  for (int f = 0; f < frames; ++f) {
    for (const auto& channel : tones) {
      double v = 0;
      for (const auto& [hz, amplitude] : channel)
        v += amplitude * sin(2 * M_PI * hz * f / rate);
      // The summed amplitudes of a channel must stay within 1, or the value no longer fits
      // int16_t.
      const int16_t s = static_cast<int16_t>(lrint(v * 32767));
      // Low byte first, as 16-bit PCM is stored.
      pcm.push_back(static_cast<uint8_t>(s));
      pcm.push_back(static_cast<uint8_t>(s >> 8));
    }
  }
  return pcm;
}

void Analyse(Spectrum* spectrum,
             std::vector<uint8_t> pcm,
             int rate,
             int channels) {
  AudioChunk chunk;
  int length = static_cast<int>(pcm.size());
  // A failure here returns from this helper only; the calling test goes on.
  ASSERT_EQ(ASP::kProcessed, spectrum->Process(pcm.data(), &length, rate,
                                               channels, 16, false, &chunk));
}

int SpectrumPeakBin(const Spectrum& spectrum) {
  const float* m = spectrum.magnitudes();
  return static_cast<int>(std::max_element(m, m + spectrum.magnitude_count()) -
                          m) +
         1;  // Magnitude 0 is bin 1.
}

TEST(SpectrumTest, SinePeaksInItsBin) {
  const struct {
    double hz;
    int rate;
  } cases[] = {{1000, 44100}, {1000, 48000}, {5000, 44100}, {440, 22050}};
  for (const auto& c : cases) {
    UnitPtr<Spectrum> spectrum = MakeUnit<Spectrum>();
    EXPECT_EQ(ASP::kSpectrumId, spectrum->GetId());
    Analyse(spectrum.get(),
            TonePcm({{{c.hz, 0.5}}, {{c.hz, 0.5}}}, c.rate, 4096), c.rate, 2);
    // Half of the 4,096 frames, which is just the transform size.
    EXPECT_EQ(2048, spectrum->count());
    EXPECT_EQ(1024, spectrum->magnitude_count());
    // 1000 Hz at 44,100 Hz gives 1000 x 2048 / 44,100 = 46.4, so bin 46; 440 Hz at 22,050 gives
    // 40.9, so bin 41.
    EXPECT_EQ(lrint(c.hz * Spectrum::kFftSize / c.rate),
              SpectrumPeakBin(*spectrum))
        << c.hz << " Hz at " << c.rate;
  }
}

// The magnitudes are those of a 2048-point transform, scaled down by 2048,
// of the mono mix x 4000 after pre-emphasis, zero beyond the analysed
// samples. A fixed-point transform may differ by one unit.
TEST(SpectrumTest, MatchesDirectTransformWithinOneUnit) {
  // 2,000 frames give 1,000 analysed samples, less than the transform size, so this also covers
  // zero padding.
  const int frames = 2000;
  const std::vector<uint8_t> pcm =
      TonePcm({{{300, 0.6}, {7000, 0.2}}, {{1200, 0.3}}}, 44100, frames);
  UnitPtr<Spectrum> spectrum = MakeUnit<Spectrum>();
  Analyse(spectrum.get(), pcm, 44100, 2);
  const int count = frames / 2;
  ASSERT_EQ(count, spectrum->count());
  ASSERT_EQ(count / 2, spectrum->magnitude_count());

  AudioChunk chunk;
  chunk.Assign(pcm.data(), static_cast<int>(pcm.size()), 44100, 2, 16, false);
  std::vector<int32_t> x(count);
  for (int i = 0; i < count; ++i) {
    // Same float mean and truncation as the unit; rounding instead could shift inputs by one.
    const float mono =
        (chunk.GetData()[2 * i] + chunk.GetData()[2 * i + 1]) * 0.5f;
    x[i] = static_cast<int32_t>(mono * 4000.0);
  }
  // Runs forward in place, so each step uses the already filtered neighbour, as the unit does.
  for (int i = 1; i < count; ++i)
    x[i] -= x[i - 1] / 2;

  for (int k = 1; k <= count / 2; ++k) {
    std::complex<double> sum = 0;
    // Samples from count to 2047 are zero and add nothing to the sum.
    for (int n = 0; n < count; ++n)
      sum += std::polar(static_cast<double>(x[n]), -2 * M_PI * k * n / 2048);
    EXPECT_NEAR(std::abs(sum) / 2048, spectrum->magnitudes()[k - 1], 1.0)
        << "bin " << k;
  }
}

TEST(SpectrumTest, SilenceAndReset) {
  UnitPtr<Spectrum> spectrum = MakeUnit<Spectrum>();
  Analyse(spectrum.get(), TonePcm({{{1000, 0.5}}}, 44100, 4096), 44100, 1);
  // Index 45 is bin 46, where the 1000 Hz tone peaks.
  EXPECT_GT(spectrum->magnitudes()[45], 0.0f);
  spectrum->Reset();
  EXPECT_EQ(0.0f, spectrum->magnitudes()[45]);

  // 8,192 bytes are 2,048 stereo frames, so 1,024 samples and 512 magnitudes are checked.
  Analyse(spectrum.get(), std::vector<uint8_t>(8192, 0), 44100, 2);
  const float* m = spectrum->magnitudes();
  EXPECT_TRUE(std::all_of(m, m + spectrum->magnitude_count(),
                          [](float v) { return v == 0.0f; }));
}

// Blocks longer than 4096 frames would overrun the transform's input: only
// the first 2048 samples are analysed.
TEST(SpectrumTest, HoldsLongBlocksToTheTransformSize) {
  UnitPtr<Spectrum> spectrum = MakeUnit<Spectrum>();
  Analyse(spectrum.get(), TonePcm({{{1000, 0.5}}}, 44100, 10000), 44100, 1);
  // 10,000 / 2 = 5,000 samples, held to 2,048.
  EXPECT_EQ(2048, spectrum->count());
  EXPECT_EQ(46, SpectrumPeakBin(*spectrum));
}

TEST(SpectrumTest, EmptyInputDoesNothing) {
  UnitPtr<Spectrum> spectrum = MakeUnit<Spectrum>();
  AudioChunk chunk;
  int length = 0;
  uint8_t byte = 0;
  EXPECT_EQ(ASP::kNothingDone,
            spectrum->Process(&byte, &length, 44100, 2, 16, false, &chunk));
}

}  // namespace
