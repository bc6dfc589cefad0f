#ifndef KESTREL_ENGINE_ANALYSIS_AUDIO_RESAMPLER_H_
#define KESTREL_ENGINE_ANALYSIS_AUDIO_RESAMPLER_H_

#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/velk_unknown.h"

// Decimates 8- and 16-bit PCM by a whole factor (no low-pass filter) to a
// lower rate, mixing to mono when asked for one channel.
class AudioResampler : public velk::Unknown, public IAudioSampleReceiver {
 public:
  AudioResampler();

  VELK_DECLARE_IUNKNOWN

  // Only 16-bit mono output at a rate above 0 is supported; false (and the
  // resampler stays unconfigured) for anything else.
  bool Configure(int bits_per_sample, int channels, int samples_per_sec);
  int output_samples_per_sec() const { return output_rate_; }
  // `target_hint` is the target's answer to Prepare.
  void SetTarget(IAudioSampleReceiver* target, int target_hint);

  int STDMETHODCALLTYPE Prepare(int samples_per_sec) override;
  bool STDMETHODCALLTYPE Receive(IAudioSample* sample) override;

 private:
  ~AudioResampler() override;

  bool configured() const { return output_rate_ > 0; }
  // Decimation factor for an input rate: its ratio to the output rate,
  // rounded.
  int FactorFor(int input_rate) const;

  ComPtr<IAudioSampleReceiver> target_;
  int output_bits_ = 0;
  int output_channels_ = 0;
  int output_rate_ = 0;
  int target_hint_ = 0;
};

#endif  // KESTREL_ENGINE_ANALYSIS_AUDIO_RESAMPLER_H_
