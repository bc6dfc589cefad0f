#ifndef KESTREL_ENGINE_ASP_PREAMP_H_
#define KESTREL_ENGINE_ASP_PREAMP_H_

#include <atomic>

#include "kestrel/engine/asp/asp.h"

// First unit of the chain: a plain gain within -20..20 dB, without limiting
// (the conversion back to PCM limits).
class Preamp : public ASP {
 public:
  Preamp();

  // Stores the gain in tenths of a decibel, held within -200..200.
  void SetGain(float db);
  float gain_tenths() const { return tenths_.load(std::memory_order_relaxed); }
  // The linear factor for the stored gain: 10^(tenths / 200).
  float factor() const;

  int Process(void* data,
              int* length,
              int samples_per_sec,
              int channels,
              int bits_per_sample,
              bool is_float,
              IAudioChunk* chunk) override;
  int GetId() const override;

 private:
  ~Preamp() override;

  // Written by host threads while the streaming thread reads it.
  std::atomic<float> tenths_{0.0f};
};

#endif  // KESTREL_ENGINE_ASP_PREAMP_H_
