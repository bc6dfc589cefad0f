// An output pin of the FFmpeg splitter: one audio stream of the file, in
// the media type codec_media_type.h describes. The splitter's demux thread
// queues packets, new segments and the end of the stream; the pin delivers
// them on a thread of its own while it is active, so a downstream that
// holds a delivery (a paused renderer) never holds up demuxing. The pin
// answers the position questions of the graph (IMediaSeeking, through its
// splitter) and the core's question for the stream's format
// (IGetAudioInfo).

#ifndef MODULES_DECODER_SPLITTER_OUTPUT_PIN_H_
#define MODULES_DECODER_SPLITTER_OUTPUT_PIN_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <thread>

#include "kestrel/splitter_interfaces.h"
#include "modules/decoder/codec_media_type.h"
#include "modules/decoder/packet_queue.h"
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
  ~SplitterOutputPin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int stream_index() const { return stream_index_; }

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;
  // Start the delivery thread; Inactive ends its work, JoinDelivery (once
  // the filter's lock is let go) waits for it.
  HRESULT Active() override;
  HRESULT Inactive() override;
  void JoinDelivery();

  // Told of every packet delivered, with its stop time; on the delivery
  // thread.
  using DeliveredCallback = std::function<void(int64_t stop)>;
  void set_delivered_callback(DeliveredCallback callback) {
    delivered_ = std::move(callback);
  }

  // On the demux thread; nothing is queued while the pin is inactive.
  // |start| and |stop| are relative to the segment (no times when |start|
  // is INT64_MIN).
  void QueuePacket(PacketPtr packet, int64_t start, int64_t stop);
  void QueueNewSegment(int64_t start, int64_t stop);
  void QueueEndOfStream();
  // Drops what is queued and waits for the delivery thread, which a flush
  // downstream has freed; RestartDelivery takes up delivering again.
  void StopDelivery();
  void RestartDelivery();

  // The first packet after a new segment is marked as a discontinuity.
  // S_OK when the peer took it.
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
  void DeliveryLoop();

  const int stream_index_;
  const CMediaType type_;
  const int buffer_hint_;
  SeekingFace seeking_;
  bool discontinuity_ = true;  // On the delivery thread.
  PacketQueue queue_;
  std::thread thread_;
  DeliveredCallback delivered_;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_SPLITTER_OUTPUT_PIN_H_
