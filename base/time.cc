/*
 * Converts between microsecond counts and the system's time types, and reads the clocks. Time::Now
 * takes the wall clock once and then adds the ticks elapsed since, while TimeTicks::Now widens a
 * 32-bit tick count to 64 bits by counting its wraps. Time::Now holds the calibration lock while
 * it reads ticks, which takes the rollover lock, so code that needs both must take them in that
 * order.
 */
#include "base/time.h"

#include <math.h>
#include <string.h>

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

// The locks are made on first use and never destroyed, so the clock works
// during static construction and destruction too.
Lock& RolloverLock() {
  static NoDestructor<Lock> lock;
  return *lock;
}

Lock& CalibrationLock() {
  static NoDestructor<Lock> lock;
  return *lock;
}

// Guarded by RolloverLock().
TimeTicks::TickFunctionType g_tick_function = &timeGetTime;
DWORD g_last_seen_now = 0;
int64 g_rollover_ms = 0;

// Guarded by CalibrationLock(): the pair is always read and written
// together, so Now never combines new ticks with an old wall time.
int64 g_initial_time = 0;
TimeTicks g_initial_ticks;
Time::SystemTimeFunction g_system_time_function = &GetSystemTimeAsFileTime;

const int64 kMaxMillisecondsToAvoidDrift = 60 * Time::kMillisecondsPerSecond;

bool g_high_resolution_timer_enabled = false;
int g_high_resolution_timer_activations = 0;

int64 FileTimeToMicroseconds(const FILETIME& ft) {
  // FILETIME counts units of 100 ns in two 32-bit halves. The division drops the rest: 25 units
  // become 2 microseconds, which convert back to 20.
  uint64 value =
      (static_cast<uint64>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<int64>(value / 10);
}

FILETIME MicrosecondsToFileTime(int64 us) {
  uint64 value = static_cast<uint64>(us) * 10;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return ft;
}

int64 CurrentWallClockMicroseconds() {
  FILETIME ft;
  g_system_time_function(&ft);
  return FileTimeToMicroseconds(ft);
}

// Called with CalibrationLock() held.
void CalibrateNow() {
  g_initial_ticks = TimeTicks::Now();
  g_initial_time = CurrentWallClockMicroseconds();
}

// Ticks per microsecond of the performance counter, 0 when it has none.
double HighResTicksPerMicrosecond() {
  // Worked out once, on the first call; a 10 MHz counter gives 10.0.
  static const double ticks_per_us = [] {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
      return 0.0;
    return static_cast<double>(frequency.QuadPart) /
           static_cast<double>(Time::kMicrosecondsPerSecond);
  }();
  return ticks_per_us;
}

}  // namespace

// TimeDelta ------------------------------------------------------------------

int TimeDelta::InDays() const {
  // Truncates toward zero and gives a total, not a calendar part: 36 hours are 1 in InDays and 36
  // in InHours, and -36 hours are -1 day.
  return static_cast<int>(delta_ / Time::kMicrosecondsPerDay);
}

int TimeDelta::InHours() const {
  return static_cast<int>(delta_ / Time::kMicrosecondsPerHour);
}

int TimeDelta::InMinutes() const {
  return static_cast<int>(delta_ / Time::kMicrosecondsPerMinute);
}

double TimeDelta::InSecondsF() const {
  return static_cast<double>(delta_) / Time::kMicrosecondsPerSecond;
}

int64 TimeDelta::InSeconds() const {
  return delta_ / Time::kMicrosecondsPerSecond;
}

double TimeDelta::InMillisecondsF() const {
  return static_cast<double>(delta_) / Time::kMicrosecondsPerMillisecond;
}

int64 TimeDelta::InMilliseconds() const {
  return delta_ / Time::kMicrosecondsPerMillisecond;
}

int64 TimeDelta::InMillisecondsRoundedUp() const {
  // For positive values, adding 999 first lifts a part millisecond to the next whole one: 1000
  // microseconds give 1, and 1001 give 2.
  return (delta_ + Time::kMicrosecondsPerMillisecond - 1) /
         Time::kMicrosecondsPerMillisecond;
}

int64 TimeDelta::InMicroseconds() const {
  return delta_;
}

// Time -----------------------------------------------------------------------

// static
Time Time::Now() {
  AutoLock lock(CalibrationLock());
  // 0 marks a missing calibration; ResetNowCalibrationForTesting sets it to force a fresh pair.
  if (g_initial_time == 0)
    CalibrateNow();
  while (true) {
    TimeDelta elapsed = TimeTicks::Now() - g_initial_ticks;
    // Follow a changed system clock (and the drift between the two clocks)
    // within a minute.
    if (elapsed.InMilliseconds() > kMaxMillisecondsToAvoidDrift) {
      // The next pass measures from the new ticks, so elapsed is then close to zero and Now
      // normally returns.
      CalibrateNow();
      continue;
    }
    return Time(elapsed.ToInternalValue() + g_initial_time);
  }
}

// static
Time Time::FromTimeT(time_t tt) {
  // 0 and the null Time stand for each other in both directions, so the first second of 1970
  // cannot be told from "no time".
  if (tt == 0)
    return Time();
  return Time(static_cast<int64>(tt) * kMicrosecondsPerSecond +
              kTimeTToMicrosecondsOffset);
}

time_t Time::ToTimeT() const {
  if (is_null())
    return 0;
  // Part seconds are dropped: 1,999,999 microseconds past the offset give 1.
  return static_cast<time_t>((us_ - kTimeTToMicrosecondsOffset) /
                             kMicrosecondsPerSecond);
}

// static
Time Time::FromFileTime(FILETIME ft) {
  return Time(FileTimeToMicroseconds(ft));
}

FILETIME Time::ToFileTime() const {
  // The conversion casts to uint64, where a negative count would become a huge one.
  DCHECK(us_ >= 0)
      << "Time is less than 0, negative values are not representable in "
         "FILETIME";
  return MicrosecondsToFileTime(us_);
}

void Time::LocalExplode(Exploded* exploded) const {
  // Zeroed first, so a negative time or a failed conversion leaves every field 0, including the
  // month, which is never 0 in a real date.
  memset(exploded, 0, sizeof(*exploded));
  if (us_ < 0)
    return;
  FILETIME utc_ft = MicrosecondsToFileTime(us_);
  SYSTEMTIME utc_st;
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&utc_ft, &utc_st) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc_st, &st)) {
    DCHECK(false) << "Unable to convert time, don't know why";
    return;
  }
  exploded->year = st.wYear;
  exploded->month = st.wMonth;
  exploded->day_of_week = st.wDayOfWeek;
  exploded->day_of_month = st.wDay;
  exploded->hour = st.wHour;
  exploded->minute = st.wMinute;
  exploded->second = st.wSecond;
  exploded->millisecond = st.wMilliseconds;
}

// static
Time Time::FromLocalExploded(const Exploded& exploded) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(exploded.year);
  st.wMonth = static_cast<WORD>(exploded.month);
  st.wDayOfWeek = static_cast<WORD>(exploded.day_of_week);
  st.wDay = static_cast<WORD>(exploded.day_of_month);
  st.wHour = static_cast<WORD>(exploded.hour);
  st.wMinute = static_cast<WORD>(exploded.minute);
  st.wSecond = static_cast<WORD>(exploded.second);
  st.wMilliseconds = static_cast<WORD>(exploded.millisecond);
  SYSTEMTIME utc_st;
  FILETIME ft;
  // The null zone means the machine's current one. An impossible date, such as month 13, comes
  // back as the null Time.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &st, &utc_st) ||
      !SystemTimeToFileTime(&utc_st, &ft)) {
    // Not a fault: times of day come from settings, which may hold any value.
    return Time();
  }
  return Time(FileTimeToMicroseconds(ft));
}

// static
void Time::EnableHighResolutionTimer(bool enable) {
  g_high_resolution_timer_enabled = enable;
}

// static
bool Time::ActivateHighResolutionTimer(bool activate) {
  // With the flag off, activating and deactivating both return false and leave the system timer
  // alone.
  if (!g_high_resolution_timer_enabled)
    return false;
  const UINT kMinTimerIntervalMs = 1;
  MMRESULT result;
  if (activate) {
    // Each successful timeBeginPeriod needs a timeEndPeriod with the same value, hence the one
    // constant for both.
    result = timeBeginPeriod(kMinTimerIntervalMs);
    if (result == TIMERR_NOERROR)
      ++g_high_resolution_timer_activations;
  } else {
    result = timeEndPeriod(kMinTimerIntervalMs);
    if (result == TIMERR_NOERROR)
      --g_high_resolution_timer_activations;
  }
  return result == TIMERR_NOERROR;
}

// static
Time::SystemTimeFunction Time::SetSystemTimeFunctionForTesting(
    SystemTimeFunction function) {
  AutoLock lock(CalibrationLock());
  SystemTimeFunction old = g_system_time_function;
  // The current calibration stays, so Now shows the new source only after a reset or once over a
  // minute of ticks has passed.
  g_system_time_function = function ? function : &GetSystemTimeAsFileTime;
  return old;
}

// static
void Time::ResetNowCalibrationForTesting() {
  AutoLock lock(CalibrationLock());
  g_initial_time = 0;
}

// TimeTicks ------------------------------------------------------------------

// static
TimeTicks::TickFunctionType TimeTicks::SetMockTickFunction(
    TickFunctionType ticker) {
  AutoLock lock(RolloverLock());
  TickFunctionType old = g_tick_function;
  g_tick_function = ticker ? ticker : &timeGetTime;
  return old;
}

// static
TimeDelta TimeTicks::RolloverProtectedNow() {
  // The read happens under the lock so two threads cannot disagree about a
  // wrap.
  AutoLock lock(RolloverLock());
  DWORD now = g_tick_function();
  // A lower reading means the 32-bit counter wrapped: after 0xFFFFFFF0, a reading of 0x10 gives
  // 0x100000010, 32 ms later. Wraps are noticed only here, so some call must fall within each 2^32
  // ms, about 49.7 days.
  if (now < g_last_seen_now)
    g_rollover_ms += INT64_C(0x100000000);
  g_last_seen_now = now;
  return TimeDelta::FromMilliseconds(static_cast<int64>(now) + g_rollover_ms);
}

// static
TimeTicks TimeTicks::Now() {
  return TimeTicks() + RolloverProtectedNow();
}

// static
TimeTicks TimeTicks::HighResNow() {
  double ticks_per_us = HighResTicksPerMicrosecond();
  if (ticks_per_us == 0)
    return Now();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // At 10 ticks per microsecond, a count of 25 gives 2. The origin is the performance counter's,
  // so do not mix these values with those from Now.
  return TimeTicks(static_cast<int64>(now.QuadPart / ticks_per_us));
}

}  // namespace base

BASE_VARIANT_END
