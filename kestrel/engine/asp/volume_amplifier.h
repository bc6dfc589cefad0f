#ifndef KESTREL_ENGINE_ASP_VOLUME_AMPLIFIER_H_
#define KESTREL_ENGINE_ASP_VOLUME_AMPLIFIER_H_

#include <atomic>

#include "kestrel/engine/asp/asp.h"

// Last unit of the chain: boosts beyond full volume (100 %) and limits the
// result to -1..1. At exactly 100 it does nothing at all.
class VolumeAmplifier : public ASP {
 public:
  VolumeAmplifier();

  // Percent; values below 100 are held at 100 (the unit only boosts, and the
  // factor is undefined at 0).
  void SetVolume(int percent);
  int volume() const { return volume_.load(std::memory_order_relaxed); }
  // The linear factor for a volume: 9 / (10^(100 / percent) - 1).
  static float FactorFor(int percent);

  int Process(void* data,
              int* length,
              int samples_per_sec,
              int channels,
              int bits_per_sample,
              bool is_float,
              IAudioChunk* chunk) override;
  int GetId() const override;

 private:
  ~VolumeAmplifier() override;

  std::atomic<int> volume_{100};
};

#endif  // KESTREL_ENGINE_ASP_VOLUME_AMPLIFIER_H_
