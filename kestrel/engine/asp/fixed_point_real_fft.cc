/*
 * Runs a real-input FFT on 32-bit integers: Transform converts them to float, has the KISS FFT
 * library compute the bins and rounds these back to integers. The constructor prepares the state
 * and the work buffers that each call reuses, so calls on one object must not overlap.
 */
#include "kestrel/engine/asp/fixed_point_real_fft.h"

#include <math.h>
#include <stdlib.h>

#include <limits>

#include "kestrel/engine/asp/kissfft_library.h"

namespace {

// Rounds halves upward: with size 4, 10 becomes 3 and -10 becomes -2. Limits are applied before
// the cast, which is undefined for values out of range.
int32_t ScaleToInt(float value, int size) {
  const double scaled = floor(static_cast<double>(value) / size + 0.5);
  if (scaled >= std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (scaled <= std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(scaled);
}

}  // namespace

void FixedPointRealFft::ConfigDeleter::operator()(
    kiss_fftr_state* config) const {
  kiss_fftr_free(config);
}

FixedPointRealFft::FixedPointRealFft(int size)
    : size_(size),
      config_(size > 0 && KissFftLibrary::Get()
                  ? KissFftLibrary::Get()->kiss_fftr_alloc(size,
                                                           0,
                                                           nullptr,
                                                           nullptr)
                  : nullptr) {
  if (!config_)
    return;
  time_.resize(size);
  // A size of 8 gives 5 bins, or 10 floats.
  frequency_.resize((size / 2 + 1) * 2);
}

FixedPointRealFft::~FixedPointRealFft() = default;

void FixedPointRealFft::Transform(const int32_t* input, Bin* output) {
  for (int i = 0; i < size_; ++i)
    time_[i] = static_cast<float>(input[i]);
  static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float),
                "bins are pairs of floats");
  KissFftLibrary::Get()->kiss_fftr(
      config_.get(), time_.data(),
      reinterpret_cast<kiss_fft_cpx*>(frequency_.data()));
  const int bins = size_ / 2 + 1;
  for (int k = 0; k < bins; ++k) {
    output[k].re = ScaleToInt(frequency_[2 * k], size_);
    output[k].im = ScaleToInt(frequency_[2 * k + 1], size_);
  }
}
