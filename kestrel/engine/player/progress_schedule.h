// When the next progress tick of a playing medium falls. A host that shows
// progress in whole seconds (a bar and an elapsed time) asks for a tick a
// second or rarer: such ticks are timed to land just after the position
// crosses a whole second, so one tick a second moves the shown time on the
// second it changes, where a free-running one-second timer drifts against
// the position and either lags it by up to a second or needs a second tick
// to catch it. Finer paces (a lyric sung word by word) run freely.

#ifndef KESTREL_ENGINE_PLAYER_PROGRESS_SCHEDULE_H_
#define KESTREL_ENGINE_PLAYER_PROGRESS_SCHEDULE_H_

#include <stdint.h>

namespace progress_schedule {

// How far past a whole second a whole-second tick aims: the timer's and the
// clock's jitter, so that the position a tick reads is past the second.
constexpr int kPastTheSecondMs = 15;

// Milliseconds from a tick that read |position_ms| (the medium's position)
// to the next, for ticks |interval_ms| apart.
int NextTickDelayMs(int interval_ms, int64_t position_ms);

}  // namespace progress_schedule

#endif  // KESTREL_ENGINE_PLAYER_PROGRESS_SCHEDULE_H_
