#include "platform/audio/audio_sink.h"

#include <string.h>

#include <algorithm>

#include "platform/audio/pcm_gain.h"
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
  if (!output)
    return false;
  auto session = std::make_shared<Session>();
  session->output = std::move(output);
  session->source = source;
  session->device = accepted;
  session->converter = std::make_unique<PcmConverter>(source, accepted);
  Close();
  std::lock_guard<std::mutex> lock(mu_);
  session_ = std::move(session);
  return true;
}

bool AudioSink::OpenWith(std::unique_ptr<AudioOutput> output,
                         const PcmFormat& source) {
  PcmFormat accepted;
  if (!output || !source.IsValid() || !output->Open(source, &accepted))
    return false;
  auto session = std::make_shared<Session>();
  session->output = std::move(output);
  session->source = source;
  session->device = accepted;
  session->converter = std::make_unique<PcmConverter>(source, accepted);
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
  if (closing)
    closing->output->Close();
}

bool AudioSink::is_open() const {
  return session() != nullptr;
}

AudioSink::RenderResult AudioSink::Render(const void* data, size_t frames) {
  std::shared_ptr<Session> s = session();
  if (!s)
    return RenderResult::kNotOpen;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  const int in_frame = s->source.BytesPerFrame();
  const int out_frame = s->device.BytesPerFrame();
  const size_t piece = std::max<size_t>(
      1, static_cast<size_t>(s->source.rate) * kPieceMs / 1000);
  for (size_t done = 0; done < frames;) {
    size_t n = std::min(piece, frames - done);
    if (s->reset_converter.exchange(false))
      s->converter->Reset();
    // At full volume, centred, in the device's own format, the caller's
    // bytes go to the device as they are; otherwise through copies of ours
    // (kept between calls, so nothing is allocated once they have grown).
    const uint8_t* piece_data = in + done * in_frame;
    const LONG volume = volume_.load();
    const LONG balance = balance_.load();
    if (volume != kVolumeFull || balance != 0) {
      scaled_.assign(piece_data, piece_data + n * in_frame);
      ApplyVolumeAndBalance(s->source, scaled_.data(), n, volume, balance);
      piece_data = scaled_.data();
    }
    size_t out_frames = n;
    if (!s->converter->IsIdentity()) {
      converted_.clear();
      s->converter->Convert(piece_data, n, &converted_);
      piece_data = converted_.data();
      out_frames = converted_.size() / out_frame;
    }
    // The start's last stages before the sound: the first audio handed to
    // the output, and the first that can be heard (a fade-in starts
    // silent).
    PlatformMarkStartStageOnce("audio_first_write");
    if (volume > kVolumeSilence)
      PlatformMarkStartStageOnce("audio_first_audible_write");
    if (s->output->Write(piece_data, out_frames) < out_frames) {
      return s->output->DeviceLost() ? RenderResult::kDeviceLost
                                     : RenderResult::kInterrupted;
    }
    done += n;
  }
  return RenderResult::kOk;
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
  if (std::shared_ptr<Session> s = session()) {
    // A seek's new samples must not be interpolated with the old ones.
    s->reset_converter = true;
    s->output->Flush();
  }
}

bool AudioSink::Drain() {
  std::shared_ptr<Session> s = session();
  return s && s->output->Drain();
}

void AudioSink::set_volume(LONG volume) {
  volume_ = std::clamp<LONG>(volume, kVolumeSilence, kVolumeFull);
}

void AudioSink::set_balance(LONG balance) {
  balance_ = std::clamp<LONG>(balance, kBalanceLeft, kBalanceRight);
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
