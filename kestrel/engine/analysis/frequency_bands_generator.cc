/*
 * Turns blocks of 16-bit mono samples into magnitude spectra. Prepare asks for blocks of the
 * transform size, and Receive then cuts each block into consecutive windows without overlap and
 * sends one spectrum per window to the target.
 */
#include "kestrel/engine/analysis/frequency_bands_generator.h"

#include <math.h>
#include <stdint.h>

#include <vector>

#include "kestrel/engine/analysis/frequency_bands.h"
#include "kestrel/engine/asp/fixed_point_real_fft.h"

AudioSpectrumGenerator::AudioSpectrumGenerator(int fft_size)
    : fft_size_(fft_size) {}

AudioSpectrumGenerator::~AudioSpectrumGenerator() = default;

void AudioSpectrumGenerator::SetTarget(IAudioSpectrumReceiver* target) {
  target_ = target;
}

int AudioSpectrumGenerator::Prepare(int samples_per_sec) {
  return target_ && samples_per_sec > 0 ? fft_size_ : -1;
}

bool AudioSpectrumGenerator::Receive(IAudioSample* sample) {
  if (!sample || !target_ || fft_size_ <= 0 || sample->GetChannels() != 1 ||
      sample->GetBitsPerSample() != 16) {
    return false;
  }
  // Frames beyond the last whole window are dropped: 3140 frames at size 1024 give 3 spectra and
  // leave 68 unused. A block with no whole window still counts as success.
  const int blocks = sample->GetFrames() / fft_size_;
  if (blocks == 0)
    return true;

  FixedPointRealFft fft(fft_size_);
  if (!fft.valid())
    return false;
  const int bins = fft_size_ / 2 + 1;
  std::vector<int32_t> input(fft_size_);
  std::vector<FixedPointRealFft::Bin> output(bins);
  // One object serves all windows of the block, so a target that keeps values must copy them
  // before it returns.
  ComPtr<AudioSpectrum> spectrum(new AudioSpectrum);
  spectrum->SetSize(bins);

  const int16_t* samples = static_cast<const int16_t*>(sample->GetData());
  for (int block = 0; block < blocks; ++block) {
    const int16_t* in = samples + static_cast<size_t>(block) * fft_size_;
    for (int i = 0; i < fft_size_; ++i)
      input[i] = in[i];
    fft.Transform(input.data(), output.data());
    int32_t* values = spectrum->GetValues();
    for (int k = 0; k < bins; ++k) {
      const long double re = output[k].re;
      const long double im = output[k].im;
      // The magnitude of the complex bin, cut to a whole number: parts 3 and 4 give 5.
      values[k] = static_cast<int32_t>(sqrtl(re * re + im * im));
    }
    if (!target_->Receive(spectrum.get()))
      return false;
  }
  return true;
}
