/*
 * Opens a byte source as an FFmpeg input, limited to listed formats, and hands out its audio
 * packets. Open probes the bytes first; OpenInput then builds the context and picks the streams
 * that ReadPacket and Seek work on. An abort reaches the library through the interrupt callback,
 * which leaves a mark on the bridge. The next Seek asks for that mark and, if it is set, rebuilds
 * the context before moving. ClearAbort has to come before that Seek, since reads fail until the
 * abort is cleared.
 */
#include "modules/decoder/demuxer.h"

#include <string.h>

#include <mutex>

#include "modules/decoder/format_rows.h"

namespace codec_module {

namespace {

// What the probe may read before it gives up on a format.
constexpr unsigned kProbeBytes = 1 << 20;
// The largest single block the libraries may allocate.
constexpr size_t kMaxAllocation = 256 * 1024 * 1024;
// FFmpeg's own threshold for a probe it trusts without reading more.
constexpr int kConfidentScore = AVPROBE_SCORE_RETRY + 1;

// Names are compared whole. FFmpeg calls its MP4 demuxer "mov,mp4,m4a,3gp,3g2,mj2", so a list must
// hold that entire string; "mp4" alone would not match.
bool IsListed(const char* name, const char* const* formats) {
  if (!formats)
    return SplitterRowForFormat(name) != nullptr;
  for (; *formats; ++formats) {
    if (strcmp(*formats, name) == 0)
      return true;
  }
  return false;
}

bool IsPlayableAudio(const AVStream* stream) {
  const AVCodecParameters* codec = stream->codecpar;
  return codec->codec_type == AVMEDIA_TYPE_AUDIO &&
         codec->codec_id != AV_CODEC_ID_NONE && codec->sample_rate > 0 &&
         codec->ch_layout.nb_channels > 0 &&
         !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

}  // namespace

void QuietLibraries() {
  static std::once_flag once;
  // Both settings are process-wide. Concurrent first callers wait here until they are in place.
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);
    // A damaged header can make a demuxer ask for gigabytes it then fills
    // or walks; no audio file needs a single block this large.
    av_max_alloc(kMaxAllocation);
  });
}

// static
std::unique_ptr<Demuxer> Demuxer::Open(std::unique_ptr<ByteSource> source,
                                       const char* const* formats,
                                       bool strict) {
  QuietLibraries();
  std::unique_ptr<AvioBridge> bridge = AvioBridge::Create(std::move(source));
  if (!bridge)
    return nullptr;
  std::unique_ptr<Demuxer> demuxer(new Demuxer(std::move(bridge)));
  if (!demuxer->OpenFormat(formats, strict))
    return nullptr;
  return demuxer;
}

Demuxer::Demuxer(std::unique_ptr<AvioBridge> bridge)
    : bridge_(std::move(bridge)) {}

Demuxer::~Demuxer() {
  // Runs before bridge_ is destroyed, so the context closes while its I/O context still exists. A
  // null context is accepted.
  avformat_close_input(&context_);
}

bool Demuxer::OpenFormat(const char* const* formats, bool strict) {
  const AVInputFormat* format = nullptr;
  // The probe rewinds what it read, so the later open starts at the first byte.
  // AVPROBE_SCORE_RETRY is 25, so strict needs 26 and otherwise 1 will do; a negative error code
  // fails both.
  const int score = av_probe_input_buffer2(bridge_->context(), &format, "",
                                           nullptr, 0, kProbeBytes);
  if (score < (strict ? kConfidentScore : 1) || !format ||
      !IsListed(format->name, formats)) {
    return false;
  }
  format_ = format;
  if (!OpenInput(&audio_streams_))
    return false;
  stream_count_ = context_->nb_streams;
  return true;
}

bool Demuxer::OpenInput(std::vector<int>* audio_streams) {
  audio_streams->clear();
  context_ = avformat_alloc_context();
  if (!context_)
    return false;
  context_->pb = bridge_->context();
  // Keeps avformat_close_input from freeing the I/O context, which belongs to the bridge and is
  // used again.
  context_->flags |= AVFMT_FLAG_CUSTOM_IO;
  context_->interrupt_callback = {&Demuxer::Interrupted, this};
  // A failed open frees the context.
  if (avformat_open_input(&context_, nullptr, format_, nullptr) < 0)
    return false;
  // Here a failure leaves context_ set; the destructor or Reopen closes it.
  if (avformat_find_stream_info(context_, nullptr) < 0)
    return false;
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    AVStream* stream = context_->streams[i];
    if (IsPlayableAudio(stream))
      audio_streams->push_back(static_cast<int>(i));
    else
      stream->discard = AVDISCARD_ALL;
  }
  if (audio_streams->empty())
    return false;
  if (context_->start_time != AV_NOPTS_VALUE)
    start_time_ = ToGraphTime(context_->start_time, AV_TIME_BASE_Q);
  // The container's duration wins. Otherwise the first audio stream's counts in its own time base:
  // 88200 at 1/44100 gives 20000000.
  if (context_->duration > 0) {
    duration_ = ToGraphTime(context_->duration, AV_TIME_BASE_Q);
  } else {
    const AVStream* first = context_->streams[(*audio_streams)[0]];
    if (first->duration > 0)
      duration_ = ToGraphTime(first->duration, first->time_base);
  }
  return true;
}

int Demuxer::ReadPacket(AVPacket* packet) {
  if (!context_)
    return AVERROR(EIO);
  for (;;) {
    const int result = av_read_frame(context_, packet);
    if (result < 0)
      return result;
    const AVStream* stream = context_->streams[packet->stream_index];
    if (stream->discard != AVDISCARD_ALL)
      return 0;
    // The next av_read_frame overwrites the packet, so a skipped one must give up its data first.
    av_packet_unref(packet);
  }
}

bool Demuxer::Reopen() {
  avformat_close_input(&context_);
  std::vector<int> streams;
  // Reset has to precede OpenInput, which reads from wherever the bridge stands. The local list
  // keeps audio_streams_ intact for the comparison.
  if (bridge_->Reset() && OpenInput(&streams) &&
      context_->nb_streams == stream_count_ && streams == audio_streams_) {
    return true;
  }
  // Left without a file: the next seek tries again (an abort may have cut
  // this opening short too).
  avformat_close_input(&context_);
  return false;
}

bool Demuxer::Seek(int64_t time) {
  if ((bridge_->TakeInterrupted() || !context_) && !Reopen())
    return false;
  bridge_->ClearState();
  // Stream index -1 takes microseconds on the file's own timeline. With a start time of 250000, a
  // seek to 5000000 becomes 5250000 units, or 525000.
  const int64_t target = av_rescale_q((time < 0 ? 0 : time) + start_time_,
                                      kGraphTimeBase, AV_TIME_BASE_Q);
  if (av_seek_frame(context_, -1, target, AVSEEK_FLAG_BACKWARD) >= 0)
    return true;
  // Formats without an index seek to whatever lies nearest.
  return avformat_seek_file(context_, -1, INT64_MIN, target, INT64_MAX, 0) >= 0;
}

void Demuxer::ClearAbort() {
  bridge_->SetAbort(false);
  bridge_->ClearState();
}

// static
int Demuxer::Interrupted(void* opaque) {
  AvioBridge* bridge = static_cast<Demuxer*>(opaque)->bridge_.get();
  if (!bridge->aborted())
    return 0;
  // Marked only when a library call is really told to stop; returning 1 makes that call fail.
  bridge->MarkInterrupted();
  return 1;
}

}  // namespace codec_module
