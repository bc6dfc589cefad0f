#include "kestrel/engine/player/progress_schedule.h"

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"

namespace {

using progress_schedule::kPastTheSecondMs;
using progress_schedule::NextTickDelayMs;

TEST(ProgressScheduleTest, WholeSecondTicksAimJustPastTheNextSecond) {
  const struct {
    const char* what;
    int interval_ms;
    int64_t position_ms;
    int delay_ms;
  } cases[] = {
      {"a lyric's pace runs freely", 50, 1234, 50},
      {"so does any pace under a second", 500, 1990, 500},
      {"on time", 1000, 1000 + kPastTheSecondMs, 1000},
      {"on the second itself", 1000, 2000, 1000 + kPastTheSecondMs},
      {"late", 1000, 3400, 600 + kPastTheSecondMs},
      {"early: the second it missed", 1000, 3990, 10 + kPastTheSecondMs},
      {"before the medium's start", 1000, -200, 200 + kPastTheSecondMs},
      {"two seconds apart", 2000, 5000 + kPastTheSecondMs, 2000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.delay_ms, NextTickDelayMs(c.interval_ms, c.position_ms))
        << c.what;
}

// A minute of playing on a clock the test drives: each tick comes up to
// 30 ms after it was due, and the position runs up to 40 ms behind the
// wall clock now and then (an output's late start). Every whole second is
// still reported by a tick that reads it within a tenth of a second.
TEST(ProgressScheduleTest, AMinuteOfPlayingTakesATickASecond) {
  const int64_t kMinuteMs = 60000;
  int64_t now_ms = 0;
  int ticks = 0;
  std::vector<int64_t> first_in_second(kMinuteMs / 1000 + 1, -1);
  for (unsigned n = 0; now_ms < kMinuteMs; ++n) {
    const int64_t lag_ms = n % 7 == 3 ? 40 : 0;
    const int64_t position_ms = now_ms - lag_ms;
    ++ticks;
    const int64_t second = position_ms / 1000;
    if (position_ms >= 0 && first_in_second[second] < 0)
      first_in_second[second] = position_ms;
    const int late_ms = static_cast<int>((n * 7919) % 31);
    now_ms += NextTickDelayMs(1000, position_ms) + late_ms;
  }
  for (size_t second = 1; second < first_in_second.size() - 1; ++second) {
    EXPECT_GE(first_in_second[second], static_cast<int64_t>(second) * 1000);
    EXPECT_LT(first_in_second[second],
              static_cast<int64_t>(second) * 1000 + 100)
        << second;
  }
  // A lagging clock costs at most a tick more now and then.
  EXPECT_LE(ticks, 60 + 60 / 7 + 1);
  EXPECT_GE(ticks, 59);
}

}  // namespace
