/*
 * Turns each sink callback into one Event in a shared list, from which tests wait, count and
 * filter. A single lock guards the list, and each addition wakes the waiting threads. Callbacks
 * without a cookie record 0 for it, and those without a figure record 0 as the value.
 */
#include "kestrel/engine/player/core_player_test_util.h"

#include "base/synchronization/lock.h"
#include "base/time.h"
#include "platform/kernel.h"

namespace playback_test {

// Runs on the thread that delivers the event, so the recorded thread is the caller's. The time is
// taken under the lock, which keeps list order and time order the same.
void RecordingSink::Add(const char* name, int cookie, int64_t value) {
  base::AutoLock lock(lock_);
  events_.push_back(
      {name, cookie, value, GetCurrentThreadId(), base::TimeTicks::Now()});
  added_.Broadcast();
}

bool RecordingSink::WaitFor(const std::string& name,
                            int count,
                            int timeout_ms) {
  // The deadline is fixed once, so wake-ups caused by other events do not lengthen the wait.
  const base::TimeTicks deadline =
      base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(timeout_ms);
  base::AutoLock lock(lock_);
  for (;;) {
    // Counts over the whole history, so events that came before the call count too: waiting for 2
    // after one has arrived needs just one more.
    int seen = 0;
    for (const Event& event : events_)
      seen += event.name == name;
    if (seen >= count)
      return true;
    const base::TimeDelta left = deadline - base::TimeTicks::Now();
    if (left <= base::TimeDelta())
      return false;
    // Gives up the lock while waiting, so Add can get in. A wake-up proves nothing by itself; the
    // loop counts again.
    added_.TimedWait(left);
  }
}

std::vector<Event> RecordingSink::events() {
  base::AutoLock lock(lock_);
  return events_;
}

std::vector<Event> RecordingSink::Named(const std::string& name) {
  std::vector<Event> out;
  // Works on a copy, so the lock is not held while filtering. events() takes the lock itself and
  // must not be called with it held.
  for (const Event& event : events()) {
    if (event.name == name)
      out.push_back(event);
  }
  return out;
}

std::vector<std::string> RecordingSink::StateNames() {
  std::vector<std::string> out;
  for (const Event& event : events()) {
    if (event.name != "progress")
      out.push_back(event.name);
  }
  return out;
}

void RecordingSink::OnStarted(int cookie) {
  Add("started", cookie, 0);
}
void RecordingSink::OnOpened(int cookie) {
  // Read before the event is seen: a test that waited for it may set
  // another player for its next open at once.
  ICorePlayer* player = player_.load();
  Add("opened", cookie, 0);
  // Called after Add has released the lock, so events raised from within Play can be recorded
  // without a deadlock.
  if (player)
    player->Play();
}
void RecordingSink::OnPaused(int cookie) {
  Add("paused", cookie, 0);
}
void RecordingSink::OnPlaying(int cookie) {
  Add("playing", cookie, 0);
}
void RecordingSink::OnStopped(int cookie) {
  Add("stopped", cookie, 0);
}
void RecordingSink::OnFinished(int cookie) {
  Add("finished", cookie, 0);
}
void RecordingSink::OnBufferingStarted(int cookie) {
  Add("buffering_started", cookie, 0);
}
void RecordingSink::OnBufferingTimeOut(int cookie) {
  Add("buffering_timeout", cookie, 0);
}
void RecordingSink::OnBufferingUpdate(int cookie, int64_t percent) {
  Add("buffering", cookie, percent);
}
void RecordingSink::OnBufferingDone(int cookie) {
  Add("buffering_done", cookie, 0);
}
void RecordingSink::OnProgressUpdate(int cookie, int64_t position) {
  Add("progress", cookie, position);
}
void RecordingSink::OnDurationUpdate(int cookie, int64_t duration) {
  Add("duration", cookie, duration);
}
void RecordingSink::OnGeneralError(int cookie,
                                   unsigned code,
                                   SystemErrorType type) {
  // Packs both figures into one value, with the type in the low 8 bits: code 3 and type 2 give 3 *
  // 256 + 2 = 770. Widening first keeps the top bits of the code from being shifted out.
  Add("general_error", cookie, static_cast<int64_t>(code) << 8 | type);
}
void RecordingSink::OnDeviceError() {
  Add("device_error", 0, 0);
}
void RecordingSink::OnUnrecognizedMedia(int cookie) {
  Add("unrecognized_media", cookie, 0);
}
void RecordingSink::OnPcmData(int cookie, const void*, int count) {
  Add("pcm_data", cookie, count);
}
void RecordingSink::OnReservedEvent() {
  Add("reserved", 0, 0);
}
void RecordingSink::OnVolumeChanged(int volume) {
  Add("volume_changed", 0, volume);
}
void RecordingSink::OnMutingChanged(bool muted) {
  // Recorded as 1 for muted and 0 for not muted.
  Add("muting_changed", 0, muted);
}
void RecordingSink::OnSystemVolumeChanged(int64_t volume) {
  Add("system_volume_changed", 0, volume);
}

}  // namespace playback_test
