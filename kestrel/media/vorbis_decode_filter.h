// VorbisDecodeFilter: decodes Vorbis packets into signed 16-bit PCM in WAVE
// channel order. The three header packets come from the format block (a
// Matroska track's private data) or from the first packets of the stream.
// Output samples hold at least 20 ms of audio, so short packets are
// gathered before delivery. A packet libvorbis refuses is dropped and never
// stops the stream.

#ifndef KESTREL_MEDIA_VORBIS_DECODE_FILTER_H_
#define KESTREL_MEDIA_VORBIS_DECODE_FILTER_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/media/vorbis_packet_decoder.h"

// clang-format off
DEFINE_GUID(CLSID_VorbisDecodeFilter, 0x05A1D945, 0xA794, 0x44EF, 0xB4, 0x1A, 0x2F, 0x85, 0x1A, 0x11, 0x71, 0x55);
// clang-format on

class VorbisDecodeFilter : public base_classes_port::TransformFilter {
 public:
  VorbisDecodeFilter(IUnknown* outer, HRESULT* result);

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* input,
                         const CMediaType* output) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT StartStreaming() override;
  HRESULT SetMediaType(PIN_DIRECTION direction,
                       const CMediaType* type) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pin) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start,
                     REFERENCE_TIME stop,
                     double rate) override;

  int32_t channels() const { return channels_; }
  int32_t sample_rate() const { return sample_rate_; }
  bool headers_parsed() const { return headers_parsed_; }

 private:
  enum class InputKind { kNone, kOggIdentification, kVorbis, kVorbis2 };

  // The first 24 bytes of a Vorbis or Vorbis 2 format block.
  struct StreamFormat {
    int32_t channels = 0;
    int32_t sample_rate = 0;
  };

  ~VorbisDecodeFilter() override;

  static InputKind KindOf(const CMediaType* type);
  // Feeds the headers of a Vorbis 2 format block; false when the block is
  // malformed or libvorbis refuses one of them.
  bool ParseFormatHeaders(const CMediaType* type);
  // Appends `frames` of `pcm` to the pending output sample, delivering it
  // whenever it is full or holds 20 ms. Under the receive lock.
  HRESULT Append(const int16_t* pcm,
                 int32_t frames,
                 REFERENCE_TIME start,
                 IMediaSample* input);
  HRESULT DeliverPending();
  void DropPending();

  std::unique_ptr<StreamFormat> stream_format_;
  std::unique_ptr<VorbisPacketDecoder> decoder_;
  int32_t header_state_ = 0;
  int32_t channels_ = 0;
  int32_t frame_bytes_ = 0;
  int32_t sample_rate_ = 0;
  bool headers_parsed_ = false;
  // The output sample being filled, its start time and its frames.
  IMediaSample* pending_ = nullptr;
  REFERENCE_TIME pending_start_ = 0;
  int64_t pending_frames_ = 0;
  // Output is stamped by counting frames from the first packet that gave
  // audio in the segment: packet times step by whole blocks, which do not
  // match the audio each packet completes, and samples stamped from them
  // would overlap or leave gaps.
  bool anchored_ = false;
  REFERENCE_TIME anchor_ = 0;
  int64_t frames_since_anchor_ = 0;
  bool discontinuity_pending_ = false;
  bool preroll_pending_ = false;
  std::vector<int16_t> pcm_;
};

// The in-process factory of the decoder: the new object's own unknown,
// without a reference; null when memory runs out.
IUnknown* CreateVorbisDecodeFilter(IUnknown* outer, HRESULT* result);

#endif  // KESTREL_MEDIA_VORBIS_DECODE_FILTER_H_
