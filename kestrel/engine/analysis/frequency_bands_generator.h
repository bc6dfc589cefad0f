#ifndef KESTREL_ENGINE_ANALYSIS_FREQUENCY_BANDS_GENERATOR_H_
#define KESTREL_ENGINE_ANALYSIS_FREQUENCY_BANDS_GENERATOR_H_

#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/velk_unknown.h"

// Turns 16-bit mono blocks into magnitude spectra of `fft_size` points (no
// window, no scaling of the input) for its target.
class AudioSpectrumGenerator : public velk::Unknown,
                               public IAudioSampleReceiver {
 public:
  explicit AudioSpectrumGenerator(int fft_size);

  VELK_DECLARE_IUNKNOWN

  void SetTarget(IAudioSpectrumReceiver* target);

  // `fft_size` when a target exists and the rate is above 0, else -1.
  int STDMETHODCALLTYPE Prepare(int samples_per_sec) override;
  // Delivers one spectrum of fft_size / 2 + 1 values (DC included) per
  // whole block of fft_size frames; a shorter remainder at the end of the
  // file is not analysed.
  bool STDMETHODCALLTYPE Receive(IAudioSample* sample) override;

 private:
  ~AudioSpectrumGenerator() override;

  ComPtr<IAudioSpectrumReceiver> target_;
  const int fft_size_;
};

#endif  // KESTREL_ENGINE_ANALYSIS_FREQUENCY_BANDS_GENERATOR_H_
