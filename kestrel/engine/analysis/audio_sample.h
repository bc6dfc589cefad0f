/*
 * A reference-counted PCM block that carries its format along the receiver chain, sized by Init
 * before its data is filled.
 */
#ifndef KESTREL_ENGINE_ANALYSIS_AUDIO_SAMPLE_H_
#define KESTREL_ENGINE_ANALYSIS_AUDIO_SAMPLE_H_

#include <stdint.h>

#include <vector>

#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/foundation/velk_unknown.h"

class AudioSample : public velk::Unknown, public IAudioSample {
 public:
  AudioSample();

  VELK_DECLARE_IUNKNOWN

  void STDMETHODCALLTYPE Init(int bits_per_sample,
                              int channels,
                              int samples_per_sec,
                              int frames) override;
  void STDMETHODCALLTYPE SetFrames(int frames) override;
  int STDMETHODCALLTYPE GetBitsPerSample() override;
  int STDMETHODCALLTYPE GetChannels() override;
  int STDMETHODCALLTYPE GetSamplesPerSec() override;
  int STDMETHODCALLTYPE GetFrames() override;
  // The pointer belongs to the sample, and an Init that enlarges the buffer can make it invalid.
  void* STDMETHODCALLTYPE GetData() override;

 private:
  ~AudioSample() override;

  int bits_per_sample_ = 0;
  int channels_ = 0;
  int samples_per_sec_ = 0;
  int frames_ = 0;
  // Sized by Init; holds more than the current frames need after SetFrames has lowered the count.
  std::vector<uint8_t> data_;
};

#endif  // KESTREL_ENGINE_ANALYSIS_AUDIO_SAMPLE_H_
