/*
 * Stores one spectrum's values; sizes of 0 or less are ignored, and an empty spectrum yields a
 * null pointer.
 */
#include "kestrel/engine/analysis/frequency_bands.h"

AudioSpectrum::AudioSpectrum() = default;

AudioSpectrum::~AudioSpectrum() = default;

void AudioSpectrum::SetSize(int n) {
  if (n > 0)
    values_.resize(n);
}

int AudioSpectrum::GetCount() {
  return static_cast<int>(values_.size());
}

int32_t* AudioSpectrum::GetValues() {
  return values_.empty() ? nullptr : values_.data();
}
