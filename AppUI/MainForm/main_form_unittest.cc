// The main window's arithmetic: what a volume hot key leaves at the limits,
// and when the upgrade check is due.

#include <stdint.h>

#include "AppUI/MainForm/main_form.h"
#include "gtest/gtest.h"

namespace {

TEST(MainFormTest, VolumeHotKeysStopAtTheLimits) {
  struct Case {
    int volume;
    int delta;
    int expected;  // -1: the key does nothing.
  };
  const Case cases[] = {
      {100, 5, -1}, {97, 5, 100}, {50, 5, 55},  {0, -5, -1},
      {3, -5, 0},   {50, -5, 45}, {120, 5, -1}, {-3, -5, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, VolumeAfterHotKey(c.volume, c.delta))
        << c.volume << " " << c.delta;
  }
}

TEST(MainFormTest, TheUpgradeCheckComesWhenItsIntervalHasPassed) {
  const int64_t day = 24 * 3600;
  // Noon, so that a day either side stays within the calendar days.
  const int64_t now = 1700000000 - 1700000000 % day + day / 2;
  struct Case {
    const char* name;
    int interval;
    int64_t last;
    bool due;
  };
  const Case cases[] = {
      {"interval 0: every start", 0, now, true},
      {"negative interval", -1, now, true},
      {"never checked: not before a check sets the time", 3, 0, false},
      {"two days of three", 3, now - 2 * day, false},
      {"three days of three", 3, now - 3 * day, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.due, UpgradeCheckDue(c.interval, c.last, now)) << c.name;
}

}  // namespace
