// Receivers for audio analysis tests: one keeps the 16-bit sample blocks it
// is given, the other the peak bin of each spectrum.

#ifndef KESTREL_ENGINE_ANALYSIS_ANALYSIS_RECEIVERS_TEST_UTIL_H_
#define KESTREL_ENGINE_ANALYSIS_ANALYSIS_RECEIVERS_TEST_UTIL_H_

#include <stdint.h>

#include <vector>

#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/foundation/velk_unknown.h"

class SampleBlockRecorder : public velk::Unknown, public IAudioSampleReceiver {
 public:
  // |hint|: the block length Prepare() asks for.
  explicit SampleBlockRecorder(int hint) : hint_(hint) {}

  VELK_DECLARE_IUNKNOWN

  int STDMETHODCALLTYPE Prepare(int samples_per_sec) override;
  bool STDMETHODCALLTYPE Receive(IAudioSample* sample) override;

  int prepared_rate = 0;
  std::vector<std::vector<int16_t>> blocks;

 private:
  const int hint_;
};

class SpectrumPeakRecorder : public velk::Unknown,
                             public IAudioSpectrumReceiver {
 public:
  VELK_DECLARE_IUNKNOWN

  bool STDMETHODCALLTYPE Receive(IAudioSpectrum* spectrum) override;

  int count = 0;
  // The strongest bin of each spectrum, the DC bin left out.
  std::vector<int> peak_bins;
};

#endif  // KESTREL_ENGINE_ANALYSIS_ANALYSIS_RECEIVERS_TEST_UTIL_H_
