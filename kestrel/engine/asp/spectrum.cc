/*
 * Turns the start of each block into FFT magnitudes. Process mixes frames to mono, scales them to
 * integers, filters them in place, runs the transform and takes the length of each complex bin.
 * input_, output_ and magnitudes_ are reused between calls, and count_ tells how many results are
 * current.
 */
#include "kestrel/engine/asp/spectrum.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "kestrel/engine/asp/audio_chunk_interface.h"

namespace {

constexpr double kInputScale = 4000.0;

int32_t TruncateToInt(double value) {
  // Chunks filled from integer PCM stay within -1..1; float input may not.
  return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

Spectrum::Spectrum() : fft_(kFftSize) {
  Reset();
}

Spectrum::~Spectrum() = default;

int Spectrum::Process(void* data,
                      int* length,
                      int samples_per_sec,
                      int channels,
                      int bits_per_sample,
                      bool is_float,
                      IAudioChunk* chunk) {
  if (!PrepareChunk(data, length, samples_per_sec, channels, bits_per_sample,
                    is_float, chunk)) {
    return kNothingDone;
  }
  // More than 2 x kFftSize frames would overrun the input: analyse the first
  // kFftSize only.
  count_ = std::min(chunk->GetFrames() / (kStep + 1), kFftSize);
  // Clears old samples so that a short block is padded with zeros.
  memset(input_, 0, sizeof(input_));

  const float* samples = chunk->GetData();
  const int chunk_channels = chunk->GetChannels();
  for (int f = 0; f < count_; ++f) {
    const float* frame = samples + static_cast<size_t>(f) * chunk_channels;
    float value = frame[0];
    for (int c = 1; c < chunk_channels; ++c)
      value = (value + frame[c]) * 0.5f;
    input_[f] = TruncateToInt(value * kInputScale);
  }

  if (prefilter_) {
    // input_[i - 1] is already filtered, so the filter is recursive: 1000, 1000, 1000 becomes
    // 1000, 500, 750.
    for (int i = 1; i < count_; ++i)
      input_[i] -= input_[i - 1] / 2;
  }

  fft_.Transform(input_, output_);
  for (int i = 0; i < count_ / 2; ++i) {
    // Bin 0 is skipped. 64-bit products keep re * re + im * im from overflowing 32 bits.
    const int64_t re = output_[i + 1].re;
    const int64_t im = output_[i + 1].im;
    magnitudes_[i] =
        static_cast<float>(sqrt(static_cast<double>(re * re + im * im)));
  }
  return kProcessed;
}

void Spectrum::Reset() {
  memset(magnitudes_, 0, sizeof(magnitudes_));
  memset(input_, 0, sizeof(input_));
  memset(output_, 0, sizeof(output_));
}

int Spectrum::GetId() const {
  return kSpectrumId;
}
