#include "kestrel/engine/player/progress_schedule.h"

namespace progress_schedule {

int NextTickDelayMs(int interval_ms, int64_t position_ms) {
  const int kSecondMs = 1000;
  if (interval_ms < kSecondMs)
    return interval_ms;
  // Into the current second; a position before the medium's start counts
  // towards its zero like any other.
  const int into_second =
      static_cast<int>(((position_ms % kSecondMs) + kSecondMs) % kSecondMs);
  // Aimed at the second |interval_ms| after the one the position last
  // crossed: a tick that came early (the clock held back by a late output)
  // still lands on the second it missed rather than skipping it.
  return interval_ms - into_second + kPastTheSecondMs;
}

}  // namespace progress_schedule
