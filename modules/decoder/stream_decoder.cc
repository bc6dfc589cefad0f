#include "modules/decoder/stream_decoder.h"

#include <string.h>

#include <algorithm>
#include <iterator>

namespace codec_module {

namespace {

constexpr int64_t kUnits = 10000000;

int64_t FramesToTime(int64_t frames, int rate) {
  return av_rescale(frames, kUnits, rate);
}

// Decoders that give nothing for the first packets after a start or a
// flush and then stamp frames with the releasing packet's time: played
// from the start the first frame is heard at 0, so after a seek the same
// frames must be taken as that much earlier, or the audio before the
// seek point is heard as if after it.
constexpr AVCodecID kPacketHoldingDecoders[] = {AV_CODEC_ID_WMAV1,
                                                AV_CODEC_ID_WMAV2};

bool HoldsPackets(AVCodecID id) {
  return std::find(std::begin(kPacketHoldingDecoders),
                   std::end(kPacketHoldingDecoders),
                   id) != std::end(kPacketHoldingDecoders);
}

}  // namespace

// static
std::unique_ptr<StreamDecoder> StreamDecoder::Open(
    const AVCodecParameters& codec) {
  QuietLibraries();
  const AVCodec* decoder = avcodec_find_decoder(codec.codec_id);
  if (!decoder || codec.sample_rate <= 0 || codec.ch_layout.nb_channels <= 0)
    return nullptr;
  CodecContextPtr context(avcodec_alloc_context3(decoder));
  if (!context || avcodec_parameters_to_context(context.get(), &codec) < 0)
    return nullptr;
  context->pkt_timebase = kGraphTimeBase;
  // Audio decoders run on the streaming thread; frame threads would only
  // add delay.
  context->thread_count = 1;
  if (avcodec_open2(context.get(), decoder, nullptr) < 0)
    return nullptr;
  PcmFormat output;
  output.sample_rate = codec.sample_rate;
  output.channels = codec.ch_layout.nb_channels;
  // A decoder that reads the depth from its codec data knows it best.
  const int bits = context->bits_per_raw_sample > 0
                       ? context->bits_per_raw_sample
                       : SourceBitsPerSample(&codec);
  output.bits = bits > 16 ? 32 : 16;
  std::unique_ptr<StreamDecoder> stream(new StreamDecoder(
      std::move(context), output, HoldsPackets(codec.codec_id)));
  if (!stream->packet_ || !stream->frame_ ||
      av_channel_layout_copy(&stream->output_layout_, &codec.ch_layout) < 0) {
    return nullptr;
  }
  return stream;
}

StreamDecoder::StreamDecoder(CodecContextPtr context,
                             const PcmFormat& output,
                             bool holds_packets)
    : context_(std::move(context)),
      output_(output),
      packet_(av_packet_alloc()),
      frame_(av_frame_alloc()),
      holds_packets_(holds_packets) {}

StreamDecoder::~StreamDecoder() {
  av_channel_layout_uninit(&output_layout_);
  av_channel_layout_uninit(&resampler_layout_);
}

void StreamDecoder::Decode(const uint8_t* data,
                           int size,
                           int64_t start,
                           const PacketTrim& trim,
                           const Sink& sink) {
  if (size <= 0)
    return;
  av_packet_unref(packet_.get());
  // The decoder copies the bytes it keeps.
  packet_->data = const_cast<uint8_t*>(data);
  packet_->size = size;
  packet_->pts = start == INT64_MIN ? AV_NOPTS_VALUE : start;
  packet_->dts = packet_->pts;
  if (trim.skip_start || trim.discard_end) {
    uint8_t* side =
        av_packet_new_side_data(packet_.get(), AV_PKT_DATA_SKIP_SAMPLES, 10);
    if (side) {
      WritePacketHeader(trim, side);
      side[8] = side[9] = 0;
    }
  }
  if (next_time_ == INT64_MIN)
    next_time_ = start;
  if (!hold_known_ && first_packet_time_ == INT64_MIN)
    first_packet_time_ = start;
  int result = avcodec_send_packet(context_.get(), packet_.get());
  if (result == AVERROR(EAGAIN)) {
    // Frames of an earlier packet are still waiting: take them first.
    if (!ReceiveFrames(sink))
      return;
    result = avcodec_send_packet(context_.get(), packet_.get());
  }
  av_packet_unref(packet_.get());
  if (result < 0) {
    ++refused_;
    return;
  }
  ReceiveFrames(sink);
}

void StreamDecoder::Drain(const Sink& sink) {
  if (avcodec_send_packet(context_.get(), nullptr) >= 0)
    ReceiveFrames(sink);
  // The decoder takes packets again after the end.
  avcodec_flush_buffers(context_.get());
}

void StreamDecoder::Flush() {
  avcodec_flush_buffers(context_.get());
  if (resampler_)
    swr_init(resampler_.get());
  next_time_ = INT64_MIN;
  refused_ = 0;
  first_packet_time_ = INT64_MIN;
  hold_known_ = false;
  hold_ = 0;
}

bool StreamDecoder::ReceiveFrames(const Sink& sink) {
  for (;;) {
    const int result = avcodec_receive_frame(context_.get(), frame_.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
      return true;
    if (result < 0) {
      ++refused_;
      return true;
    }
    const bool more = Deliver(frame_.get(), sink);
    av_frame_unref(frame_.get());
    if (!more)
      return false;
  }
}

bool StreamDecoder::PrepareResampler(const AVFrame* frame) {
  if (resampler_ && resampler_rate_ == frame->sample_rate &&
      resampler_format_ == frame->format &&
      av_channel_layout_compare(&resampler_layout_, &frame->ch_layout) == 0) {
    return true;
  }
  resampler_.reset();
  SwrContext* made = nullptr;
  const AVSampleFormat format =
      output_.bits == 32 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
  if (swr_alloc_set_opts2(&made, &output_layout_, format, output_.sample_rate,
                          const_cast<AVChannelLayout*>(&frame->ch_layout),
                          static_cast<AVSampleFormat>(frame->format),
                          frame->sample_rate, 0, nullptr) < 0) {
    return false;
  }
  resampler_.reset(made);
  if (swr_init(made) < 0) {
    resampler_.reset();
    return false;
  }
  resampler_rate_ = frame->sample_rate;
  resampler_format_ = frame->format;
  av_channel_layout_uninit(&resampler_layout_);
  av_channel_layout_copy(&resampler_layout_, &frame->ch_layout);
  return true;
}

bool StreamDecoder::Deliver(const AVFrame* frame, const Sink& sink) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0 ||
      !PrepareResampler(frame)) {
    return true;
  }
  const int capacity = static_cast<int>(
      swr_get_out_samples(resampler_.get(), frame->nb_samples));
  if (capacity <= 0)
    return true;
  pcm_.resize(static_cast<size_t>(capacity) * output_.block_align());
  uint8_t* out = pcm_.data();
  const int frames = swr_convert(
      resampler_.get(), &out, capacity,
      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (frames <= 0)
    return true;
  int64_t start = frame->best_effort_timestamp;
  if (start != AV_NOPTS_VALUE && holds_packets_) {
    if (!hold_known_) {
      hold_known_ = true;
      if (first_packet_time_ != INT64_MIN && first_packet_time_ < start)
        hold_ = start - first_packet_time_;
    }
    start -= hold_;
  }
  if (start == AV_NOPTS_VALUE)
    start = next_time_;
  int skip = 0;
  if (start != INT64_MIN && start < 0) {
    // The preroll of a seek: drop up to the segment's start. Times come
    // rounded to 100 ns, so a sample that starts less than a unit before
    // the start is taken as starting on it, not dropped.
    const int64_t before =
        av_rescale_rnd(-start - 1, output_.sample_rate, kUnits, AV_ROUND_UP);
    skip = static_cast<int>(std::min<int64_t>(before, frames));
    start += FramesToTime(skip, output_.sample_rate);
    if (start < 0)
      start = 0;
  }
  next_time_ = start == INT64_MIN
                   ? INT64_MIN
                   : start + FramesToTime(frames - skip, output_.sample_rate);
  if (skip >= frames)
    return true;
  return sink(pcm_.data() + static_cast<size_t>(skip) * output_.block_align(),
              frames - skip, start);
}

}  // namespace codec_module
