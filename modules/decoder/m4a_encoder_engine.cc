/*
 * Turns blocks of PCM into AAC and writes them to an M4A file through FFmpeg. Bitrate and path are
 * set first, Start opens encoder, muxer and file, Encode takes any number of blocks, and Finish
 * drains the encoder and completes the file. Samples become interleaved floats, then one plane per
 * channel, then wait in a queue that cuts them into frames of the size the encoder wants. The
 * flags for started and finished guard this order and are never cleared, so one engine records one
 * file.
 */
#include "modules/decoder/m4a_encoder_engine.h"

#include <algorithm>

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace codec_module {

namespace {

constexpr int kM4aMinKbps = 16;
constexpr int kM4aMaxKbps = 512;

// Wide text (UTF-32 here) as the UTF-8 the file system takes.
std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Six bits go into each trailing byte: U+00E9 becomes C3 A9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC becomes E2 82 AC: 2 from the top four bits, then 02 and 2C, each marked with 0x80.
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// static
HRESULT M4aEncoderEngine::Create(const void*,
                                 IUnknown* outer,
                                 REFIID iid,
                                 void** out) {
  if (outer)
    return CLASS_E_NOAGGREGATION;
  M4aEncoderEngine* engine = new M4aEncoderEngine;
  // Held while QueryInterface runs and given back on both outcomes, so the caller is left with
  // just the reference that QueryInterface handed out.
  engine->AddRef();
  const HRESULT hr = engine->QueryInterface(iid, out);
  engine->Release();
  return hr;
}

M4aEncoderEngine::~M4aEncoderEngine() {
  // A recording stopped before its limit still leaves a playable file.
  Finish();
  // Finish returns early when nothing was started or all is done. Close may run again after it,
  // because it sets each pointer it frees to null.
  Close();
}

STDMETHODIMP M4aEncoderEngine::QueryInterface(REFIID iid, void** out) {
  return QueryFaces(iid, IID_IM4AEncoderSettings,
                    static_cast<IM4AEncoderSettings*>(this), out);
}

// Both limits are allowed. A failed Start leaves started_ false, so the settings can still be
// changed before another try.
STDMETHODIMP M4aEncoderEngine::SetBitrate(int kbps) {
  if (kbps < kM4aMinKbps || kbps > kM4aMaxKbps || started_)
    return E_INVALIDARG;
  kbps_ = kbps;
  return S_OK;
}

STDMETHODIMP M4aEncoderEngine::SetOutputPath(const wchar_t* path) {
  if (!path || !*path || started_)
    return E_INVALIDARG;
  path_ = Utf8(path);
  return S_OK;
}

STDMETHODIMP M4aEncoderEngine::Start(IEncoderCallback*,
                                     const WAVEFORMATEX* format) {
  if (started_)
    return E_UNEXPECTED;
  // The path has no default and must be set before Start; the bitrate may be left at 128.
  if (path_.empty() || !IsEncodablePcm(format))
    return E_INVALIDARG;
  QuietLibraries();
  if (!OpenOutput(*format)) {
    // OpenOutput returns at its first failure and leaves what it had built so far for Close to
    // free.
    Close();
    return E_FAIL;
  }
  format_ = *format;
  started_ = true;
  return S_OK;
}

bool M4aEncoderEngine::OpenOutput(const WAVEFORMATEX& format) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  // "ipod" is FFmpeg's name for its M4A muxer. Naming it keeps the path's extension from choosing
  // the container.
  if (!codec || avformat_alloc_output_context2(&output_, nullptr, "ipod",
                                               path_.c_str()) < 0) {
    return false;
  }
  encoder_.reset(avcodec_alloc_context3(codec));
  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  stream_ = avformat_new_stream(output_, nullptr);
  if (!encoder_ || !frame_ || !packet_ || !stream_)
    return false;
  // Planar float here must agree with the planes Encode builds and the format of queue_.
  encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder_->sample_rate = static_cast<int>(format.nSamplesPerSec);
  av_channel_layout_default(&encoder_->ch_layout, format.nChannels);
  encoder_->bit_rate = static_cast<int64_t>(kbps_) * 1000;
  // One tick is one sample, so a frame's pts is simply the number of samples before it.
  encoder_->time_base = {1, encoder_->sample_rate};
  // Has to be set before avcodec_open2: the encoder then puts its setup data in the context, from
  // where it is copied to the stream for the file's header.
  if (output_->oformat->flags & AVFMT_GLOBALHEADER)
    encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder_.get(), codec, nullptr) < 0 ||
      avcodec_parameters_from_context(stream_->codecpar, encoder_.get()) < 0) {
    return false;
  }
  stream_->time_base = encoder_->time_base;
  // frame_size is known only once the encoder is open. It is just the starting capacity, as the
  // queue grows when written to.
  queue_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, format.nChannels,
                               encoder_->frame_size);
  if (!queue_ || avio_open(&output_->pb, path_.c_str(), AVIO_FLAG_WRITE) < 0)
    return false;
  return avformat_write_header(output_, nullptr) >= 0;
}

STDMETHODIMP M4aEncoderEngine::Encode(const void* data, int bytes) {
  if (!started_ || finished_)
    return E_UNEXPECTED;
  samples_.clear();
  AppendPcmAsFloat(format_, data, bytes, &samples_);
  const int channels = format_.nChannels;
  // A frame here is one sample of every channel: 2048 floats in stereo are 1024 frames.
  const int frames = static_cast<int>(samples_.size()) / channels;
  if (frames == 0)
    return S_OK;
  // The encoder takes one plane per channel.
  std::vector<float> planar(samples_.size());
  planes_.resize(channels);
  for (int c = 0; c < channels; ++c) {
    // In stereo with 1024 frames, channel 1 starts at float 1024 and takes samples_[1],
    // samples_[3] and so on.
    planes_[c] = planar.data() + static_cast<size_t>(c) * frames;
    for (int i = 0; i < frames; ++i)
      planes_[c][i] = samples_[static_cast<size_t>(i) * channels + c];
  }
  // The queue copies the samples, so |planar| may go at the end of this call. The pointers left in
  // planes_ are set anew by the next one.
  if (av_audio_fifo_write(queue_, reinterpret_cast<void**>(planes_.data()),
                          frames) < frames) {
    return E_OUTOFMEMORY;
  }
  return EncodeQueued(false) ? S_OK : E_FAIL;
}

bool M4aEncoderEngine::EncodeQueued(bool last) {
  const int frame_size = encoder_->frame_size;
  while (av_audio_fifo_size(queue_) >= frame_size ||
         (last && av_audio_fifo_size(queue_) > 0)) {
    // With a frame size of 1024 and 2500 samples queued, two frames go out and 452 samples wait;
    // with |last|, a third frame carries those 452.
    const int count = std::min(frame_size, av_audio_fifo_size(queue_));
    // The encoder may still hold the previous frame's buffer, so each round drops it and gets a
    // new one.
    av_frame_unref(frame_.get());
    frame_->nb_samples = count;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0 ||
        av_frame_get_buffer(frame_.get(), 0) < 0 ||
        av_audio_fifo_read(queue_, reinterpret_cast<void**>(frame_->data),
                           count) < count) {
      return false;
    }
    frame_->pts = next_pts_;
    next_pts_ += count;
    if (!SendFrame(frame_.get()))
      return false;
  }
  return true;
}

bool M4aEncoderEngine::SendFrame(AVFrame* frame) {
  if (avcodec_send_frame(encoder_.get(), frame) < 0)
    return false;
  // One frame may yield no packet or several, so packets are read until the encoder wants more
  // input (EAGAIN) or, after the null frame that flushes it, has ended (EOF).
  for (;;) {
    const int result = avcodec_receive_packet(encoder_.get(), packet_.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
      return true;
    if (result < 0)
      return false;
    // avformat_write_header may have replaced the stream's time base with its own, so the times
    // are converted from the encoder's.
    av_packet_rescale_ts(packet_.get(), encoder_->time_base,
                         stream_->time_base);
    packet_->stream_index = stream_->index;
    if (av_interleaved_write_frame(output_, packet_.get()) < 0)
      return false;
  }
}

STDMETHODIMP M4aEncoderEngine::Finish() {
  if (!started_)
    return E_UNEXPECTED;
  if (finished_)
    return S_OK;
  // Set before the work, so that the destructor's call after an explicit Finish does not reach the
  // closed encoder.
  finished_ = true;
  const bool encoded = EncodeQueued(true) && SendFrame(nullptr);
  // Tried even when encoding failed: the trailer holds the index without which the samples already
  // written cannot be played.
  const bool written = av_write_trailer(output_) >= 0;
  Close();
  return encoded && written ? S_OK : E_FAIL;
}

void M4aEncoderEngine::Close() {
  if (queue_) {
    av_audio_fifo_free(queue_);
    queue_ = nullptr;
  }
  if (output_) {
    // Freeing the context does not close the file, and the handle is reached through the context,
    // so it is closed first.
    avio_closep(&output_->pb);
    avformat_free_context(output_);
    output_ = nullptr;
  }
  // The stream belonged to the context freed above, so the pointer is only cleared.
  stream_ = nullptr;
  encoder_.reset();
}

}  // namespace codec_module
