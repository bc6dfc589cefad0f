// The FFmpeg libraries the module is built on, with owners for their objects
// and the conversions between their times and the graph's 100-ns units.

#ifndef MODULES_DECODER_FFMPEG_H_
#define MODULES_DECODER_FFMPEG_H_

#include <stdint.h>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace codec_module {

struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
  }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};

using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

// The graph's time base: 100-ns units.
constexpr AVRational kGraphTimeBase = {1, 10000000};

inline int64_t ToGraphTime(int64_t value, AVRational time_base) {
  return av_rescale_q(value, time_base, kGraphTimeBase);
}

inline int64_t FromGraphTime(int64_t value, AVRational time_base) {
  return av_rescale_q(value, kGraphTimeBase, time_base);
}

// The libraries say nothing on the process's standard error: what goes
// wrong reaches the graph as results.
void QuietLibraries();

}  // namespace codec_module

#endif  // MODULES_DECODER_FFMPEG_H_
