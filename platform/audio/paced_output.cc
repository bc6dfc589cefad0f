/*
 * Plays PCM against the clock instead of a device: Write hands frames to the subclass and to a
 * playhead that reckons from elapsed time how many have played. One mutex guards the state, and
 * the hooks run under it, so a hook calling a public method that locks would deadlock. Calls that
 * read or change an open queue first bring the subclass up to date through UpdateLocked. Write and
 * Drain sleep on a shared condition variable, which releases the mutex so that other threads can
 * pause, flush or close meanwhile.
 */
#include "platform/audio/paced_output.h"

#include <algorithm>

namespace platform {
namespace audio {

using Clock = RealTimePlayhead::Clock;

PacedOutput::PacedOutput(int buffer_ms, double speed)
    : buffer_ms_(buffer_ms > 0 ? buffer_ms : 1), speed_(speed) {}

PacedOutput::~PacedOutput() = default;

bool PacedOutput::Open(const PcmFormat& wanted, PcmFormat* accepted) {
  std::lock_guard<std::mutex> lock(mu_);
  // The subclass is asked last, so OnOpen runs only for a valid format on a closed output, and a
  // refusal leaves the state as it was.
  if (open_ || !wanted.IsValid() || !OnOpen(wanted))
    return false;
  format_ = wanted;
  playhead_ = std::make_unique<RealTimePlayhead>(wanted.rate, speed_);
  // 44100 Hz and 100 ms give 4410 frames. The floor of one frame keeps Write from waiting for room
  // that could never come.
  buffer_frames_ = std::max<int64_t>(
      1, static_cast<int64_t>(wanted.rate) * buffer_ms_ / 1000);
  open_ = true;
  if (accepted)
    *accepted = wanted;
  return true;
}

int64_t PacedOutput::UpdateLocked(Clock::time_point now) {
  int64_t played = playhead_->Played(now);
  OnPlayed(played);
  return played;
}

size_t PacedOutput::Write(const void* data, size_t frames) {
  std::unique_lock<std::mutex> lock(mu_);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Compared with the count at entry, so a Flush or Close during a wait ends this call but not
  // later ones.
  const uint64_t interruptions = interruptions_;
  size_t done = 0;
  while (done < frames && open_ && interruptions == interruptions_) {
    Clock::time_point now = Clock::now();
    UpdateLocked(now);
    int64_t room = buffer_frames_ - playhead_->Queued(now);
    if (room > 0) {
      size_t n = std::min<size_t>(frames - done, static_cast<size_t>(room));
      OnQueued(bytes + done * format_.BytesPerFrame(), n);
      playhead_->Append(static_cast<int64_t>(n), now);
      done += n;
      changed_.notify_all();
      continue;
    }
    // Looked at only when the queue is full, so an earlier nudge stays pending until then. Frames
    // already queued still count in the result.
    if (nudged_) {
      nudged_ = false;
      break;
    }
    // Nothing plays while paused, so there is no time to wait for, only a notification.
    if (playhead_->paused()) {
      changed_.wait(lock);
    } else {
      // Until a quarter of the queue has played, to write in few pieces.
      changed_.wait_until(lock,
                          playhead_->TimeWhenPlayed(
                              std::max<int64_t>(1, buffer_frames_ / 4), now));
    }
  }
  return done;
}

void PacedOutput::Pause() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!open_)
    return;
  Clock::time_point now = Clock::now();
  UpdateLocked(now);
  playhead_->Pause(now);
  changed_.notify_all();
}

void PacedOutput::Resume() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!open_)
    return;
  Clock::time_point now = Clock::now();
  UpdateLocked(now);
  playhead_->Resume(now);
  changed_.notify_all();
}

void PacedOutput::Flush() {
  std::lock_guard<std::mutex> lock(mu_);
  ++interruptions_;
  if (open_) {
    Clock::time_point now = Clock::now();
    UpdateLocked(now);
    playhead_->DropQueued(now);
    OnDropQueued();
  }
  changed_.notify_all();
}

int64_t PacedOutput::TakeBack(int64_t frames) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!open_)
    return 0;
  Clock::time_point now = Clock::now();
  UpdateLocked(now);
  const int64_t taken = playhead_->DropNewest(frames, now);
  if (taken > 0) {
    OnTakenBack(taken);
    changed_.notify_all();
  }
  return taken;
}

void PacedOutput::Nudge() {
  std::lock_guard<std::mutex> lock(mu_);
  nudged_ = true;
  changed_.notify_all();
}

bool PacedOutput::Drain() {
  std::unique_lock<std::mutex> lock(mu_);
  const uint64_t interruptions = interruptions_;
  while (open_ && interruptions == interruptions_) {
    Clock::time_point now = Clock::now();
    UpdateLocked(now);
    int64_t queued = playhead_->Queued(now);
    if (queued == 0)
      return true;
    if (playhead_->paused())
      changed_.wait(lock);
    else
      changed_.wait_until(lock, playhead_->TimeWhenPlayed(queued, now));
  }
  return false;
}

int64_t PacedOutput::FramesPlayed() {
  std::lock_guard<std::mutex> lock(mu_);
  // The playhead outlives Close, so the count can still be read then.
  return playhead_ ? UpdateLocked(Clock::now()) : 0;
}

int64_t PacedOutput::FramesQueued() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!open_)
    return 0;
  Clock::time_point now = Clock::now();
  UpdateLocked(now);
  return playhead_->Queued(now);
}

int64_t PacedOutput::BufferFrames() const {
  std::lock_guard<std::mutex> lock(mu_);
  return buffer_frames_;
}

void PacedOutput::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  ++interruptions_;
  if (open_) {
    Clock::time_point now = Clock::now();
    UpdateLocked(now);
    playhead_->DropQueued(now);
    OnDropQueued();
    OnClose();
    open_ = false;
  }
  changed_.notify_all();
}

}  // namespace audio
}  // namespace platform
