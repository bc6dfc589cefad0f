/*
 * Checks duration rounding, the tick clock across its counter wrap, wall-clock calibration, local
 * calendar conversion and the high-resolution clock. The tests of the tick and wall clocks install
 * functions that return globals, so they move time by assignment instead of sleeping. The hooks
 * outlive a test, so the old ones go back at its end.
 */
#include "base/time.h"

#include <stdlib.h>

#include "gtest/gtest.h"

namespace base {
namespace {

DWORD g_mock_ticks = 0;
DWORD WINAPI MockTicks() {
  return g_mock_ticks;
}

int64 g_mock_wall_us = 0;
void MockSystemTime(FILETIME* ft) {
  // A FILETIME counts 100 ns units, ten to a microsecond, split into two 32-bit halves.
  uint64 value = static_cast<uint64>(g_mock_wall_us) * 10;
  ft->dwLowDateTime = static_cast<DWORD>(value);
  ft->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

TEST(TimeDeltaTest, Conversions) {
  EXPECT_EQ(1000000, TimeDelta::FromSeconds(1).InMicroseconds());
  // Adding 999 before dividing: 1 gives 1000 / 1000 = 1, 1000 gives 1999 / 1000 = 1, 1001 gives
  // 2000 / 1000 = 2.
  EXPECT_EQ(1, TimeDelta::FromMicroseconds(1).InMillisecondsRoundedUp());
  EXPECT_EQ(1, TimeDelta::FromMicroseconds(1000).InMillisecondsRoundedUp());
  EXPECT_EQ(2, TimeDelta::FromMicroseconds(1001).InMillisecondsRoundedUp());
  EXPECT_EQ(1, TimeDelta::FromMicroseconds(1999).InMilliseconds());
  EXPECT_DOUBLE_EQ(1.5, TimeDelta::FromMicroseconds(1500).InMillisecondsF());
  EXPECT_EQ(90, TimeDelta::FromMinutes(90).InMinutes());
}

TEST(TimeTicksTest, SurvivesTheCounterWrap) {
  TimeTicks::TickFunctionType old = TimeTicks::SetMockTickFunction(&MockTicks);
  g_mock_ticks = 0xFFFFFFFFu - 15;  // 16 ms before the wrap.
  TimeTicks before = TimeTicks::Now();
  g_mock_ticks = 16;  // 16 ms after it.
  TimeTicks after = TimeTicks::Now();
  EXPECT_EQ(32, (after - before).InMilliseconds());
  EXPECT_EQ(after.ToInternalValue(),
            TimeTicks::RolloverProtectedNow().InMicroseconds());
  TimeTicks::SetMockTickFunction(old);
}

TEST(TimeTest, NowFollowsTheSystemClockWithinAMinute) {
  TimeTicks::TickFunctionType old_ticks =
      TimeTicks::SetMockTickFunction(&MockTicks);
  Time::SystemTimeFunction old_clock =
      Time::SetSystemTimeFunctionForTesting(&MockSystemTime);
  // Drops any earlier calibration, so the first Now below takes its base from the mock clock.
  Time::ResetNowCalibrationForTesting();

  const int64 kHour = Time::kMicrosecondsPerHour;
  g_mock_ticks = 1000;
  g_mock_wall_us = 1000 * kHour;
  EXPECT_EQ(1000 * kHour, Time::Now().ToInternalValue());

  // Wall time advances with the tick clock, in millisecond steps...
  g_mock_ticks += 30000;
  g_mock_wall_us -= kHour;  // ...even when the system clock goes back,
  EXPECT_EQ(1000 * kHour + 30 * Time::kMicrosecondsPerSecond,
            Time::Now().ToInternalValue());
  // ...until a minute has passed since the calibration.
  g_mock_ticks += 31000;
  // 61 s after the calibration the set-back clock wins: 1000 h - 1 h + 61 s, so Now itself steps
  // backwards.
  g_mock_wall_us += 61 * Time::kMicrosecondsPerSecond;
  EXPECT_EQ(g_mock_wall_us, Time::Now().ToInternalValue());

  Time::SetSystemTimeFunctionForTesting(old_clock);
  TimeTicks::SetMockTickFunction(old_ticks);
  // Done after both hooks are restored, so the next Now calibrates on the restored clocks, not on
  // mock values.
  Time::ResetNowCalibrationForTesting();
}

TEST(TimeTest, LocalExplodeRoundTrip) {
  // Pins the zone so the expected UTC time does not depend on the machine; tzset applies it.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  Time::Exploded exploded = {2011, 12, 6, 10, 14, 15, 3, 250};
  Time t = Time::FromLocalExploded(exploded);
  // 14:15:03.250 in UTC+8 is 06:15:03.250 UTC.
  EXPECT_EQ(Time::FromTimeT(1323497703) + TimeDelta::FromMilliseconds(250), t);
  Time::Exploded back;
  t.LocalExplode(&back);
  EXPECT_EQ(2011, back.year);
  EXPECT_EQ(12, back.month);
  EXPECT_EQ(6, back.day_of_week);  // Saturday.
  EXPECT_EQ(10, back.day_of_month);
  EXPECT_EQ(14, back.hour);
  EXPECT_EQ(15, back.minute);
  EXPECT_EQ(3, back.second);
  EXPECT_EQ(250, back.millisecond);

  // The struct still holds the 2011 fields, so the zeros must come from this call.
  Time::FromInternalValue(-1).LocalExplode(&back);
  Time::Exploded zero = {};
  EXPECT_EQ(0, memcmp(&zero, &back, sizeof(zero)));

  Time::Exploded invalid = {2011, 13, 0, 40, 0, 0, 0, 0};
  EXPECT_TRUE(Time::FromLocalExploded(invalid).is_null());

  FILETIME ft = t.ToFileTime();
  EXPECT_EQ(t, Time::FromFileTime(ft));
  unsetenv("TZ");
  tzset();
}

TEST(TimeTest, HighResolutionTimerIsNeverActivated) {
  EXPECT_FALSE(Time::ActivateHighResolutionTimer(true));
  EXPECT_FALSE(Time::ActivateHighResolutionTimer(false));
  TimeTicks a = TimeTicks::HighResNow();
  TimeTicks b = TimeTicks::HighResNow();
  // Two quick reads may give the same microsecond, so equality is allowed.
  EXPECT_LE(a, b);
  EXPECT_FALSE(a.is_null());
}

}  // namespace
}  // namespace base
