/*
 * Limits the receive rate over a sliding window of one second. SpeedControl blocks its caller
 * while Grant runs on the object's own thread, drops grants older than 1000 ms and gives at most
 * the room left, so the window needs no lock.
 */
#include "core/download/recv_speed_control.h"

#include "base/tracked.h"
#include "platform/kernel.h"

const uint32_t RecvSpeedControl::kSpeedTable[5] = {999999, 50, 100, 200, 500};

// static
uint32_t RecvSpeedControl::LimitForIndex(int index) {
  // Index 1 gives 50 * 1024 = 51200 bytes; one outside 0 to 4 gets the largest limit, which still
  // fits in 32 bits.
  if (index < 0 || index >= 5)
    index = 0;
  return kSpeedTable[index] * 1024;
}

RecvSpeedControl::RecvSpeedControl(TickSource ticks)
    : baseutils::ThreadInSelf("RecvSpeedControl"),
      ticks_(ticks ? std::move(ticks) : TickSource([] {
        return static_cast<uint32_t>(GetTickCount());
      })) {}

RecvSpeedControl::~RecvSpeedControl() {
  StopThread();
}

uint32_t RecvSpeedControl::SpeedControl(uint32_t bytes) {
  uint32_t result = 0;
  RunAndWait(FROM_HERE, [&] { result = Grant(bytes); });
  return result;
}

uint32_t RecvSpeedControl::Grant(uint32_t bytes) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (!window_.empty()) {
    const uint32_t now = ticks_();
    // Unsigned subtraction survives the tick count's wrap: 500 - 0xffffff00 gives 756, so that
    // grant still counts.
    while (!window_.empty() && now - window_.front().first > 1000) {
      window_total_ -= window_.front().second;
      window_.pop_front();
    }
  }
  const uint32_t limit = limit_;
  // A limit lowered below what the window holds leaves no room (the bare
  // difference would wrap and let everything through).
  const uint32_t room = limit > window_total_ ? limit - window_total_ : 0;
  if (room == 0)
    return 0;
  const uint32_t granted = bytes < room ? bytes : room;
  if (granted == 0)
    return 0;
  window_.emplace_back(ticks_(), granted);
  window_total_ += granted;
  return granted;
}
