/*
 * Feeds hand-made PCM through AudioSpectrumGenerator and checks the spectra that come out.
 * MonoSample packs the values into an AudioSample, the generator cuts it into blocks, and
 * RecordingTarget keeps a copy of each spectrum and can refuse further delivery. The tests cover
 * block contents, a short remainder, and input or targets that make Receive return false.
 */
#include "kestrel/engine/analysis/frequency_bands_generator.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/analysis/audio_sample.h"

namespace {

class RecordingTarget : public velk::Unknown, public IAudioSpectrumReceiver {
 public:
  VELK_DECLARE_IUNKNOWN

  bool STDMETHODCALLTYPE Receive(IAudioSpectrum* spectrum) override {
    spectra.emplace_back(spectrum->GetValues(),
                         spectrum->GetValues() + spectrum->GetCount());
    // Evaluated after the push, so the refused spectrum is recorded too: with refuse_after at 1,
    // the first call stores one spectrum and returns false.
    return spectra.size() < refuse_after;
  }

  std::vector<std::vector<int32_t>> spectra;
  size_t refuse_after = 1000;
};

ComPtr<AudioSample> MonoSample(const std::vector<int16_t>& values,
                               int channels = 1,
                               int bits = 16) {
  ComPtr<AudioSample> sample(new AudioSample);
  sample->Init(bits, channels, 44100,
               static_cast<int>(values.size()) / channels);
  // Only 16-bit samples get the values; an 8-bit buffer of the same frame count has half the
  // bytes, so this copy would run past its end.
  if (bits == 16) {
    std::copy(values.begin(), values.end(),
              static_cast<int16_t*>(sample->GetData()));
  }
  return sample;
}

TEST(AudioSpectrumGeneratorTest, OneSpectrumPerBlock) {
  ComPtr<RecordingTarget> target(new RecordingTarget);
  ComPtr<AudioSpectrumGenerator> generator(new AudioSpectrumGenerator(1024));
  EXPECT_EQ(-1, generator->Prepare(44100));  // No target yet.
  generator->SetTarget(target.get());
  EXPECT_EQ(1024, generator->Prepare(44100));
  EXPECT_EQ(-1, generator->Prepare(0));

  // Block 0 a constant (all in the DC bin), block 1 silence, block 2 a sine
  // on bin 64 (amplitude 8000: 4000 in bins 64 and N - 64).
  std::vector<int16_t> values(3072, 0);
  std::fill(values.begin(), values.begin() + 1024, -1000);
  // A real cosine splits evenly between its bin and the mirror bin, hence 8000 / 2 = 4000 at bin
  // 64. Bin 960 lies outside the 513 values delivered.
  for (int n = 0; n < 1024; ++n)
    values[2048 + n] =
        static_cast<int16_t>(lrint(8000 * cos(2 * M_PI * 64 * n / 1024)));
  EXPECT_TRUE(generator->Receive(MonoSample(values).get()));
  ASSERT_EQ(3u, target->spectra.size());
  for (const std::vector<int32_t>& s : target->spectra)
    EXPECT_EQ(513u, s.size());

  // The input was -1000; the spectrum holds magnitudes, so the sign is gone.
  EXPECT_EQ(1000, target->spectra[0][0]);
  EXPECT_EQ(0, *std::max_element(target->spectra[0].begin() + 1,
                                 target->spectra[0].end()));
  EXPECT_EQ(0, *std::max_element(target->spectra[1].begin(),
                                 target->spectra[1].end()));
  const std::vector<int32_t>& sine = target->spectra[2];
  EXPECT_NEAR(4000, sine[64], 1);
  EXPECT_EQ(64, std::max_element(sine.begin(), sine.end()) - sine.begin());
}

TEST(AudioSpectrumGeneratorTest, LeavesTheShortTailOut) {
  ComPtr<RecordingTarget> target(new RecordingTarget);
  ComPtr<AudioSpectrumGenerator> generator(new AudioSpectrumGenerator(1024));
  generator->SetTarget(target.get());
  EXPECT_TRUE(generator->Receive(MonoSample(std::vector<int16_t>(3000)).get()));
  EXPECT_EQ(2u, target->spectra.size());
  // The first call left 3000 - 2 * 1024 = 952 frames over. Together with these 500 they would fill
  // a block, so the unchanged count shows that no remainder is carried between calls.
  EXPECT_TRUE(generator->Receive(MonoSample(std::vector<int16_t>(500)).get()));
  EXPECT_EQ(2u, target->spectra.size());
}

TEST(AudioSpectrumGeneratorTest, RefusesWhatItCannotAnalyse) {
  ComPtr<RecordingTarget> target(new RecordingTarget);
  const std::vector<int16_t> block(2048);

  ComPtr<AudioSpectrumGenerator> generator(new AudioSpectrumGenerator(1024));
  // Has to run before SetTarget, since the same generator is used for the cases below.
  EXPECT_FALSE(generator->Receive(MonoSample(block).get()));  // No target.
  generator->SetTarget(target.get());
  EXPECT_FALSE(generator->Receive(nullptr));
  EXPECT_FALSE(generator->Receive(MonoSample(block, 2).get()));
  EXPECT_FALSE(generator->Receive(MonoSample(block, 1, 8).get()));

  ComPtr<AudioSpectrumGenerator> odd(new AudioSpectrumGenerator(1023));
  odd->SetTarget(target.get());
  // The block holds more than 1023 frames, so it is the transform size that is refused, not the
  // length.
  EXPECT_FALSE(odd->Receive(MonoSample(block).get()));
  EXPECT_TRUE(target->spectra.empty());

  // A target that refuses stops the delivery.
  target->refuse_after = 1;
  // 2048 frames make two blocks; the refusal of the first keeps the second from being delivered.
  EXPECT_FALSE(generator->Receive(MonoSample(block).get()));
  EXPECT_EQ(1u, target->spectra.size());
}

}  // namespace
