// Time: ticks on the monotonic clock, FILETIME/SYSTEMTIME, local time through
// the tz database (the process's TZ), and zones given as
// TIME_ZONE_INFORMATION with the platform's rules.

#include <time.h>
#include <wchar.h>

#include <map>
#include <mutex>

#include "platform/kernel.h"
#include "platform/kernel/futex.h"
#include "platform/kernel/text.h"

namespace {

// Supplies the Win32 clock and calendar calls from the POSIX clocks and the C library's time zone
// data. Calendar conversions go through signed seconds since 1970 plus a remainder in 100 ns
// units: a FILETIME is split or joined, a SYSTEMTIME is turned into days and seconds or filled
// from them. Local time adds an offset, taken either from localtime_r for the process's zone or
// from the rules in a caller's TIME_ZONE_INFORMATION. GetTimeZoneInformation goes the other way
// and derives such rules by probing localtime_r through the current year. Apart from the timer
// period counts, which a mutex guards, the code keeps no state of its own between calls.
constexpr int64_t kTicksPerSecond = 10000000;   // FILETIME units
constexpr int64_t kEpochDelta = 11644473600LL;  // 1601 -> 1970, seconds
// The largest value whose top bit is clear, so accepted times also fit in an int64_t.
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;

uint64_t FromFileTime(const FILETIME* ft) {
  return (static_cast<uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
}
void ToFileTime(uint64_t value, FILETIME* ft) {
  ft->dwLowDateTime = static_cast<DWORD>(value);
  ft->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day last. January and February belong to
  // the year before: 1970-01-01 becomes year 1969, month index 10.
  y -= m <= 2;
  // Eras are blocks of 400 years, or 146097 days. Subtracting 399 first makes the division round
  // down for negative years, so yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Gives the day within the March-based year from the pattern of month lengths. For 1 January the
  // index is 10 and (153 * 10 + 2) / 5 is 306, the number of days from 1 March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from the start of era 0 to 1970-01-01. For that date, 4 * 146097
  // + 135080 is exactly 719468, so the result is 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. For day 135080 of an era this is (135080 - 92
  // + 3 - 0) / 365, or year 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yy + (*m <= 2);
}
bool IsLeap(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
unsigned DaysInMonth(int64_t y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30,
                                   31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table directly.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// FILETIME value <-> seconds since 1970 (floor) and the 100 ns remainder.
void SplitFileTime(uint64_t value, int64_t* unix_seconds, int64_t* rest) {
  // Dividing before the epoch is subtracted keeps the value unsigned, so times before 1970 round
  // down too and the remainder stays within 0 to 9999999.
  int64_t seconds = static_cast<int64_t>(value / kTicksPerSecond);
  *rest = static_cast<int64_t>(value % kTicksPerSecond);
  *unix_seconds = seconds - kEpochDelta;
}
bool JoinFileTime(int64_t unix_seconds, int64_t rest, uint64_t* value) {
  int64_t seconds = unix_seconds + kEpochDelta;
  // Instants before 1601 have no FILETIME.
  if (seconds < 0)
    return false;
  // Checked before multiplying so that the product cannot overflow. In the last permitted second
  // the remainder can still pass the limit, hence the comparison on return.
  if (static_cast<uint64_t>(seconds) > kMaxFileTime / kTicksPerSecond)
    return false;
  *value = static_cast<uint64_t>(seconds) * kTicksPerSecond +
           static_cast<uint64_t>(rest);
  return *value <= kMaxFileTime;
}

bool SystemTimeValid(const SYSTEMTIME* st) {
  // The month is tested before the day, because DaysInMonth may only be called with a valid month.
  // wDayOfWeek is not looked at, so callers may leave it unset.
  return st->wYear >= 1601 && st->wYear <= 30827 && st->wMonth >= 1 &&
         st->wMonth <= 12 && st->wDay >= 1 &&
         st->wDay <= DaysInMonth(st->wYear, st->wMonth) && st->wHour < 24 &&
         st->wMinute < 60 && st->wSecond < 60 && st->wMilliseconds < 1000;
}

// Seconds since 1970 of the fields (as if UTC) and the sub-second 100 ns.
int64_t SecondsOf(const SYSTEMTIME* st) {
  return DaysFromCivil(st->wYear, st->wMonth, st->wDay) * 86400 +
         st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
}

void FillSystemTime(int64_t unix_seconds, int64_t rest, SYSTEMTIME* st) {
  // Rounds down for negative input so that the seconds of the day are never negative: -1 gives day
  // -1 and second 86399, that is 1969-12-31 23:59:59.
  int64_t days = unix_seconds >= 0 ? unix_seconds / 86400
                                   : -((-unix_seconds + 86399) / 86400);
  int64_t secs = unix_seconds - days * 86400;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // The remainder may be as low as -6, and adding 11 (4 for Thursday plus 7) keeps the sum
  // positive. Day -1 gives 10 % 7 = 3, a Wednesday.
  st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) %
                                     7);  // 1970-01-01 was a Thursday (4)
  st->wHour = static_cast<WORD>(secs / 3600);
  st->wMinute = static_cast<WORD>((secs / 60) % 60);
  st->wSecond = static_cast<WORD>(secs % 60);
  st->wMilliseconds = static_cast<WORD>(rest / 10000);
}

// The local zone's offset from UTC (seconds east) at a UTC instant.
long LocalOffsetAtUtc(int64_t unix_seconds) {
  time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm;
  // A time the C library cannot convert is treated as UTC.
  if (!localtime_r(&t, &tm))
    return 0;
  return tm.tm_gmtoff;
}

// The UTC instant of local wall-clock fields (seconds as if UTC): the first
// offset that maps back to the same wall time; in a gap, the earlier offset
// is used (so the wall time moves forward as on the platform).
int64_t LocalWallToUtc(int64_t wall) {
  // The wall time is first looked up as if it were UTC, which gives an offset that may be wrong
  // near a transition; the second lookup tests it.
  long first = LocalOffsetAtUtc(wall);
  int64_t guess = wall - first;
  long second = LocalOffsetAtUtc(guess);
  if (second == first)
    return guess;
  int64_t other = wall - second;
  if (LocalOffsetAtUtc(other) == second)
    return other;
  // Reached when neither offset maps back, as in a gap. With offsets -18000 and -14400, a skipped
  // 02:30 uses -18000 and becomes 07:30 UTC, which reads as 03:30 on the new clock.
  return wall - (first < second ? first : second);
}

// The date in `year` of a TIME_ZONE_INFORMATION transition rule (wYear 0:
// the wDay-th (5 = last) wDayOfWeek of wMonth) as seconds-as-if-UTC.
int64_t TransitionWall(const SYSTEMTIME& rule, int64_t year) {
  unsigned day;
  if (rule.wYear != 0) {
    day = rule.wDay;
  } else {
    int64_t first = DaysFromCivil(year, rule.wMonth, 1);
    unsigned first_dow = static_cast<unsigned>(((first % 7) + 11) % 7);
    // Steps to the first matching weekday, then on by whole weeks. For the second Sunday of March
    // 2024, the 1st is a Friday (5), so 1 + (0 + 7 - 5) % 7 + 7 gives the 10th.
    day = 1 + (rule.wDayOfWeek + 7 - first_dow) % 7 + 7 * (rule.wDay - 1u);
    // Week 5 can overshoot the month and then steps back to the last match: the last Sunday of
    // October 2024 is first computed as 34 and becomes 27.
    while (day > DaysInMonth(year, rule.wMonth))
      day -= 7;
  }
  return DaysFromCivil(year, rule.wMonth, day) * 86400 + rule.wHour * 3600 +
         rule.wMinute * 60 + rule.wSecond;
}

// A month of 0 in either rule marks a zone without daylight time. Callers test this first, because
// TransitionWall needs a real month.
bool ZoneHasDst(const TIME_ZONE_INFORMATION* tz) {
  return tz->StandardDate.wMonth != 0 && tz->DaylightDate.wMonth != 0;
}

int64_t YearOf(int64_t seconds) {
  int64_t y;
  unsigned m, d;
  CivilFromDays(seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400),
                &y, &m, &d);
  return y;
}

// Whether daylight time applies at a UTC instant in the zone.
bool ZoneDaylightAtUtc(const TIME_ZONE_INFORMATION* tz, int64_t utc) {
  if (!ZoneHasDst(tz))
    return false;
  // The year is that of the zone's own clock, which near New Year can differ from the UTC year.
  int64_t year = YearOf(utc - tz->Bias * 60);
  if (tz->DaylightDate.wYear != 0 && tz->DaylightDate.wYear != year)
    return false;
  // Bias values are minutes to add to local time to get UTC. With Bias 300 and DaylightBias -60, a
  // start at 02:00 standard time is 07:00 UTC and an end at 02:00 daylight time is 06:00 UTC.
  int64_t start = TransitionWall(tz->DaylightDate, year) +
                  (tz->Bias + tz->StandardBias) * 60;  // in standard time
  int64_t end = TransitionWall(tz->StandardDate, year) +
                (tz->Bias + tz->DaylightBias) * 60;  // in daylight time
  if (start < end)
    return utc >= start && utc < end;
  // When the start falls later in the year than the end, as in the southern hemisphere, daylight
  // time covers both ends of the year.
  return utc >= start || utc < end;
}

// Compares wall-clock times without any bias. A skipped time after the start therefore counts as
// daylight time, and so does a repeated time before the end.
bool ZoneDaylightAtLocal(const TIME_ZONE_INFORMATION* tz, int64_t local) {
  if (!ZoneHasDst(tz))
    return false;
  int64_t year = YearOf(local);
  if (tz->DaylightDate.wYear != 0 && tz->DaylightDate.wYear != year)
    return false;
  int64_t start = TransitionWall(tz->DaylightDate, year);
  int64_t end = TransitionWall(tz->StandardDate, year);
  if (start < end)
    return local >= start && local < end;
  return local >= start || local < end;
}

// Open timeBeginPeriod requests, indexed by period from 1 to 1000; element 0 stays unused. Access
// requires g_period_lock.
int g_period_counts[1001];
std::mutex g_period_lock;

}  // namespace

extern "C" {

DWORD WINAPI GetTickCount(void) {
  // Keeps the low 32 bits, so the value wraps to 0 after about 49.7 days; elapsed time should be
  // taken by unsigned subtraction.
  return static_cast<DWORD>(GetTickCount64());
}

ULONGLONG WINAPI GetTickCount64(void) {
  return static_cast<ULONGLONG>(platform::kernel::MonotonicNowNs() / 1000000);
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Nanoseconds divided by 100 give ten million counts a second, which must agree with
  // QueryPerformanceFrequency.
  lpPerformanceCount->QuadPart = platform::kernel::MonotonicNowNs() / 100;
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpFrequency->QuadPart = 10000000;
  return TRUE;
}

DWORD WINAPI timeGetTime(void) {
  return GetTickCount();
}

MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
  if (uPeriod == 0 || uPeriod > 1000)
    return TIMERR_NOCANDO;
  std::lock_guard<std::mutex> hold(g_period_lock);
  ++g_period_counts[uPeriod];
  return TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT uPeriod) {
  if (uPeriod == 0 || uPeriod > 1000)
    return TIMERR_NOCANDO;
  std::lock_guard<std::mutex> hold(g_period_lock);
  // An end without a matching begin for the same period is refused, so a count never goes below
  // zero.
  if (g_period_counts[uPeriod] == 0)
    return TIMERR_NOCANDO;
  --g_period_counts[uPeriod];
  return TIMERR_NOERROR;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  uint64_t value =
      (static_cast<uint64_t>(ts.tv_sec) + kEpochDelta) * kTicksPerSecond +
      static_cast<uint64_t>(ts.tv_nsec / 100);
  ToFileTime(value, lpSystemTimeAsFileTime);
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  FileTimeToSystemTime(&ft, lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, lpSystemTime);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime,
                                 LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t value = FromFileTime(lpFileTime);
  if (value > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t seconds, rest;
  SplitFileTime(value, &seconds, &rest);
  FillSystemTime(seconds, rest, lpSystemTime);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime,
                                 LPFILETIME lpFileTime) {
  if (!lpSystemTime || !lpFileTime || !SystemTimeValid(lpSystemTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t value;
  if (!JoinFileTime(SecondsOf(lpSystemTime),
                    lpSystemTime->wMilliseconds * 10000LL, &value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToFileTime(value, lpFileTime);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime,
                                    LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // As documented: the bias in effect now, whatever the date converted.
  int64_t offset = LocalOffsetAtUtc(time(nullptr)) * kTicksPerSecond;
  int64_t value = static_cast<int64_t>(FromFileTime(lpFileTime)) + offset;
  // An offset west of UTC can push a time near 1601 below zero, which a FILETIME cannot hold.
  if (value < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToFileTime(static_cast<uint64_t>(value), lpLocalFileTime);
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime,
                                    LPFILETIME lpFileTime) {
  if (!lpLocalFileTime || !lpFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Uses the current offset just as FileTimeToLocalFileTime does, so a round trip restores the
  // value as long as the offset does not change in between.
  int64_t offset = LocalOffsetAtUtc(time(nullptr)) * kTicksPerSecond;
  int64_t value = static_cast<int64_t>(FromFileTime(lpLocalFileTime)) - offset;
  if (value < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ToFileTime(static_cast<uint64_t>(value), lpFileTime);
  return TRUE;
}

BOOL WINAPI SystemTimeToTzSpecificLocalTime(
    const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
    const SYSTEMTIME* lpUniversalTime,
    LPSYSTEMTIME lpLocalTime) {
  if (!lpUniversalTime || !lpLocalTime || !SystemTimeValid(lpUniversalTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t utc = SecondsOf(lpUniversalTime);
  int64_t local;
  if (!lpTimeZoneInformation) {
    local = utc + LocalOffsetAtUtc(utc);
  } else {
    const TIME_ZONE_INFORMATION* tz = lpTimeZoneInformation;
    LONG bias = tz->Bias + (ZoneDaylightAtUtc(tz, utc) ? tz->DaylightBias
                                                       : tz->StandardBias);
    local = utc - static_cast<int64_t>(bias) * 60;
  }
  // Built in a local variable so that the caller's structure stays untouched on failure. The year
  // is checked again because the offset can carry a valid input past either end of the range.
  SYSTEMTIME out;
  FillSystemTime(local, lpUniversalTime->wMilliseconds * 10000LL, &out);
  if (out.wYear < 1601 || out.wYear > 30827) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpLocalTime = out;
  return TRUE;
}

BOOL WINAPI TzSpecificLocalTimeToSystemTime(
    const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
    const SYSTEMTIME* lpLocalTime,
    LPSYSTEMTIME lpUniversalTime) {
  if (!lpLocalTime || !lpUniversalTime || !SystemTimeValid(lpLocalTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t local = SecondsOf(lpLocalTime);
  int64_t utc;
  if (!lpTimeZoneInformation) {
    utc = LocalWallToUtc(local);
  } else {
    const TIME_ZONE_INFORMATION* tz = lpTimeZoneInformation;
    // The daylight decision is made on wall-clock time here, because the UTC instant is not known
    // yet.
    LONG bias = tz->Bias + (ZoneDaylightAtLocal(tz, local) ? tz->DaylightBias
                                                           : tz->StandardBias);
    utc = local + static_cast<int64_t>(bias) * 60;
  }
  SYSTEMTIME out;
  FillSystemTime(utc, lpLocalTime->wMilliseconds * 10000LL, &out);
  if (out.wYear < 1601 || out.wYear > 30827) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpUniversalTime = out;
  return TRUE;
}

DWORD WINAPI
GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
  if (!lpTimeZoneInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  TIME_ZONE_INFORMATION tz = {};
  time_t now = time(nullptr);
  struct tm now_tm;
  localtime_r(&now, &now_tm);
  int64_t year = now_tm.tm_year + 1900;
  // Find this year's transitions: scan day by day, then narrow to the minute.
  int64_t start = (DaysFromCivil(year, 1, 1)) * 86400;
  int64_t end = (DaysFromCivil(year + 1, 1, 1)) * 86400;
  struct tm first_tm;
  time_t t0 = static_cast<time_t>(start);
  localtime_r(&t0, &first_tm);
  // Only one offset is known from 1 January; the other stays 0 until the scan meets a transition
  // into that state.
  long standard_offset = first_tm.tm_isdst ? 0 : first_tm.tm_gmtoff;
  long daylight_offset = first_tm.tm_isdst ? first_tm.tm_gmtoff : 0;
  int64_t to_daylight = -1, to_standard = -1;
  int prev_dst = first_tm.tm_isdst;
  for (int64_t t = start + 86400; t <= end; t += 86400) {
    struct tm tm;
    time_t tt = static_cast<time_t>(t);
    localtime_r(&tt, &tm);
    if (tm.tm_isdst != prev_dst) {
      int64_t lo = t - 86400, hi = t;  // first instant with the new state
      // The old state holds at lo and the new one at hi. At a gap of 60 seconds or less, hi is
      // under a minute past the change, so dropping the seconds later still gives the right
      // minute.
      while (hi - lo > 60) {
        int64_t mid = lo + (hi - lo) / 2;
        struct tm mt;
        time_t mtt = static_cast<time_t>(mid);
        localtime_r(&mtt, &mt);
        if (mt.tm_isdst == prev_dst)
          lo = mid;
        else
          hi = mid;
      }
      if (tm.tm_isdst) {
        to_daylight = hi;
        daylight_offset = tm.tm_gmtoff;
      } else {
        to_standard = hi;
        standard_offset = tm.tm_gmtoff;
      }
      prev_dst = tm.tm_isdst;
    }
  }
  // If the year began in daylight time and the scan left no nonzero standard offset, standard time
  // is taken to be one hour behind.
  if (standard_offset == 0 && first_tm.tm_isdst)
    standard_offset = daylight_offset - 3600;
  // Bias counts minutes west of UTC, the opposite sign of tm_gmtoff: -18000 becomes 300.
  tz.Bias = static_cast<LONG>(-standard_offset / 60);
  std::wstring std_name =
      platform::kernel::Utf8ToWide(tzname[0] ? tzname[0] : "");
  std::wstring dst_name =
      platform::kernel::Utf8ToWide(tzname[1] ? tzname[1] : "");
  // Copies at most 31 characters, so the last element of the zeroed array remains as the
  // terminator.
  wcsncpy(tz.StandardName, std_name.c_str(), 31);
  wcsncpy(tz.DaylightName, dst_name.c_str(), 31);
  DWORD id = TIME_ZONE_ID_UNKNOWN;
  // Both transitions are needed. Otherwise the rule months stay 0, which ZoneHasDst reads as no
  // daylight time, and the result is TIME_ZONE_ID_UNKNOWN.
  if (to_daylight >= 0 && to_standard >= 0) {
    tz.DaylightBias =
        static_cast<LONG>(-(daylight_offset - standard_offset) / 60);
    // Express each transition as a yearly rule in the clock time before it.
    auto rule = [&](int64_t instant, long offset_before, SYSTEMTIME* out) {
      SYSTEMTIME wall;
      FillSystemTime(instant + offset_before, 0, &wall);
      out->wYear = 0;
      out->wMonth = wall.wMonth;
      out->wDayOfWeek = wall.wDayOfWeek;
      unsigned week = (wall.wDay - 1u) / 7 + 1;
      // A date in the month's last seven days is stored as week 5, meaning last: 25 March would be
      // week 4, but 25 + 7 exceeds 31. TransitionWall reads it back the same way.
      if (wall.wDay + 7u > DaysInMonth(year, wall.wMonth))
        week = 5;
      out->wDay = static_cast<WORD>(week);
      out->wHour = wall.wHour;
      out->wMinute = wall.wMinute;
    };
    // Each rule uses the offset in force before the change, so a change at 07:00 UTC under -18000
    // is written as 02:00.
    rule(to_daylight, standard_offset, &tz.DaylightDate);
    rule(to_standard, daylight_offset, &tz.StandardDate);
    id = now_tm.tm_isdst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
  }
  *lpTimeZoneInformation = tz;
  return id;
}

}  // extern "C"
