// The M4A recording engine: FFmpeg's AAC encoder into an MP4 audio file
// written at the path it was given. The file is complete once the engine
// is finished, which it does by itself when it goes.

#ifndef MODULES_DECODER_M4A_ENCODER_ENGINE_H_
#define MODULES_DECODER_M4A_ENCODER_ENGINE_H_

#include <string>
#include <vector>

#include "modules/decoder/encoder_engine.h"
#include "modules/decoder/ffmpeg.h"

struct AVAudioFifo;

namespace codec_module {

class M4aEncoderEngine final : public EncoderEngine,
                               public IM4AEncoderSettings {
 public:
  static HRESULT Create(const void* row,
                        IUnknown* outer,
                        REFIID iid,
                        void** out);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return EncoderEngine::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return EncoderEngine::Release(); }

  // IM4AEncoderSettings.
  STDMETHODIMP SetBitrate(int kbps) override;
  STDMETHODIMP SetOutputPath(const wchar_t* path) override;

  // IAudioEncoderEngine. Start opens the file; the callback is not used.
  STDMETHODIMP Start(IEncoderCallback* callback,
                     const WAVEFORMATEX* format) override;
  STDMETHODIMP Encode(const void* data, int bytes) override;
  // Encodes what is left and closes the file; 0 when it is complete.
  STDMETHODIMP Finish() override;

 private:
  M4aEncoderEngine() = default;
  ~M4aEncoderEngine() override;

  bool OpenOutput(const WAVEFORMATEX& format);
  // Encodes whole frames from the queue; with |last|, the rest as well.
  bool EncodeQueued(bool last);
  bool SendFrame(AVFrame* frame);
  void Close();

  int kbps_ = 128;
  std::string path_;
  WAVEFORMATEX format_ = {};
  AVFormatContext* output_ = nullptr;
  CodecContextPtr encoder_;
  AVStream* stream_ = nullptr;
  AVAudioFifo* queue_ = nullptr;
  FramePtr frame_;
  PacketPtr packet_;
  int64_t next_pts_ = 0;
  bool started_ = false;
  bool finished_ = false;
  std::vector<float> samples_;
  std::vector<float*> planes_;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_M4A_ENCODER_ENGINE_H_
