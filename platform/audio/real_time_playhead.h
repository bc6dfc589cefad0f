// The play position of an output without hardware: frames are played at the
// stream's rate (times a speed factor) from the monotonic clock, stop while
// paused and wait when the queue is empty. Shared by the null and the WAV
// capture outputs. Not thread-safe; the owner locks.

#ifndef PLATFORM_AUDIO_REAL_TIME_PLAYHEAD_H_
#define PLATFORM_AUDIO_REAL_TIME_PLAYHEAD_H_

#include <stdint.h>

#include <chrono>
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING RealTimePlayhead {
 public:
  using Clock = std::chrono::steady_clock;

  RealTimePlayhead(int rate, double speed);

  // Frames played by |now|.
  int64_t Played(Clock::time_point now);
  int64_t written() const { return written_; }
  int64_t Queued(Clock::time_point now) { return written_ - Played(now); }

  void Append(int64_t frames, Clock::time_point now);
  void Pause(Clock::time_point now);
  void Resume(Clock::time_point now);
  bool paused() const { return paused_; }
  // Forgets the frames not played yet.
  void DropQueued(Clock::time_point now);
  // Forgets up to |frames| of the newest frames not played yet; returns how
  // many.
  int64_t DropNewest(int64_t frames, Clock::time_point now);

  // When |frames| more frames will have played (while running).
  Clock::time_point TimeWhenPlayed(int64_t frames, Clock::time_point now);

 private:
  // Moves the anchor to |now|, so that later arithmetic starts from there.
  void Reanchor(Clock::time_point now);

  const double frames_per_second_;
  int64_t written_ = 0;
  double played_at_anchor_ = 0.0;
  Clock::time_point anchor_;
  bool paused_ = false;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_REAL_TIME_PLAYHEAD_H_
