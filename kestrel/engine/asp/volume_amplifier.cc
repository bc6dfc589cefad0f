/*
 * Scales the samples of a chunk by a factor derived from a volume percentage. SetVolume stores the
 * percentage atomically; Process reads it once per block and, unless it is 100, has PrepareChunk
 * ready the chunk, then multiplies and clamps in place.
 */
#include "kestrel/engine/asp/volume_amplifier.h"

#include <math.h>

#include <algorithm>

#include "kestrel/engine/asp/audio_chunk_interface.h"

VolumeAmplifier::VolumeAmplifier() = default;

VolumeAmplifier::~VolumeAmplifier() = default;

void VolumeAmplifier::SetVolume(int percent) {
  volume_.exchange(std::max(percent, 100), std::memory_order_relaxed);
}

// static
float VolumeAmplifier::FactorFor(int percent) {
  // At 200, 10^0.5 is 3.1623, and 9 / 2.1623 gives 4.1623; at 100 it is 9 / 9 = 1.
  return static_cast<float>(9.0 / (pow(10.0, 100.0 / percent) - 1.0));
}

int VolumeAmplifier::Process(void* data,
                             int* length,
                             int samples_per_sec,
                             int channels,
                             int bits_per_sample,
                             bool is_float,
                             IAudioChunk* chunk) {
  // One read, so the test and the factor agree even if SetVolume runs meanwhile.
  const int percent = volume();
  if (percent == 100)
    return kProcessed;
  if (!PrepareChunk(data, length, samples_per_sec, channels, bits_per_sample,
                    is_float, chunk)) {
    return kNothingDone;
  }
  const float factor = FactorFor(percent);
  float* samples = chunk->GetData();
  const int count = chunk->GetSampleCount();
  for (int i = 0; i < count; ++i)
    samples[i] = std::clamp(samples[i] * factor, -1.0f, 1.0f);
  return kProcessed;
}

int VolumeAmplifier::GetId() const {
  return kVolumeAmplifierId;
}
