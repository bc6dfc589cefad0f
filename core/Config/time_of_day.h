// Times of day as the settings store them: HHMMSS (hours * 10000 +
// minutes * 100 + seconds), local time.

#ifndef CORE_CONFIG_TIME_OF_DAY_H_
#define CORE_CONFIG_TIME_OF_DAY_H_

// Whole seconds from now until |time_of_day| today. When that moment is not
// in the future and |roll_over| is set: until the same time of day on the
// next calendar day.
int SecondsUntil(int time_of_day, bool roll_over);

#endif  // CORE_CONFIG_TIME_OF_DAY_H_
