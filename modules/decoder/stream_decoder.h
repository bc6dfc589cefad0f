// One compressed audio stream decoded by FFmpeg to interleaved integer PCM
// in WAVE channel order: 16 bits, or 32 bits for sources of more than 16.
// Sample times are the graph's (100-ns units, relative to the segment);
// what decodes to a time before 0 (the preroll of a seek) is dropped, to
// the sample. A packet the decoder refuses is dropped and never ends the
// stream.

#ifndef MODULES_DECODER_STREAM_DECODER_H_
#define MODULES_DECODER_STREAM_DECODER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "modules/decoder/codec_media_type.h"
#include "modules/decoder/ffmpeg.h"

namespace codec_module {

struct PcmFormat {
  int sample_rate = 0;
  int channels = 0;
  int bits = 0;
  int block_align() const { return channels * bits / 8; }
};

class StreamDecoder {
 public:
  // Receives each block of PCM: |frames| frames starting at |start|
  // (INT64_MIN when the stream carries no times). False stops the packet.
  using Sink =
      std::function<bool(const uint8_t* pcm, int frames, int64_t start)>;

  // Null when FFmpeg has no decoder for the stream or cannot open it.
  static std::unique_ptr<StreamDecoder> Open(const AVCodecParameters& codec);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  const PcmFormat& output() const { return output_; }
  // Packets the decoder refused since the last Flush.
  int refused_packets() const { return refused_; }

  // Decodes one packet: |start| is its time, or INT64_MIN.
  void Decode(const uint8_t* data,
              int size,
              int64_t start,
              const PacketTrim& trim,
              const Sink& sink);
  // Hands out what the decoder still holds at the end of the stream.
  void Drain(const Sink& sink);
  // Forgets everything before a seek.
  void Flush();

 private:
  StreamDecoder(CodecContextPtr context,
                const PcmFormat& output,
                bool holds_packets);

  bool ReceiveFrames(const Sink& sink);
  bool Deliver(const AVFrame* frame, const Sink& sink);
  bool PrepareResampler(const AVFrame* frame);

  CodecContextPtr context_;
  const PcmFormat output_;
  AVChannelLayout output_layout_ = {};
  PacketPtr packet_;
  FramePtr frame_;
  ResamplerPtr resampler_;
  // What the resampler was made for.
  int resampler_rate_ = 0;
  int resampler_format_ = -1;
  AVChannelLayout resampler_layout_ = {};
  std::vector<uint8_t> pcm_;
  // Where the next frame starts when the decoder gives no time.
  int64_t next_time_ = INT64_MIN;
  int refused_ = 0;
  // Whether the decoder swallows whole packets after a start or flush and
  // stamps the first frame it gives with the time of the packet that let
  // it out: its frames' times are then moved back by that hold.
  const bool holds_packets_;
  // The first packet's time since the last flush, until the first frame.
  int64_t first_packet_time_ = INT64_MIN;
  bool hold_known_ = false;
  int64_t hold_ = 0;
};

}  // namespace codec_module

#endif  // MODULES_DECODER_STREAM_DECODER_H_
