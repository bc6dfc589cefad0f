// The module's audio decoder, one class per decoder row of format_rows.h:
// takes a stream of one of its row's codecs from the module's splitters or
// the core's own (Matroska and WAVE tracks of codecs the core has no
// decoder for) and delivers integer PCM (the only audio the core's signal
// processing filter takes), in samples of at most a tenth of a second.

#ifndef MODULES_DECODER_AUDIO_DECODER_FILTER_H_
#define MODULES_DECODER_AUDIO_DECODER_FILTER_H_

#include <stdint.h>

#include <memory>

#include "modules/decoder/format_rows.h"
#include "modules/decoder/module_lifetime.h"
#include "modules/decoder/stream_decoder.h"
#include "platform/dshow/baseclasses.h"

namespace codec_module {

class AudioDecoderFilter final : public CTransformFilter, private ModuleObject {
 public:
  // The class object's creation function for a decoder row.
  static HRESULT Create(const void* row,
                        IUnknown* outer,
                        REFIID iid,
                        void** out);

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* input,
                         const CMediaType* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT SetMediaType(PIN_DIRECTION direction,
                       const CMediaType* type) override;
  HRESULT BreakConnect(PIN_DIRECTION direction) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start,
                     REFERENCE_TIME stop,
                     double rate) override;

 private:
  AudioDecoderFilter(const DecoderRow& row, IUnknown* outer);
  ~AudioDecoderFilter() override;

  // Delivers |frames| of PCM in as many output samples as it takes. Under
  // the receive lock.
  HRESULT DeliverPcm(const uint8_t* pcm, int frames, int64_t start);
  StreamDecoder::Sink PcmSink(HRESULT* result);

  const DecoderRow& row_;
  std::unique_ptr<StreamDecoder> decoder_;
  PcmFormat format_;
  // Whether packets come with the module's trim header in front.
  bool framed_ = true;
  bool discontinuity_ = true;  // Under the receive lock.
};

}  // namespace codec_module

#endif  // MODULES_DECODER_AUDIO_DECODER_FILTER_H_
