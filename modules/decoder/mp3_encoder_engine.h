// The MP3 recording engine (LAME): encodes the PCM it is given at the
// bit rate it was set to and writes the MP3 through the recorder's file
// access. When the engine goes, it writes the last frames and then
// rewrites the first frame as the tag that gives players the length and
// the encoder's delay and padding.

#ifndef MODULES_DECODER_MP3_ENCODER_ENGINE_H_
#define MODULES_DECODER_MP3_ENCODER_ENGINE_H_

#include <lame/lame.h>

#include <vector>

#include "modules/decoder/encoder_engine.h"

namespace codec_module {

class Mp3EncoderEngine final : public EncoderEngine,
                               public IMP3EncoderSettings {
 public:
  static HRESULT Create(const void* row,
                        IUnknown* outer,
                        REFIID iid,
                        void** out);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return EncoderEngine::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return EncoderEngine::Release(); }

  // IMP3EncoderSettings: a rate LAME cannot make is refused.
  STDMETHODIMP SetBitrate(int kbps) override;

  // IAudioEncoderEngine. Start needs the file access.
  STDMETHODIMP Start(IEncoderCallback* callback,
                     const WAVEFORMATEX* format) override;
  STDMETHODIMP Encode(const void* data, int bytes) override;
  // Writes the last frames and the tag; 0 when they were written.
  STDMETHODIMP Finish() override;

 private:
  Mp3EncoderEngine() = default;
  ~Mp3EncoderEngine() override;

  bool Write(const unsigned char* data, int bytes);

  int kbps_ = 128;
  lame_global_flags* lame_ = nullptr;
  IEncoderCallback* callback_ = nullptr;  // Referenced once started.
  WAVEFORMATEX format_ = {};
  bool finished_ = false;
  std::vector<float> samples_;
  std::vector<unsigned char> mp3_;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_MP3_ENCODER_ENGINE_H_
