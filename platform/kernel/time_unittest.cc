// Ticks, FILETIME/SYSTEMTIME and local time.

#include <stdlib.h>
#include <time.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

// Checks tick counters, conversions between calendar fields and 100-nanosecond counts, and
// conversions between UTC and local time against fixed expected values. Tests build inputs with
// St, run a conversion, often convert back, and compare through ExpectSame or Value. The zone
// comes either from the process-wide TZ variable, which ScopedTz holds for the length of a test,
// or from an explicit TIME_ZONE_INFORMATION. St leaves wDayOfWeek at 0, so weekdays are checked
// separately from the other fields.
SYSTEMTIME
St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st = {};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Value(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Leaves out wDayOfWeek: a conversion fills in the real weekday, while a value built by St holds 0
// there.
void ExpectSame(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  EXPECT_EQ(a.wYear, b.wYear);
  EXPECT_EQ(a.wMonth, b.wMonth);
  EXPECT_EQ(a.wDay, b.wDay);
  EXPECT_EQ(a.wHour, b.wHour);
  EXPECT_EQ(a.wMinute, b.wMinute);
  EXPECT_EQ(a.wSecond, b.wSecond);
  EXPECT_EQ(a.wMilliseconds, b.wMilliseconds);
}

// Sets TZ for one test and restores it.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    // The text is copied because the pointer from getenv may not survive the setenv below.
    if (had_)
      old_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library reread TZ; changing the variable alone need not affect conversions.
    tzset();
  }
  ~ScopedTz() {
    // A variable that was unset is removed again rather than left empty, since the two can select
    // different zones.
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

TEST(TickTest, MonotonicAndConsistent) {
  // One clock: each reading lies between the first and the last, however
  // long a loaded machine holds the thread between them.
  ULONGLONG a = GetTickCount64();
  DWORD b = GetTickCount();
  DWORD c = timeGetTime();
  ULONGLONG d = GetTickCount64();
  // Differences are taken modulo 2^32, so the checks hold when the 32-bit counters wrap: from
  // 0xFFFFFFFE to 3 is 5. A reading that went backwards would turn into a huge difference and
  // fail.
  const DWORD span = static_cast<DWORD>(d - a);
  EXPECT_LE(b - static_cast<DWORD>(a), span);
  EXPECT_LE(c - b, span);
  EXPECT_LE(static_cast<DWORD>(d) - c, span);
  LARGE_INTEGER f, q1, q2;
  EXPECT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10000000);
  QueryPerformanceCounter(&q1);
  Sleep(10);
  QueryPerformanceCounter(&q2);
  // At 10,000,000 counts a second, 10 ms is 100,000 counts; the bound tolerates a sleep about 1 ms
  // short.
  EXPECT_GE(q2.QuadPart - q1.QuadPart, 90000);
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  // Begin and end calls must balance: the single begin was already matched by the line above, so a
  // second end is refused.
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

// One row: a date, its count of 100 ns steps since 1601, and its weekday with Sunday as 0.
struct FileTimeCase {
  SYSTEMTIME st;
  uint64_t value;
  WORD day_of_week;
};

TEST(FileTimeTest, KnownValues) {
  // The rows cover the zero point, the Unix epoch, a leap day in a century year, the first second
  // past a signed 32-bit time_t, and a far end close to the signed 64-bit limit. For 1970, 134774
  // days times 86400 seconds times 10^7 gives 116444736000000000.
  const FileTimeCase cases[] = {
      {St(1601, 1, 1), 0, 1},                                        // Monday
      {St(1970, 1, 1), 116444736000000000ull, 4},                    // Thursday
      {St(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},  // Tuesday
      {St(2038, 1, 19, 3, 14, 8), 137919572480000000ull, 2},
      {St(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5},
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(Value(ft), c.value) << c.st.wYear;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    ExpectSame(back, c.st);
    EXPECT_EQ(back.wDayOfWeek, c.day_of_week) << c.st.wYear;
  }
}

TEST(FileTimeTest, InvalidInput) {
  // Each row breaks one rule, so a missing check shows up by itself; 2001 is not a leap year, and
  // 1600-12-31 is the day before the count starts.
  const SYSTEMTIME bad[] = {St(1600, 12, 31),
                            St(2001, 2, 29),
                            St(2000, 13, 1),
                            St(2000, 1, 32),
                            St(2000, 1, 1, 24),
                            St(2000, 1, 1, 0, 60),
                            St(2000, 1, 1, 0, 0, 60),
                            St(2000, 1, 1, 0, 0, 0, 1000),
                            St(2000, 0, 1)};
  for (const auto& st : bad) {
    FILETIME ft;
    // Reset on each pass so that the error left by the previous row cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // The low half comes first in FILETIME, so this is 2^63, the first value that is negative when
  // read as signed.
  FILETIME big = {0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&big, &st));
}

TEST(FileTimeTest, SystemTimeIsNow) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // Dividing by 10^7 turns 100 ns steps into seconds; 11644473600 is the number of seconds from
  // 1601 to 1970.
  int64_t unix_seconds =
      static_cast<int64_t>(Value(ft) / 10000000 - 11644473600ull);
  // time() reads a coarse clock that may still be in the previous second.
  EXPECT_NEAR(static_cast<int64_t>(time(nullptr)), unix_seconds, 2);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_GE(st.wYear, 2024);
}

TEST(LocalTimeTest, FixedOffsetZone) {
  // POSIX offsets count westward, so "-8" means eight hours ahead of UTC.
  ScopedTz tz("CST-8");
  // 20:30 plus eight hours is 04:30 the next day, which carries through day, month and year at
  // once.
  SYSTEMTIME utc = St(2024, 12, 31, 20, 30, 0, 5), local;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
  ExpectSame(local, St(2025, 1, 1, 4, 30, 0, 5));
  EXPECT_EQ(local.wDayOfWeek, 3);
  SYSTEMTIME back;
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &back));
  ExpectSame(back, utc);
  FILETIME f, lf;
  SystemTimeToFileTime(&utc, &f);
  ASSERT_TRUE(FileTimeToLocalFileTime(&f, &lf));
  EXPECT_EQ(Value(lf) - Value(f), 8ull * 3600 * 10000000);
  FILETIME again;
  ASSERT_TRUE(LocalFileTimeToFileTime(&lf, &again));
  EXPECT_EQ(Value(again), Value(f));
}

TEST(LocalTimeTest, CurrentRulesApplyTheDaylightRuleOfTheDate) {
  // Daylight time runs from the second Sunday of March to the first Sunday of November, changing
  // at the default 02:00. The July and January dates must get offsets of four and five hours
  // whatever the date of the run.
  ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
  SYSTEMTIME local;
  SYSTEMTIME summer = St(2021, 7, 1, 12);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local));
  ExpectSame(local, St(2021, 7, 1, 8));
  SYSTEMTIME winter = St(2021, 1, 1, 12);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winter, &local));
  ExpectSame(local, St(2021, 1, 1, 7));
  SYSTEMTIME utc;
  SYSTEMTIME summer_local = St(2021, 7, 1, 8);
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &summer_local, &utc));
  ExpectSame(utc, summer);
  // 02:30 on the spring-forward day does not exist; it converts with the
  // standard offset (as 03:30 daylight).
  SYSTEMTIME gap = St(2021, 3, 14, 2, 30);
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &gap, &utc));
  ExpectSame(utc, St(2021, 3, 14, 7, 30));
  GetLocalTime(&local);
  EXPECT_GE(local.wYear, 2024);
}

TEST(LocalTimeTest, ExplicitZoneRules) {
  TIME_ZONE_INFORMATION tz = {};
  // Biases are minutes to add to local time to reach UTC: 300 in winter, 300 - 60 = 240 in summer.
  tz.Bias = 300;  // US Eastern
  tz.StandardBias = 0;
  tz.DaylightBias = -60;
  // With year 0 the date is a yearly rule: the day field holds which occurrence of the weekday is
  // meant, not a day of the month.
  tz.StandardDate = St(0, 11, 1, 2);  // first Sunday of November, 02:00
  tz.StandardDate.wDayOfWeek = 0;
  tz.DaylightDate = St(0, 3, 2, 2);  // second Sunday of March, 02:00
  tz.DaylightDate.wDayOfWeek = 0;
  // The changes fall at 07:00 UTC in March (02:00 plus five hours) and 06:00 UTC in November
  // (02:00 plus four). The rows on either side of each pin the switch to the minute.
  struct Case {
    SYSTEMTIME utc;
    SYSTEMTIME local;
  } cases[] = {
      {St(2021, 7, 1, 12), St(2021, 7, 1, 8)},
      {St(2021, 1, 1, 12), St(2021, 1, 1, 7)},
      {St(2021, 3, 14, 6, 59), St(2021, 3, 14, 1, 59)},  // before the change
      {St(2021, 3, 14, 7, 0), St(2021, 3, 14, 3, 0)},    // after it
      {St(2021, 11, 7, 5, 59), St(2021, 11, 7, 1, 59)},  // still daylight
      {St(2021, 11, 7, 6, 0), St(2021, 11, 7, 1, 0)},    // standard again
      {St(2020, 11, 29, 12), St(2020, 11, 29, 7)},  // last-week rule irrelevant
  };
  for (const auto& c : cases) {
    SYSTEMTIME local;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tz, &c.utc, &local));
    ExpectSame(local, c.local);
  }
  SYSTEMTIME utc;
  SYSTEMTIME summer_local = St(2021, 7, 1, 8);
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&tz, &summer_local, &utc));
  ExpectSame(utc, St(2021, 7, 1, 12));
  // A zone without daylight time.
  TIME_ZONE_INFORMATION cst = {};
  cst.Bias = -480;
  SYSTEMTIME local;
  SYSTEMTIME noon = St(2021, 7, 1, 12);
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&cst, &noon, &local));
  ExpectSame(local, St(2021, 7, 1, 20));
}

TEST(LocalTimeTest, TimeZoneInformationDescribesTheRules) {
  ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
  TIME_ZONE_INFORMATION info;
  DWORD id = GetTimeZoneInformation(&info);
  // Which of the two comes back depends on the day the test runs; the fields checked below do not.
  EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(info.Bias, 300);
  EXPECT_EQ(info.DaylightBias, -60);
  EXPECT_EQ(info.DaylightDate.wMonth, 3);
  EXPECT_EQ(info.DaylightDate.wDay, 2);
  EXPECT_EQ(info.DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(info.DaylightDate.wHour, 2);
  EXPECT_EQ(info.StandardDate.wMonth, 11);
  EXPECT_EQ(info.StandardDate.wDay, 1);
  EXPECT_EQ(info.StandardDate.wHour, 2);
  EXPECT_EQ(std::wstring(info.StandardName), L"EST");
  // Round trip through the explicit-zone path.
  SYSTEMTIME utc = St(2021, 7, 1, 12), local;
  SystemTimeToTzSpecificLocalTime(&info, &utc, &local);
  ExpectSame(local, St(2021, 7, 1, 8));
}

}  // namespace
