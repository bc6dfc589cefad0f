// MP3DecoderFilter: decodes MPEG audio frames (Layers I, II and III) into
// signed 16-bit PCM with libmpg123 in feed mode. One input frame can yield
// any number of output samples, so the filter does its own Receive; the
// decoder is rebuilt after every flush or new segment, so nothing from
// before a seek reaches the output after it. Decoder errors drop the sample
// and never stop the stream.

#ifndef KESTREL_MEDIA_MP3_DECODER_FILTER_H_
#define KESTREL_MEDIA_MP3_DECODER_FILTER_H_

#include <stdint.h>

#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/media/mpg123_feed_decoder.h"

// clang-format off
DEFINE_GUID(CLSID_MP3DecoderFilter, 0x829B6B13, 0x68E9, 0x4CD2, 0xAB, 0x2A, 0x4F, 0x89, 0x99, 0x6A, 0x30, 0xF3);
// clang-format on

class MP3DecoderFilter : public base_classes_port::TransformFilter {
 public:
  MP3DecoderFilter(IUnknown* outer, HRESULT* result);

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* input,
                         const CMediaType* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT BeginFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start,
                     REFERENCE_TIME stop,
                     double rate) override;

  const Mpg123FeedDecoder& decoder() const { return decoder_; }

 private:
  ~MP3DecoderFilter() override;

  // Whether |type| is MPEG audio this filter decodes (format aside).
  static bool IsMpegAudioInput(const CMediaType* type);
  static bool IsPcmOutput(const CMediaType* type);
  // Sends |bytes| of PCM downstream stamped from |*timestamp|, which
  // advances when the sample was taken.
  void DeliverPcm(IMediaSample* input,
                  const uint8_t* pcm,
                  size_t bytes,
                  REFERENCE_TIME* timestamp);

  Mpg123FeedDecoder decoder_;
  // The accepted input, used for the output.
  int32_t rate_ = 0;
  int32_t channels_ = 0;
  int32_t bits_per_sample_ = 16;
};

// The in-process factory of the decoder: the new object's own unknown,
// without a reference; null when memory runs out.
IUnknown* CreateMP3DecoderFilter(IUnknown* outer, HRESULT* result);

#endif  // KESTREL_MEDIA_MP3_DECODER_FILTER_H_
