/*
 * Counts whole seconds to a time of day by building that moment on today's local date, or on
 * tomorrow's when it has passed, and subtracting now.
 */
#include "core/Config/time_of_day.h"

#include "base/time.h"

namespace {

int64_t SecondsSince1970(base::Time time) {
  return (time.ToInternalValue() - base::Time::kTimeTToMicrosecondsOffset) /
         base::Time::kMicrosecondsPerSecond;
}

// |day| at |time_of_day|, local time.
base::Time AtTimeOfDay(const base::Time::Exploded& day, int time_of_day) {
  base::Time::Exploded moment = day;
  // 73015 splits into 73015 / 10000 = 7, 3015 / 100 = 30 and 15, so 07:30:15.
  moment.hour = time_of_day / 10000;
  moment.minute = (time_of_day % 10000) / 100;
  moment.second = time_of_day % 100;
  moment.millisecond = 0;
  return base::Time::FromLocalExploded(moment);
}

}  // namespace

int SecondsUntil(int time_of_day, bool roll_over) {
  base::Time now = base::Time::Now();
  base::Time::Exploded today;
  now.LocalExplode(&today);
  int64_t seconds =
      SecondsSince1970(AtTimeOfDay(today, time_of_day)) - SecondsSince1970(now);
  // Without |roll_over| a past moment gives a negative count: at 10:00:00, 93000 gives -1800.
  if (seconds > 0 || !roll_over)
    return static_cast<int>(seconds);
  // Tomorrow's date from today's noon, which is a calendar day ahead
  // whatever clock change lies between.
  base::Time::Exploded noon = today;
  noon.hour = 12;
  noon.minute = 0;
  noon.second = 0;
  noon.millisecond = 0;
  base::Time::Exploded tomorrow;
  (base::Time::FromLocalExploded(noon) + base::TimeDelta::FromDays(1))
      .LocalExplode(&tomorrow);
  // Both moments are absolute times, so a clock change overnight counts: the result can be an hour
  // off 86400.
  return static_cast<int>(SecondsSince1970(AtTimeOfDay(tomorrow, time_of_day)) -
                          SecondsSince1970(now));
}
