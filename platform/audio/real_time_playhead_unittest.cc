#include "platform/audio/real_time_playhead.h"

#include <chrono>

#include "gtest/gtest.h"

namespace platform {
namespace audio {
namespace {

using PlayheadClock = RealTimePlayhead::Clock;
using std::chrono::milliseconds;

// Microseconds from |start| to |t| (the playhead computes in doubles).
double MicrosecondsAfter(PlayheadClock::time_point start,
                         PlayheadClock::time_point t) {
  return std::chrono::duration<double, std::micro>(t - start).count();
}

// The playhead reads no clock of its own: every call is given the time, so
// its pace is checked exactly, however loaded the machine is.
TEST(RealTimePlayheadTest, PlaysAtTheRateTimesTheSpeedUpToWhatWasWritten) {
  struct Case {
    double speed;
    int64_t played_after_250ms;
  };
  const Case cases[] = {{1.0, 2000}, {2.0, 4000}, {0.0, 2000}};  // 0: as 1
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    RealTimePlayhead playhead(8000, c.speed);
    const PlayheadClock::time_point start = PlayheadClock::now();
    playhead.Append(8000, start);
    EXPECT_EQ(0, playhead.Played(start));
    EXPECT_EQ(c.played_after_250ms, playhead.Played(start + milliseconds(250)));
    EXPECT_EQ(8000 - c.played_after_250ms,
              playhead.Queued(start + milliseconds(250)));
    // Never past what was written, and waits there for more.
    EXPECT_EQ(8000, playhead.Played(start + milliseconds(5000)));
    playhead.Append(800, start + milliseconds(6000));
    EXPECT_EQ(8000, playhead.Played(start + milliseconds(6000)));
    EXPECT_EQ(8000 + c.played_after_250ms / 5,
              playhead.Played(start + milliseconds(6050)));
  }
}

TEST(RealTimePlayheadTest, PauseHoldsThePositionAndTimeWhenPlayedFollowsIt) {
  RealTimePlayhead playhead(1000, 1.0);
  const PlayheadClock::time_point start = PlayheadClock::now();
  playhead.Append(1000, start);
  EXPECT_EQ(start + milliseconds(100), playhead.TimeWhenPlayed(100, start));
  playhead.Pause(start + milliseconds(100));
  EXPECT_TRUE(playhead.paused());
  EXPECT_EQ(100, playhead.Played(start + milliseconds(900)));
  playhead.Resume(start + milliseconds(900));
  EXPECT_EQ(150, playhead.Played(start + milliseconds(950)));
  EXPECT_NEAR(1150000,
              MicrosecondsAfter(start, playhead.TimeWhenPlayed(
                                           200, start + milliseconds(950))),
              1);
  // Dropping the queue keeps what was played.
  playhead.DropQueued(start + milliseconds(1000));
  EXPECT_EQ(200, playhead.written());
  EXPECT_EQ(200, playhead.Played(start + milliseconds(3000)));
}

}  // namespace
}  // namespace audio
}  // namespace platform
