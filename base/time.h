// Durations, a monotonic clock and wall-clock time.
// - TimeDelta: signed microseconds.
// - TimeTicks: microseconds from an arbitrary origin, read from the
//   multimedia millisecond counter and kept monotonic across its 49.7-day
//   wrap. 0 is the null time ("not set").
// - Time: microseconds since 1601-01-01 00:00:00 UTC (a FILETIME is ten
//   times the value), advancing with TimeTicks and recalibrated against the
//   system clock at most once a minute. 0 is the null time.

#ifndef BASE_TIME_H_
#define BASE_TIME_H_

#include <time.h>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {

class Time;
class TimeTicks;

class TimeDelta {
 public:
  TimeDelta() : delta_(0) {}

  static TimeDelta FromDays(int64 days);
  static TimeDelta FromHours(int64 hours);
  static TimeDelta FromMinutes(int64 minutes);
  static TimeDelta FromSeconds(int64 secs);
  static TimeDelta FromMilliseconds(int64 ms);
  static TimeDelta FromMicroseconds(int64 us);

  int64 ToInternalValue() const { return delta_; }

  int InDays() const;
  int InHours() const;
  int InMinutes() const;
  double InSecondsF() const;
  int64 InSeconds() const;
  double InMillisecondsF() const;
  // Truncating.
  int64 InMilliseconds() const;
  // (microseconds + 999) / 1000.
  int64 InMillisecondsRoundedUp() const;
  int64 InMicroseconds() const;

  TimeDelta operator+(TimeDelta other) const {
    return TimeDelta(delta_ + other.delta_);
  }
  TimeDelta operator-(TimeDelta other) const {
    return TimeDelta(delta_ - other.delta_);
  }
  TimeDelta& operator+=(TimeDelta other) {
    delta_ += other.delta_;
    return *this;
  }
  TimeDelta& operator-=(TimeDelta other) {
    delta_ -= other.delta_;
    return *this;
  }
  TimeDelta operator-() const { return TimeDelta(-delta_); }
  TimeDelta operator*(int64 a) const { return TimeDelta(delta_ * a); }
  TimeDelta operator/(int64 a) const { return TimeDelta(delta_ / a); }
  int64 operator/(TimeDelta a) const { return delta_ / a.delta_; }

  bool operator==(TimeDelta other) const { return delta_ == other.delta_; }
  bool operator!=(TimeDelta other) const { return delta_ != other.delta_; }
  bool operator<(TimeDelta other) const { return delta_ < other.delta_; }
  bool operator<=(TimeDelta other) const { return delta_ <= other.delta_; }
  bool operator>(TimeDelta other) const { return delta_ > other.delta_; }
  bool operator>=(TimeDelta other) const { return delta_ >= other.delta_; }

 private:
  friend class Time;
  friend class TimeTicks;

  explicit TimeDelta(int64 delta_us) : delta_(delta_us) {}

  int64 delta_;
};

class Time {
 public:
  static const int64 kMillisecondsPerSecond = 1000;
  static const int64 kMicrosecondsPerMillisecond = 1000;
  static const int64 kMicrosecondsPerSecond =
      kMicrosecondsPerMillisecond * kMillisecondsPerSecond;
  static const int64 kMicrosecondsPerMinute = kMicrosecondsPerSecond * 60;
  static const int64 kMicrosecondsPerHour = kMicrosecondsPerMinute * 60;
  static const int64 kMicrosecondsPerDay = kMicrosecondsPerHour * 24;
  static const int64 kMicrosecondsPerWeek = kMicrosecondsPerDay * 7;
  static const int64 kNanosecondsPerMicrosecond = 1000;
  static const int64 kNanosecondsPerSecond =
      kNanosecondsPerMicrosecond * kMicrosecondsPerSecond;
  // Seconds from 1601-01-01 to 1970-01-01, in microseconds.
  static const int64 kTimeTToMicrosecondsOffset =
      INT64_C(11644473600) * kMicrosecondsPerSecond;

  // Calendar fields, in this order.
  struct Exploded {
    int year;
    int month;         // 1-12
    int day_of_week;   // 0 = Sunday
    int day_of_month;  // 1-31
    int hour;
    int minute;
    int second;
    int millisecond;
  };

  Time() : us_(0) {}

  bool is_null() const { return us_ == 0; }

  static Time Now();

  // 0 gives the null time; other values (t + 11644473600) seconds.
  static Time FromTimeT(time_t tt);
  time_t ToTimeT() const;
  static Time FromFileTime(FILETIME ft);
  FILETIME ToFileTime() const;

  static Time FromInternalValue(int64 us) { return Time(us); }
  int64 ToInternalValue() const { return us_; }

  // Local calendar fields with the current time-zone rules. A negative time,
  // or a failed conversion, gives all-zero fields.
  void LocalExplode(Exploded* exploded) const;
  // The reverse; a failed conversion gives the null time.
  static Time FromLocalExploded(const Exploded& exploded);

  // Asks for a 1 ms system timer resolution (or gives it back). Refused
  // unless high resolution timing was enabled process-wide, which nothing in
  // this system does.
  static void EnableHighResolutionTimer(bool enable);
  static bool ActivateHighResolutionTimer(bool activate);

  TimeDelta operator-(Time other) const { return TimeDelta(us_ - other.us_); }
  Time operator+(TimeDelta delta) const { return Time(us_ + delta.delta_); }
  Time operator-(TimeDelta delta) const { return Time(us_ - delta.delta_); }
  Time& operator+=(TimeDelta delta) {
    us_ += delta.delta_;
    return *this;
  }
  Time& operator-=(TimeDelta delta) {
    us_ -= delta.delta_;
    return *this;
  }
  bool operator==(Time other) const { return us_ == other.us_; }
  bool operator!=(Time other) const { return us_ != other.us_; }
  bool operator<(Time other) const { return us_ < other.us_; }
  bool operator<=(Time other) const { return us_ <= other.us_; }
  bool operator>(Time other) const { return us_ > other.us_; }
  bool operator>=(Time other) const { return us_ >= other.us_; }

  // Test hooks: where Now reads the system clock, and forgetting the
  // calibration so the next Now calibrates afresh.
  typedef void (*SystemTimeFunction)(FILETIME* now);
  static SystemTimeFunction SetSystemTimeFunctionForTesting(
      SystemTimeFunction function);
  static void ResetNowCalibrationForTesting();

 private:
  explicit Time(int64 us) : us_(us) {}

  int64 us_;
};

class TimeTicks {
 public:
  TimeTicks() : ticks_(0) {}

  bool is_null() const { return ticks_ == 0; }

  // The rollover-protected millisecond clock, in microseconds.
  static TimeTicks Now();
  // The same value as a duration since the origin.
  static TimeDelta RolloverProtectedNow();
  // A performance-counter clock in microseconds (trace timestamps only).
  static TimeTicks HighResNow();

  static TimeTicks FromInternalValue(int64 ticks) { return TimeTicks(ticks); }
  int64 ToInternalValue() const { return ticks_; }

  // The 32-bit millisecond counter the clock reads (timeGetTime normally);
  // tests put their own in place to move across the wrap. Returns the old
  // one.
  typedef DWORD(WINAPI* TickFunctionType)(void);
  static TickFunctionType SetMockTickFunction(TickFunctionType ticker);

  TimeDelta operator-(TimeTicks other) const {
    return TimeDelta(ticks_ - other.ticks_);
  }
  TimeTicks operator+(TimeDelta delta) const {
    return TimeTicks(ticks_ + delta.delta_);
  }
  TimeTicks operator-(TimeDelta delta) const {
    return TimeTicks(ticks_ - delta.delta_);
  }
  TimeTicks& operator+=(TimeDelta delta) {
    ticks_ += delta.delta_;
    return *this;
  }
  TimeTicks& operator-=(TimeDelta delta) {
    ticks_ -= delta.delta_;
    return *this;
  }
  bool operator==(TimeTicks other) const { return ticks_ == other.ticks_; }
  bool operator!=(TimeTicks other) const { return ticks_ != other.ticks_; }
  bool operator<(TimeTicks other) const { return ticks_ < other.ticks_; }
  bool operator<=(TimeTicks other) const { return ticks_ <= other.ticks_; }
  bool operator>(TimeTicks other) const { return ticks_ > other.ticks_; }
  bool operator>=(TimeTicks other) const { return ticks_ >= other.ticks_; }

 private:
  friend class Time;

  explicit TimeTicks(int64 ticks) : ticks_(ticks) {}

  int64 ticks_;
};

inline TimeDelta TimeDelta::FromDays(int64 days) {
  return TimeDelta(days * Time::kMicrosecondsPerDay);
}
inline TimeDelta TimeDelta::FromHours(int64 hours) {
  return TimeDelta(hours * Time::kMicrosecondsPerHour);
}
inline TimeDelta TimeDelta::FromMinutes(int64 minutes) {
  return TimeDelta(minutes * Time::kMicrosecondsPerMinute);
}
inline TimeDelta TimeDelta::FromSeconds(int64 secs) {
  return TimeDelta(secs * Time::kMicrosecondsPerSecond);
}
inline TimeDelta TimeDelta::FromMilliseconds(int64 ms) {
  return TimeDelta(ms * Time::kMicrosecondsPerMillisecond);
}
inline TimeDelta TimeDelta::FromMicroseconds(int64 us) {
  return TimeDelta(us);
}

inline TimeDelta operator*(int64 a, TimeDelta td) {
  return td * a;
}

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_TIME_H_
