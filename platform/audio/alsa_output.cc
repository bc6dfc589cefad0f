#include "platform/audio/alsa_output.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "alsa_library.h"

namespace platform {
namespace audio {

namespace {

void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// The library, quietened: ALSA prints every failed probe to stderr (no card
// on a build machine is the normal case); failures reach callers through
// return values instead. Null when the library cannot be loaded.
const AlsaLibrary* QuietAlsa() {
  const AlsaLibrary* alsa = AlsaLibrary::Get();
  static std::once_flag once;
  if (alsa) {
    std::call_once(
        once, [alsa] { alsa->snd_lib_error_set_handler(&SilentAlsaErrors); });
  }
  return alsa;
}

snd_pcm_format_t AlsaFormat(SampleType type) {
  switch (type) {
    case SampleType::kUnsigned8:
      return SND_PCM_FORMAT_U8;
    case SampleType::kSigned16:
      return SND_PCM_FORMAT_S16_LE;
    case SampleType::kSigned24:
      return SND_PCM_FORMAT_S24_3LE;
    case SampleType::kSigned32:
      return SND_PCM_FORMAT_S32_LE;
    case SampleType::kFloat32:
      return SND_PCM_FORMAT_FLOAT_LE;
  }
  return SND_PCM_FORMAT_S16_LE;
}

// Two periods: a sound server's client wakes for each period it asks for and
// each one written (about four wake-ups a period with ALSA's pulse plugin),
// so the period is as long as volume changes may lag (the buffer and one
// staged period).
constexpr unsigned kBufferUs = 400000;
constexpr unsigned kPeriodUs = 200000;
// How long a blocked write sleeps while paused; Resume wakes it sooner.
constexpr int kPausedWaitMs = 500;
// A blocked write waits for the device's own signal that a period has room;
// this much past a period it looks again anyway.
constexpr int kPeriodSlackMs = 5;
// What a rewind leaves ahead of the device's position: the part a sound
// server or a DMA engine may already have taken.
constexpr int64_t kRewindMarginMs = 20;
// How long a reading of the device's position stands in for asking again.
constexpr std::chrono::milliseconds kReadingLifetime(50);

// Takes the wake-ups signalled so far off the descriptor.
void ClearWakeups(int fd) {
  uint64_t count = 0;
  while (read(fd, &count, sizeof(count)) == static_cast<ssize_t>(sizeof(count)))
    ;
}

}  // namespace

std::vector<AlsaDeviceInfo> ListAlsaPlaybackDevices() {
  std::vector<AlsaDeviceInfo> devices;
  const AlsaLibrary* alsa = QuietAlsa();
  if (!alsa)
    return devices;
  void** hints = nullptr;
  if (alsa->snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints)
    return devices;
  for (void** hint = hints; *hint; ++hint) {
    char* name = alsa->snd_device_name_get_hint(*hint, "NAME");
    char* desc = alsa->snd_device_name_get_hint(*hint, "DESC");
    char* ioid = alsa->snd_device_name_get_hint(*hint, "IOID");
    // No IOID means both directions.
    bool plays = !ioid || strcmp(ioid, "Output") == 0;
    if (name && plays && strcmp(name, "null") != 0) {
      AlsaDeviceInfo info;
      info.name = name;
      if (desc) {
        info.description = desc;
        info.description =
            info.description.substr(0, info.description.find('\n'));
      }
      devices.push_back(info);
    }
    free(name);
    free(desc);
    free(ioid);
  }
  alsa->snd_device_name_free_hint(hints);
  return devices;
}

AlsaOutput::AlsaOutput(const std::string& device)
    : AlsaOutput(device, nullptr) {}

AlsaOutput::AlsaOutput(const std::string& device, const AlsaLibrary* library)
    : device_(device.empty() ? "default" : device),
      library_(library),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AlsaOutput::~AlsaOutput() {
  Close();
  if (wake_fd_ >= 0)
    close(wake_fd_);
}

void AlsaOutput::WakeLocked() {
  changed_.notify_all();
  const uint64_t one = 1;
  if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof(one)) < 0) {
    // Already signalled to the limit: the writer wakes anyway.
  }
}

bool AlsaOutput::Open(const PcmFormat& wanted, PcmFormat* accepted) {
  const AlsaLibrary* alsa = library_ ? library_ : QuietAlsa();
  std::lock_guard<std::mutex> lock(mu_);
  if (pcm_ || !wanted.IsValid())
    return false;
  if (!alsa) {
    set_open_error(AlsaLibrary::LoadError());
    return false;
  }
  alsa_ = alsa;
  const int err = alsa_->snd_pcm_open(
      &pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    pcm_ = nullptr;
    set_open_error(alsa_->snd_strerror(err));
    return false;
  }
  PcmFormat format;
  if (!Configure(wanted, &format)) {
    alsa_->snd_pcm_close(pcm_);
    pcm_ = nullptr;
    set_open_error("the device takes no format near " +
                   std::to_string(wanted.rate) + " Hz, " +
                   std::to_string(wanted.channels) + " channels");
    return false;
  }
  format_ = format;
  paused_ = false;
  played_before_ = written_since_ = reported_ = 0;
  reading_valid_ = false;
  lost_ = false;
  staged_.assign(static_cast<size_t>(period_frames_ * format.BytesPerFrame()),
                 0);
  staged_frames_ = 0;
  known_room_ = buffer_frames_;
  if (accepted)
    *accepted = format;
  return true;
}

bool AlsaOutput::Configure(const PcmFormat& wanted, PcmFormat* accepted) {
  std::vector<unsigned char> hw_space(alsa_->snd_pcm_hw_params_sizeof());
  auto* hw = reinterpret_cast<snd_pcm_hw_params_t*>(hw_space.data());
  if (alsa_->snd_pcm_hw_params_any(pcm_, hw) < 0 ||
      alsa_->snd_pcm_hw_params_set_access(pcm_, hw,
                                          SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
    return false;
  }
  PcmFormat format = wanted;
  // The wanted sample type, else the first the device takes.
  const SampleType fallbacks[] = {
      wanted.sample_type,   SampleType::kSigned16, SampleType::kSigned32,
      SampleType::kFloat32, SampleType::kSigned24, SampleType::kUnsigned8};
  bool have_type = false;
  for (SampleType type : fallbacks) {
    if (alsa_->snd_pcm_hw_params_test_format(pcm_, hw, AlsaFormat(type)) == 0) {
      format.sample_type = type;
      have_type = true;
      break;
    }
  }
  if (!have_type || alsa_->snd_pcm_hw_params_set_format(
                        pcm_, hw, AlsaFormat(format.sample_type)) < 0) {
    return false;
  }
  unsigned channels = static_cast<unsigned>(wanted.channels);
  if (alsa_->snd_pcm_hw_params_set_channels_near(pcm_, hw, &channels) < 0 ||
      channels < 1 || channels > kMaxChannels) {
    return false;
  }
  if (static_cast<int>(channels) != wanted.channels) {
    format.channels = static_cast<int>(channels);
    format.channel_mask = 0;
  }
  alsa_->snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1);
  unsigned rate = static_cast<unsigned>(wanted.rate);
  if (alsa_->snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr) < 0 ||
      rate == 0) {
    return false;
  }
  format.rate = static_cast<int>(rate);
  unsigned buffer_us = kBufferUs;
  unsigned period_us = kPeriodUs;
  alsa_->snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &buffer_us, nullptr);
  alsa_->snd_pcm_hw_params_set_period_time_near(pcm_, hw, &period_us, nullptr);
  if (alsa_->snd_pcm_hw_params(pcm_, hw) < 0)
    return false;
  can_pause_ = alsa_->snd_pcm_hw_params_can_pause(hw) == 1;
  snd_pcm_uframes_t buffer_size = 0;
  snd_pcm_uframes_t period_size = 0;
  alsa_->snd_pcm_hw_params_get_buffer_size(hw, &buffer_size);
  alsa_->snd_pcm_hw_params_get_period_size(hw, &period_size, nullptr);
  buffer_frames_ = static_cast<int64_t>(buffer_size);
  period_frames_ = std::max<int64_t>(1, static_cast<int64_t>(period_size));

  // Started by hand, so that frames written while paused wait for Resume.
  std::vector<unsigned char> sw_space(alsa_->snd_pcm_sw_params_sizeof());
  auto* sw = reinterpret_cast<snd_pcm_sw_params_t*>(sw_space.data());
  snd_pcm_uframes_t boundary = 0;
  if (alsa_->snd_pcm_sw_params_current(pcm_, sw) < 0 ||
      alsa_->snd_pcm_sw_params_get_boundary(sw, &boundary) < 0 ||
      alsa_->snd_pcm_sw_params_set_start_threshold(pcm_, sw, boundary) < 0 ||
      alsa_->snd_pcm_sw_params(pcm_, sw) < 0) {
    return false;
  }
  *accepted = format;
  return true;
}

bool AlsaOutput::RecoverLocked(int err) {
  reading_valid_ = false;
  if (err == -EPIPE || err == -ESTRPIPE) {
    // An underrun (or a suspend) means everything written has played.
    played_before_ += written_since_;
    written_since_ = 0;
    known_room_ = buffer_frames_;
    if (err == -ESTRPIPE) {
      int r;
      while ((r = alsa_->snd_pcm_resume(pcm_)) == -EAGAIN)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (r == 0)
        return true;
    }
    if (alsa_->snd_pcm_prepare(pcm_) == 0)
      return true;
  }
  if (err == -EAGAIN || err == -EINTR)
    return true;
  lost_ = true;
  WakeLocked();
  return false;
}

int64_t AlsaOutput::DelayLocked() {
  if (!pcm_ || lost_)
    return 0;
  if (reading_valid_) {
    const auto since = std::chrono::steady_clock::now() - reading_time_;
    if (since < kReadingLifetime) {
      const int64_t us =
          std::chrono::duration_cast<std::chrono::microseconds>(since).count();
      const int64_t played = std::min(
          written_since_, reading_played_ + us * format_.rate / 1000000);
      return written_since_ - played;
    }
  }
  return ReadDelayLocked();
}

int64_t AlsaOutput::ReadDelayLocked() {
  reading_valid_ = false;
  if (!pcm_ || lost_)
    return 0;
  snd_pcm_state_t state = alsa_->snd_pcm_state(pcm_);
  if (state == SND_PCM_STATE_XRUN) {
    RecoverLocked(-EPIPE);
    return 0;
  }
  if (state == SND_PCM_STATE_DISCONNECTED) {
    RecoverLocked(-ENODEV);
    return 0;
  }
  if (state == SND_PCM_STATE_PREPARED || state == SND_PCM_STATE_SETUP)
    return written_since_;
  snd_pcm_sframes_t delay = 0;
  int err = alsa_->snd_pcm_delay(pcm_, &delay);
  if (err < 0) {
    RecoverLocked(err);
    return 0;
  }
  delay = std::clamp<int64_t>(delay, 0, written_since_);
  if (state == SND_PCM_STATE_RUNNING && !paused_) {
    reading_valid_ = true;
    reading_played_ = written_since_ - delay;
    reading_time_ = std::chrono::steady_clock::now();
  }
  return delay;
}

int64_t AlsaOutput::PlayedLocked(bool exact) {
  const int64_t delay = exact ? ReadDelayLocked() : DelayLocked();
  int64_t played = played_before_ + written_since_ - delay;
  reported_ = std::max(reported_, played);
  return reported_;
}

size_t AlsaOutput::Write(const void* data, size_t frames) {
  std::unique_lock<std::mutex> lock(mu_);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint64_t interruptions = interruptions_;
  const size_t frame_bytes = static_cast<size_t>(format_.BytesPerFrame());
  size_t done = 0;
  while (done < frames && pcm_ && !lost_ && interruptions == interruptions_) {
    if (staged_frames_ < period_frames_) {
      const size_t n = std::min<size_t>(
          frames - done, static_cast<size_t>(period_frames_ - staged_frames_));
      memcpy(staged_.data() + staged_frames_ * frame_bytes,
             bytes + done * frame_bytes, n * frame_bytes);
      staged_frames_ += static_cast<int64_t>(n);
      done += n;
      // While the device runs low (at the start, after an underrun) the
      // frames go on at once; otherwise a period at a time.
      if (known_room_ > period_frames_ && known_room_ >= staged_frames_)
        WriteStagedLocked();
      continue;
    }
    if (!HandOverStagedLocked()) {
      if (nudged_) {
        nudged_ = false;
        break;
      }
      WaitForRoom(lock, interruptions);
    }
  }
  return done;
}

int64_t AlsaOutput::TakeBack(int64_t frames) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!pcm_ || lost_ || frames <= 0)
    return 0;
  // The newest frames are still staged here.
  int64_t taken = std::min(frames, staged_frames_);
  staged_frames_ -= taken;
  const snd_pcm_sframes_t rewindable = alsa_->snd_pcm_rewindable(pcm_);
  const int64_t margin = format_.rate * kRewindMarginMs / 1000;
  const int64_t wanted =
      std::min<int64_t>({frames - taken, rewindable - margin, written_since_});
  if (wanted > 0) {
    const snd_pcm_sframes_t rewound =
        alsa_->snd_pcm_rewind(pcm_, static_cast<snd_pcm_uframes_t>(wanted));
    if (rewound > 0) {
      written_since_ -= rewound;
      known_room_ += rewound;
      reading_valid_ = false;
      taken += rewound;
    }
  }
  if (taken > 0)
    WakeLocked();
  return taken;
}

void AlsaOutput::Nudge() {
  std::lock_guard<std::mutex> lock(mu_);
  nudged_ = true;
  WakeLocked();
}

bool AlsaOutput::HandOverStagedLocked() {
  snd_pcm_sframes_t avail = alsa_->snd_pcm_avail_update(pcm_);
  if (avail < 0) {
    RecoverLocked(static_cast<int>(avail));
    return true;  // Looked at again: recovered, or lost.
  }
  known_room_ = avail;
  if (avail >= staged_frames_) {
    WriteStagedLocked();
    return true;
  }
  if (!paused_ && alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED)
    alsa_->snd_pcm_start(pcm_);
  return false;
}

void AlsaOutput::WriteStagedLocked() {
  const snd_pcm_sframes_t w = alsa_->snd_pcm_writei(
      pcm_, staged_.data(), static_cast<snd_pcm_uframes_t>(staged_frames_));
  if (w < 0) {
    RecoverLocked(static_cast<int>(w));
    return;
  }
  const size_t frame_bytes = static_cast<size_t>(format_.BytesPerFrame());
  memmove(staged_.data(), staged_.data() + w * frame_bytes,
          static_cast<size_t>(staged_frames_ - w) * frame_bytes);
  staged_frames_ -= w;
  written_since_ += w;
  known_room_ = std::max<int64_t>(0, known_room_ - w);
  if (!paused_ && alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED)
    alsa_->snd_pcm_start(pcm_);
}

void AlsaOutput::WaitForRoom(std::unique_lock<std::mutex>& lock,
                             uint64_t interruptions) {
  // What was signalled before is in the state this thread just read.
  ClearWakeups(wake_fd_);
  poll_fds_.clear();
  int timeout_ms = kPausedWaitMs;
  // A paused device has no room to give: only Resume, Flush or Close end
  // the wait.
  if (!paused_) {
    const int count = alsa_->snd_pcm_poll_descriptors_count(pcm_);
    if (count > 0) {
      poll_fds_.resize(static_cast<size_t>(count));
      const int filled = alsa_->snd_pcm_poll_descriptors(
          pcm_, poll_fds_.data(), static_cast<unsigned>(count));
      poll_fds_.resize(static_cast<size_t>(std::max(0, filled)));
    }
    timeout_ms =
        static_cast<int>(period_frames_ * 1000 / std::max(1, format_.rate)) +
        kPeriodSlackMs;
  }
  const size_t device_fds = poll_fds_.size();
  poll_fds_.push_back({wake_fd_, POLLIN, 0});
  lock.unlock();
  const int ready = poll(poll_fds_.data(), poll_fds_.size(), timeout_ms);
  lock.lock();
  // Some plugins take their signal back only when asked what it meant.
  if (ready > 0 && device_fds > 0 && pcm_ && !lost_ &&
      interruptions == interruptions_) {
    unsigned short revents = 0;
    alsa_->snd_pcm_poll_descriptors_revents(
        pcm_, poll_fds_.data(), static_cast<unsigned>(device_fds), &revents);
  }
}

void AlsaOutput::Pause() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!pcm_ || paused_)
    return;
  paused_ = true;
  // Without hardware pause the device plays out its short buffer.
  if (can_pause_ && alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING)
    alsa_->snd_pcm_pause(pcm_, 1);
  // Asked once stopped: the position stands where the sound stopped.
  PlayedLocked(/*exact=*/true);
  WakeLocked();
}

void AlsaOutput::Resume() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!pcm_ || !paused_)
    return;
  paused_ = false;
  reading_valid_ = false;
  snd_pcm_state_t state = alsa_->snd_pcm_state(pcm_);
  if (state == SND_PCM_STATE_PAUSED)
    alsa_->snd_pcm_pause(pcm_, 0);
  else if (state == SND_PCM_STATE_PREPARED && written_since_ > 0)
    alsa_->snd_pcm_start(pcm_);
  WakeLocked();
}

void AlsaOutput::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  ++interruptions_;
  if (pcm_ && !lost_) {
    played_before_ = PlayedLocked(/*exact=*/true);
    written_since_ = 0;
    reading_valid_ = false;
    alsa_->snd_pcm_drop(pcm_);
    alsa_->snd_pcm_prepare(pcm_);
    known_room_ = buffer_frames_;
  }
  staged_frames_ = 0;
  WakeLocked();
}

bool AlsaOutput::Drain() {
  std::unique_lock<std::mutex> lock(mu_);
  const uint64_t interruptions = interruptions_;
  while (pcm_ && !lost_ && interruptions == interruptions_) {
    if (staged_frames_ > 0) {
      if (!HandOverStagedLocked())
        WaitForRoom(lock, interruptions);
      continue;
    }
    if (ReadDelayLocked() == 0)
      return !lost_;
    if (!paused_ && alsa_->snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED)
      alsa_->snd_pcm_start(pcm_);
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
  return false;
}

int64_t AlsaOutput::FramesPlayed() {
  std::lock_guard<std::mutex> lock(mu_);
  return pcm_ ? PlayedLocked(/*exact=*/false) : reported_;
}

int64_t AlsaOutput::FramesQueued() {
  std::lock_guard<std::mutex> lock(mu_);
  return pcm_ ? DelayLocked() + staged_frames_ : 0;
}

int64_t AlsaOutput::BufferFrames() const {
  std::lock_guard<std::mutex> lock(mu_);
  return buffer_frames_ + period_frames_;
}

void AlsaOutput::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  ++interruptions_;
  if (pcm_) {
    PlayedLocked(/*exact=*/true);
    reading_valid_ = false;
    alsa_->snd_pcm_drop(pcm_);
    alsa_->snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  staged_frames_ = 0;
  WakeLocked();
}

}  // namespace audio
}  // namespace platform
