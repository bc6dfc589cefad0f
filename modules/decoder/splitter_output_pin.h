// An output pin of the FFmpeg splitter: one audio stream of the file, in
// the media type codec_media_type.h describes. Packets are delivered on the
// splitter's demux thread; the pin answers the position questions of the
// graph (IMediaSeeking, through its splitter) and the core's question for
// the stream's format (IGetAudioInfo).

#ifndef MODULES_DECODER_SPLITTER_OUTPUT_PIN_H_
#define MODULES_DECODER_SPLITTER_OUTPUT_PIN_H_

#include <stdint.h>

#include "kestrel/splitter_interfaces.h"
#include "modules/decoder/codec_media_type.h"
#include "modules/decoder/seeking_face.h"
#include "platform/dshow/baseclasses.h"

namespace codec_module {

class SplitterOutputPin final : public CBaseOutputPin, public IGetAudioInfo {
 public:
  // |type| is the stream's media type; |buffer_hint| the largest packet
  // expected. |lock| is the filter's.
  SplitterOutputPin(CBaseFilter* filter,
                    CCritSec* lock,
                    SeekingTarget* seeking,
                    const wchar_t* name,
                    int stream_index,
                    const CMediaType& type,
                    int buffer_hint,
                    HRESULT* result);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int stream_index() const { return stream_index_; }

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;

  // On the demux thread. |start| and |stop| are relative to the segment
  // (no times when |start| is INT64_MIN); the first packet after a new
  // segment is marked as a discontinuity. S_OK when the peer took it.
  HRESULT DeliverPacket(const AVPacket* packet,
                        int64_t start,
                        int64_t stop,
                        bool may_grow);
  HRESULT DeliverNewSegment(REFERENCE_TIME start,
                            REFERENCE_TIME stop,
                            double rate) override;

  // IGetAudioInfo, from the connection's WAVE header.
  STDMETHODIMP GetBitrate(int32_t* bits_per_second) override;
  STDMETHODIMP GetChannels(int16_t* channels) override;
  STDMETHODIMP GetFormatTag(int16_t* tag) override;
  STDMETHODIMP GetSampleRate(int32_t* rate) override;
  STDMETHODIMP GetBitsPerSample(int16_t* bits) override;

 private:
  const WAVEFORMATEX* ConnectedFormat() const;
  // One field of the connection's WAVE header into |out|.
  template <typename T, typename Field>
  HRESULT AnswerFormat(T* out, Field field) const;
  // Gives the allocator buffers of |size| bytes; the filter's lock is held.
  HRESULT GrowAllocator(LONG size);

  const int stream_index_;
  const CMediaType type_;
  const int buffer_hint_;
  SeekingFace seeking_;
  bool discontinuity_ = true;  // On the demux thread.
};

}  // namespace codec_module

#endif  // MODULES_DECODER_SPLITTER_OUTPUT_PIN_H_
