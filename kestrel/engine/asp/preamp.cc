/*
 * Multiplies every sample of a chunk by one linear factor, derived from a gain that host threads
 * may change at any time.
 */
#include "kestrel/engine/asp/preamp.h"

#include <math.h>

#include <algorithm>

#include "kestrel/engine/asp/audio_chunk_interface.h"

Preamp::Preamp() = default;

Preamp::~Preamp() = default;

void Preamp::SetGain(float db) {
  tenths_.store(std::clamp(db * 10.0f, -200.0f, 200.0f),
                std::memory_order_relaxed);
}

float Preamp::factor() const {
  // Tenths / 10 is decibels, and decibels / 20 is the exponent: 60 gives 10^0.3, about 1.995.
  return static_cast<float>(pow(10.0, gain_tenths() / 200.0));
}

int Preamp::Process(void* data,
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
  // Read once, so a gain change takes effect from the next chunk.
  const float gain = factor();
  float* samples = chunk->GetData();
  const int count = chunk->GetSampleCount();
  for (int i = 0; i < count; ++i)
    samples[i] *= gain;
  return kProcessed;
}

int Preamp::GetId() const {
  return kPreampId;
}
