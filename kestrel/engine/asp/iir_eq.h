#ifndef KESTREL_ENGINE_ASP_IIR_EQ_H_
#define KESTREL_ENGINE_ASP_IIR_EQ_H_

#include <atomic>

#include "kestrel/engine/asp/asp.h"

// Ten-band graphic equaliser: two passes of one-octave IIR band filters per
// sample and channel (up to 8 channels), plus its own preamp.
class IIREq : public ASP {
 public:
  static constexpr int kBands = 10;
  static constexpr int kMaxChannels = 8;

  struct BandCoefficients {
    float beta;
    float alpha;
    float gamma;
    float spare;
  };

  IIREq();

  // Band 0..9 sets that band's gain from `value` (nominally decibels); a
  // negative band sets the equaliser's preamp. Bands above 9 are refused:
  // false, nothing changes.
  bool SetBand(int band, float value);
  bool active() const { return active_.load(std::memory_order_relaxed); }
  float band_gain(int band) const;
  float preamp() const { return preamp_.load(std::memory_order_relaxed); }
  int sample_rate() const { return sample_rate_; }

  // The value-to-gain mappings of a band and of the preamp.
  static float BandGainFor(float value);
  static float PreampFactorFor(float value);
  // The coefficient table used for streams at `stream_rate` (11025, 22050
  // and 48000 have their own; every other rate uses the 44100 Hz table).
  static const BandCoefficients* CoefficientsFor(int stream_rate);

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
  struct History {
    double x[3];
    double y[3];
  };

  ~IIREq() override;

  History first_[kBands][kMaxChannels];
  History second_[kBands][kMaxChannels];
  // Gains are set from host threads while the streaming thread filters.
  std::atomic<float> gains_[kBands];
  std::atomic<float> preamp_;
  std::atomic<bool> active_{false};
  const BandCoefficients* coefficients_;
  int sample_rate_ = 44100;
  // History ring positions: i is the newest, j = i - 1, k = i - 2 (mod 3).
  int i_ = 2;
  int j_ = 1;
  int k_ = 0;
};

#endif  // KESTREL_ENGINE_ASP_IIR_EQ_H_
