/*
 * Turns clock times into stream time and media position across run, pause, stop, seek and rate
 * changes. Public methods take the mutex once and leave the arithmetic to the Locked helpers,
 * which expect it held; the mutex is not recursive. State changes fold the elapsed time into the
 * stored fields.
 */
#include "platform/dshow/graph/graph_timeline.h"

namespace platform {
namespace dshow {

GraphTimeline::GraphTimeline() = default;

REFERENCE_TIME GraphTimeline::Run(REFERENCE_TIME now, REFERENCE_TIME start) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ != State::kRunning) {
    // Paused at 500 ms and resumed at 2000 ms, the start is 2000 + 10 - 500 = 1510 ms, so stream
    // time is 500 ms again at 2010.
    start_ = start >= 0 ? start : now + kStartDelay - frozen_time_;
    state_ = State::kRunning;
  }
  return start_;
}

void GraphTimeline::Pause(REFERENCE_TIME now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_ == State::kRunning)
    frozen_time_ = StreamTimeLocked(now);
  state_ = State::kPaused;
}

void GraphTimeline::Stop(REFERENCE_TIME now) {
  std::lock_guard<std::mutex> lock(mutex_);
  segment_start_ = PositionLocked(now);
  anchor_ = 0;
  frozen_time_ = 0;
  state_ = State::kStopped;
}

void GraphTimeline::Seek(REFERENCE_TIME position) {
  std::lock_guard<std::mutex> lock(mutex_);
  segment_start_ = position;
  anchor_ = 0;
  frozen_time_ = 0;
}

void GraphTimeline::SetRate(double rate, REFERENCE_TIME now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Uses the old anchor and rate, so it must come first. Going from rate 1 to 2 at 4 s stores 4
  // and 4; at 5 s the position is 4 + 1 * 2 = 6 s.
  segment_start_ = PositionLocked(now);
  anchor_ = StreamTimeLocked(now);
  rate_ = rate;
}

double GraphTimeline::rate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}

REFERENCE_TIME GraphTimeline::StreamTime(REFERENCE_TIME now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return StreamTimeLocked(now);
}

REFERENCE_TIME GraphTimeline::Position(REFERENCE_TIME now) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return PositionLocked(now);
}

REFERENCE_TIME GraphTimeline::StreamTimeLocked(REFERENCE_TIME now) const {
  if (state_ != State::kRunning)
    return frozen_time_;
  // Before the start time nothing has played yet.
  return now > start_ ? now - start_ : 0;
}

REFERENCE_TIME GraphTimeline::PositionLocked(REFERENCE_TIME now) const {
  REFERENCE_TIME played = StreamTimeLocked(now) - anchor_;
  if (played < 0)
    played = 0;
  return segment_start_ + static_cast<REFERENCE_TIME>(played * rate_);
}

}  // namespace dshow
}  // namespace platform
