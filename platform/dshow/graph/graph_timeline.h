// The stream time of a graph and the media position it stands for: the
// stream time runs from the start time given to the filters, freezes while
// paused, restarts from 0 after a seek; the position is the segment start
// plus the stream time scaled by the rate. All times are reference times
// of the graph's clock. Safe to use from several threads.

#ifndef PLATFORM_DSHOW_GRAPH_GRAPH_TIMELINE_H_
#define PLATFORM_DSHOW_GRAPH_GRAPH_TIMELINE_H_

#include <mutex>

#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

class GraphTimeline {
 public:
  // What the filters are given as start time on a run at clock time |now|:
  // a little ahead, so every filter is running before the first sample is
  // due, and continuing the stream time a pause froze.
  static constexpr REFERENCE_TIME kStartDelay = 10 * MILLISECONDS;

  GraphTimeline();

  // Returns the start time for the filters. |start| >= 0 forces one (the
  // start time given to IMediaFilter::Run).
  REFERENCE_TIME Run(REFERENCE_TIME now, REFERENCE_TIME start = -1);
  void Pause(REFERENCE_TIME now);
  // Stream time back to 0; the position stays where it was at |now|.
  void Stop(REFERENCE_TIME now);
  // The next stream time 0 plays |position|.
  void Seek(REFERENCE_TIME position);
  void SetRate(double rate, REFERENCE_TIME now);
  double rate() const;

  REFERENCE_TIME StreamTime(REFERENCE_TIME now) const;
  REFERENCE_TIME Position(REFERENCE_TIME now) const;

 private:
  enum class State { kStopped, kPaused, kRunning };

  REFERENCE_TIME StreamTimeLocked(REFERENCE_TIME now) const;
  REFERENCE_TIME PositionLocked(REFERENCE_TIME now) const;

  mutable std::mutex mutex_;
  State state_ = State::kStopped;
  REFERENCE_TIME start_ = 0;          // Clock time of stream time 0.
  REFERENCE_TIME frozen_time_ = 0;    // Stream time while not running.
  REFERENCE_TIME segment_start_ = 0;  // Position at |anchor_| stream time.
  REFERENCE_TIME anchor_ = 0;
  double rate_ = 1.0;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_GRAPH_TIMELINE_H_
