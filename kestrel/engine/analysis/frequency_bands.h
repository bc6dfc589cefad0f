/*
 * A reference-counted array of spectrum values, sized by its producer and then handed to a
 * receiver.
 */
#ifndef KESTREL_ENGINE_ANALYSIS_FREQUENCY_BANDS_H_
#define KESTREL_ENGINE_ANALYSIS_FREQUENCY_BANDS_H_

#include <stdint.h>

#include <vector>

#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/foundation/velk_unknown.h"

class AudioSpectrum : public velk::Unknown, public IAudioSpectrum {
 public:
  AudioSpectrum();

  VELK_DECLARE_IUNKNOWN

  void STDMETHODCALLTYPE SetSize(int n) override;
  int STDMETHODCALLTYPE GetCount() override;
  int32_t* STDMETHODCALLTYPE GetValues() override;

 private:
  ~AudioSpectrum() override;

  // GetValues points into this array, so a SetSize that enlarges it can make earlier pointers
  // invalid.
  std::vector<int32_t> values_;
};

#endif  // KESTREL_ENGINE_ANALYSIS_FREQUENCY_BANDS_H_
