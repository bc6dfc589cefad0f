/*
 * Derives the position from an anchor: a moment and the fractional frames played by then. Calls
 * given a time first move the anchor there under the old state. So a pause or new frames count
 * only from that moment.
 */
#include "platform/audio/real_time_playhead.h"

#include <math.h>

#include <algorithm>

namespace platform {
namespace audio {

RealTimePlayhead::RealTimePlayhead(int rate, double speed)
    : frames_per_second_(rate * (speed > 0 ? speed : 1.0)),
      anchor_(Clock::now()) {}

int64_t RealTimePlayhead::Played(Clock::time_point now) {
  Reanchor(now);
  return static_cast<int64_t>(floor(played_at_anchor_));
}

void RealTimePlayhead::Reanchor(Clock::time_point now) {
  // An earlier time is ignored, so the position never runs back.
  if (now <= anchor_)
    return;
  if (!paused_) {
    double elapsed = std::chrono::duration<double>(now - anchor_).count();
    // The cap discards time spent with an empty queue instead of crediting it to later frames.
    played_at_anchor_ =
        std::min(static_cast<double>(written_),
                 played_at_anchor_ + elapsed * frames_per_second_);
  }
  anchor_ = now;
}

void RealTimePlayhead::Append(int64_t frames, Clock::time_point now) {
  Reanchor(now);
  written_ += frames;
}

void RealTimePlayhead::Pause(Clock::time_point now) {
  Reanchor(now);
  paused_ = true;
}

void RealTimePlayhead::Resume(Clock::time_point now) {
  Reanchor(now);
  paused_ = false;
}

void RealTimePlayhead::DropQueued(Clock::time_point now) {
  Reanchor(now);
  played_at_anchor_ = floor(played_at_anchor_);
  written_ = static_cast<int64_t>(played_at_anchor_);
}

int64_t RealTimePlayhead::DropNewest(int64_t frames, Clock::time_point now) {
  const int64_t dropped =
      std::clamp<int64_t>(frames, 0, written_ - Played(now));
  written_ -= dropped;
  // With 100 written and 40.6 played, dropping 60 leaves 40 written, so the started frame's 0.6
  // goes too.
  played_at_anchor_ =
      std::min(played_at_anchor_, static_cast<double>(written_));
  return dropped;
}

RealTimePlayhead::Clock::time_point RealTimePlayhead::TimeWhenPlayed(
    int64_t frames,
    Clock::time_point now) {
  Reanchor(now);
  // Counts from the whole frame: at 40.6, one more frame means 41, 0.4 away.
  double target = floor(played_at_anchor_) + static_cast<double>(frames);
  double seconds = (target - played_at_anchor_) / frames_per_second_;
  if (seconds < 0)
    seconds = 0;
  return now + std::chrono::duration_cast<Clock::duration>(
                   std::chrono::duration<double>(seconds));
}

}  // namespace audio
}  // namespace platform
