#include "platform/audio/audio_sink.h"

#include <string.h>

#include <algorithm>

#include "platform/start_trace.h"

namespace platform {
namespace audio {

namespace {
// Volume, balance and conversion work through pieces of this length; each
// is one write to the device (a 50 ms block of most splitters is one).
constexpr int kPieceMs = 100;
constexpr int64_t kUnitsPerSecond = 10000000;
}  // namespace

AudioSink::AudioSink() = default;

AudioSink::~AudioSink() {
  Close();
}

bool AudioSink::Open(const AudioOutputSpec& spec, const PcmFormat& source) {
  if (!source.IsValid())
    return false;
  PcmFormat accepted;
  std::unique_ptr<AudioOutput> output =
      OpenAudioOutput(spec, source, &accepted);
  return output && Install(std::move(output), source, accepted);
}

bool AudioSink::OpenWith(std::unique_ptr<AudioOutput> output,
                         const PcmFormat& source) {
  PcmFormat accepted;
  if (!output || !source.IsValid() || !output->Open(source, &accepted))
    return false;
  return Install(std::move(output), source, accepted);
}

bool AudioSink::Install(std::unique_ptr<AudioOutput> output,
                        const PcmFormat& source,
                        const PcmFormat& device) {
  auto session = std::make_shared<Session>();
  session->output = std::move(output);
  session->source = source;
  session->device = device;
  session->converter = std::make_unique<PcmConverter>(source, device);
  // Enough for everything the output can hold unplayed.
  session->history.Reset(session->output->BufferFrames(),
                         device.BytesPerFrame());
  session->applied_volume = volume_.load();
  session->applied_balance = balance_.load();
  Close();
  std::lock_guard<std::mutex> lock(mu_);
  session_ = std::move(session);
  return true;
}

std::shared_ptr<AudioSink::Session> AudioSink::session() const {
  std::lock_guard<std::mutex> lock(mu_);
  return session_;
}

void AudioSink::Close() {
  std::shared_ptr<Session> closing;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing = std::move(session_);
    if (closing) {
      time_before_ += closing->output->FramesPlayed() * kUnitsPerSecond /
                      closing->device.rate;
    }
  }
  ++interruptions_;
  if (closing)
    closing->output->Close();
}

bool AudioSink::is_open() const {
  return session() != nullptr;
}

AudioSink::RenderResult AudioSink::Render(const void* data,
                                          size_t frames,
                                          uint64_t epoch) {
  std::shared_ptr<Session> s = session();
  if (!s)
    return RenderResult::kNotOpen;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  const int in_frame = s->source.BytesPerFrame();
  const int out_frame = s->device.BytesPerFrame();
  const size_t piece = std::max<size_t>(
      1, static_cast<size_t>(s->source.rate) * kPieceMs / 1000);
  // One epoch for the whole call: a flush between two pieces ends it, whose
  // rest is from before the flush.
  if (epoch != s->seen_interruptions) {
    // A seek's new samples must not be interpolated with the old ones, nor
    // rewritten in their place.
    s->seen_interruptions = epoch;
    s->converter->Reset();
    s->history.Clear();
  }
  for (size_t done = 0; done < frames;) {
    size_t n = std::min(piece, frames - done);
    // In the device's own format the caller's bytes go on as they are;
    // otherwise through a copy of ours (kept between calls, so nothing is
    // allocated once it has grown).
    const uint8_t* piece_data = in + done * in_frame;
    size_t out_frames = n;
    if (!s->converter->IsIdentity()) {
      converted_.clear();
      s->converter->Convert(piece_data, n, &converted_);
      piece_data = converted_.data();
      out_frames = converted_.size() / out_frame;
    }
    const RenderResult result = WritePiece(*s, piece_data, out_frames, epoch);
    if (result != RenderResult::kOk)
      return result;
    done += n;
  }
  return RenderResult::kOk;
}

AudioSink::RenderResult AudioSink::WritePiece(Session& s,
                                              const uint8_t* data,
                                              size_t frames,
                                              uint64_t epoch) {
  const size_t frame_bytes = static_cast<size_t>(s.device.BytesPerFrame());
  int idle = 0;
  for (size_t written = 0; written < frames;) {
    // Flushed or closed since the piece began: what is left is stale.
    if (interruptions_.load() != epoch)
      return StopResult(s);
    const uint64_t changes = gain_changes_.load();
    const LONG volume = volume_.load();
    const LONG balance = balance_.load();
    if (volume != s.applied_volume || balance != s.applied_balance) {
      s.applied_volume = volume;
      s.applied_balance = balance;
      if (!Reapply(s, epoch))
        return StopResult(s);
    }
    const uint8_t* raw = data + written * frame_bytes;
    const uint8_t* out = raw;
    const size_t n = frames - written;
    if (volume != kVolumeFull || balance != 0) {
      scaled_.assign(raw, raw + n * frame_bytes);
      ApplyVolumeAndBalance(s.device, scaled_.data(), n, volume, balance);
      out = scaled_.data();
    }
    // The start's last stages before the sound: the first audio handed to
    // the output, and the first that can be heard (a fade-in starts
    // silent).
    PlatformMarkStartStageOnce("audio_first_write");
    if (volume > kVolumeSilence)
      PlatformMarkStartStageOnce("audio_first_audible_write");
    const size_t w = s.output->Write(out, n);
    if (interruptions_.load() != epoch) {
      // Flushed as the write began, perhaps before the output could see
      // it: what it took is stale, and nothing newer was written.
      if (w > 0)
        s.output->Flush();
      return StopResult(s);
    }
    s.history.Append(raw, w);
    written += w;
    // Woken for a new gain, the rest goes with it.
    if (w < n && ShortWriteEnds(s, epoch, w, changes, &idle))
      return StopResult(s);
  }
  return RenderResult::kOk;
}

bool AudioSink::Reapply(Session& s, uint64_t epoch) {
  const int64_t taken = s.output->TakeBack(s.history.frames());
  if (interruptions_.load() != epoch)
    return false;
  if (taken <= 0)
    return true;
  const size_t frames =
      s.history.CopyNewest(static_cast<size_t>(taken), &rewrite_);
  ApplyVolumeAndBalance(s.device, rewrite_.data(), frames, s.applied_volume,
                        s.applied_balance);
  const size_t frame_bytes = static_cast<size_t>(s.device.BytesPerFrame());
  if (s.applied_volume > kVolumeSilence)
    PlatformMarkStartStageOnce("audio_first_audible_write");
  // A newer gain is taken up after this: the frames taken back go on whole
  // first, so that the history still matches the output.
  int idle = 0;
  for (size_t done = 0; done < frames;) {
    const uint64_t changes = gain_changes_.load();
    const size_t w =
        s.output->Write(rewrite_.data() + done * frame_bytes, frames - done);
    done += w;
    if (done < frames && ShortWriteEnds(s, epoch, w, changes, &idle))
      return false;
  }
  return true;
}

bool AudioSink::ShortWriteEnds(Session& s,
                               uint64_t epoch,
                               size_t written,
                               uint64_t changes,
                               int* idle) {
  if (s.output->DeviceLost() || interruptions_.load() != epoch)
    return true;
  if (written > 0 || changes != gain_changes_.load()) {
    *idle = 0;
    return false;
  }
  // A wake-up meant for a gain this thread had already seen ends one write
  // early; a second write that takes nothing has no such reason.
  return ++*idle > 1;
}

AudioSink::RenderResult AudioSink::StopResult(Session& s) const {
  return s.output->DeviceLost() ? RenderResult::kDeviceLost
                                : RenderResult::kInterrupted;
}

void AudioSink::Pause() {
  if (std::shared_ptr<Session> s = session())
    s->output->Pause();
}

void AudioSink::Resume() {
  if (std::shared_ptr<Session> s = session())
    s->output->Resume();
}

void AudioSink::Flush() {
  ++interruptions_;
  if (std::shared_ptr<Session> s = session()) {
    s->output->Flush();
    // Flush wakes a Write already waiting; a Render that looked at the
    // epoch just before the bump and is about to write is woken by the
    // nudge, which the output keeps for the next Write that would block,
    // and then sees the bump. Left to wait, it would stay in a paused
    // output for good after a stop.
    s->output->Nudge();
  }
}

bool AudioSink::Drain() {
  std::shared_ptr<Session> s = session();
  return s && s->output->Drain();
}

void AudioSink::set_volume(LONG volume) {
  volume = std::clamp<LONG>(volume, kVolumeSilence, kVolumeFull);
  if (volume_.exchange(volume) != volume)
    GainChanged();
}

void AudioSink::set_balance(LONG balance) {
  balance = std::clamp<LONG>(balance, kBalanceLeft, kBalanceRight);
  if (balance_.exchange(balance) != balance)
    GainChanged();
}

void AudioSink::GainChanged() {
  ++gain_changes_;
  if (std::shared_ptr<Session> s = session())
    s->output->Nudge();
}

int64_t AudioSink::PlayedTime() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!session_)
    return time_before_;
  return time_before_ + session_->output->FramesPlayed() * kUnitsPerSecond /
                            session_->device.rate;
}

LONG AudioSink::BufferFullnessPercent() {
  std::shared_ptr<Session> s = session();
  if (!s)
    return 0;
  int64_t queued = s->output->FramesQueued();
  return static_cast<LONG>(
      std::min<int64_t>(100, queued * 100 / std::max(1, s->device.rate)));
}

int64_t AudioSink::QueuedTime() {
  std::shared_ptr<Session> s = session();
  if (!s)
    return 0;
  return s->output->FramesQueued() * kUnitsPerSecond / s->device.rate;
}

int64_t AudioSink::BufferTime() {
  std::shared_ptr<Session> s = session();
  if (!s)
    return 0;
  return s->output->BufferFrames() * kUnitsPerSecond / s->device.rate;
}

bool AudioSink::DeviceLost() {
  std::shared_ptr<Session> s = session();
  return s && s->output->DeviceLost();
}

std::string AudioSink::OutputName() const {
  std::shared_ptr<Session> s = session();
  return s ? s->output->Name() : std::string();
}

PcmFormat AudioSink::source_format() const {
  std::shared_ptr<Session> s = session();
  return s ? s->source : PcmFormat();
}

PcmFormat AudioSink::device_format() const {
  std::shared_ptr<Session> s = session();
  return s ? s->device : PcmFormat();
}

}  // namespace audio
}  // namespace platform
