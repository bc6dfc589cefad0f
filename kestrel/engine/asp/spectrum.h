#ifndef KESTREL_ENGINE_ASP_SPECTRUM_H_
#define KESTREL_ENGINE_ASP_SPECTRUM_H_

#include <stdint.h>

#include "kestrel/engine/asp/asp.h"
#include "kestrel/engine/asp/fixed_point_real_fft.h"

// The playback spectrum: mixes a block to mono, pre-emphasises it and gives
// the magnitudes of a 2048-point FFT. Bin k (k >= 1) lies at
// k x samples per second / 2048 Hz; the DC bin is never reported.
class Spectrum : public ASP {
 public:
  static constexpr int kFftSize = 2048;
  static constexpr int kMaxMagnitudes = kFftSize / 2;

  Spectrum();

  // After Process: magnitudes of bins 1 .. magnitude_count().
  const float* magnitudes() const { return magnitudes_; }
  int magnitude_count() const { return count_ / 2; }
  // The number of samples analysed in the last call.
  int count() const { return count_; }

  int Process(void* data,
              int* length,
              int samples_per_sec,
              int channels,
              int bits_per_sample,
              bool is_float,
              IAudioChunk* chunk) override;
  void Reset() override;
  int GetId() const override;

 private:
  ~Spectrum() override;

  // The analysed sample count is frames / (step + 1).
  static constexpr int kStep = 1;
  const bool prefilter_ = true;

  int count_ = kFftSize;
  FixedPointRealFft fft_;
  int32_t input_[kFftSize];
  FixedPointRealFft::Bin output_[kFftSize / 2 + 1];
  float magnitudes_[kMaxMagnitudes];
};

#endif  // KESTREL_ENGINE_ASP_SPECTRUM_H_
