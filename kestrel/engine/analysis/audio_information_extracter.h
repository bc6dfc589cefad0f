#ifndef KESTREL_ENGINE_ANALYSIS_AUDIO_INFORMATION_EXTRACTER_H_
#define KESTREL_ENGINE_ANALYSIS_AUDIO_INFORMATION_EXTRACTER_H_

#include <memory>

#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/engine/analysis/analysis_decoder.h"
#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/velk_unknown.h"

// File analysis for a host: opens a file with a decoder of its own and
// decodes it block by block, synchronously, into a chain of sample
// receivers. Each extract call replaces the chain and decodes from the
// decoder's current position to the end, or until a receiver refuses.
class AudioInformationExtracter : public velk::Unknown,
                                  public IAudioInformationExtracter {
 public:
  // `decoder_factory` makes a new decoder for every Open.
  explicit AudioInformationExtracter(AnalysisDecoderFactory decoder_factory);

  // What the library's export hands out: E_POINTER for a null `out`, else a
  // new extracter with one reference in `out`.
  static HRESULT Create(AnalysisDecoderFactory decoder_factory,
                        IAudioInformationExtracter** out);

  VELK_DECLARE_IUNKNOWN

  bool STDMETHODCALLTYPE Open(const wchar_t* path) override;
  bool STDMETHODCALLTYPE Seek(double seconds) override;
  void STDMETHODCALLTYPE GetFormat(int* bits_per_sample,
                                   int* channels,
                                   int* samples_per_sec,
                                   int64_t* total_frames,
                                   int* bit_rate) override;
  bool STDMETHODCALLTYPE ExtractResampled(int bits_per_sample,
                                          int channels,
                                          int samples_per_sec,
                                          bool down_mix,
                                          IUnknown* receiver) override;
  bool STDMETHODCALLTYPE ExtractSpectrum(const int* channel_map,
                                         int count,
                                         int fft_size,
                                         IUnknown** targets) override;
  bool STDMETHODCALLTYPE ExtractChannel(const int* channel_map,
                                        int count,
                                        int unused,
                                        IUnknown** receivers) override;

 private:
  ~AudioInformationExtracter() override;

  // Makes `receiver` the chain for the open file after asking it for its
  // block wish. False without a file, or when the receiver refuses.
  bool AttachReceiver(IAudioSampleReceiver* receiver);
  // Decodes into the attached chain.
  void Run();

  const AnalysisDecoderFactory decoder_factory_;
  ComPtr<IAudioSampleReceiver> receiver_;
  std::unique_ptr<AnalysisDecoder> decoder_;
  int block_hint_ = 0;
};

#endif  // KESTREL_ENGINE_ANALYSIS_AUDIO_INFORMATION_EXTRACTER_H_
