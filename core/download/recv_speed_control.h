// The one receive-rate limiter all running downloads share: it counts the
// bytes it granted during the last second and grants at most |limit| bytes
// a second. Calls from the network workers take turns on its own thread
// "RecvSpeedControl".

#ifndef CORE_DOWNLOAD_RECV_SPEED_CONTROL_H_
#define CORE_DOWNLOAD_RECV_SPEED_CONTROL_H_

#include <stdint.h>

#include <atomic>
#include <deque>
#include <functional>
#include <utility>

#include "common/thread_in_self.h"

class RecvSpeedControl : public baseutils::ThreadInSelf {
 public:
  // Milliseconds, wrapping like GetTickCount.
  typedef std::function<uint32_t()> TickSource;

  // The limits of the speed setting's indices, in KiB/s.
  static const uint32_t kSpeedTable[5];
  // The limit of a setting's index; an index outside the table is read as
  // no limit (index 0).
  static uint32_t LimitForIndex(int index);

  explicit RecvSpeedControl(TickSource ticks = TickSource());
  ~RecvSpeedControl() override;

  // Bytes per second.
  void set_limit(uint32_t limit) { limit_ = limit; }
  uint32_t limit() const { return limit_; }

  // How many of |bytes| may be taken now (possibly 0).
  uint32_t SpeedControl(uint32_t bytes);

 private:
  uint32_t Grant(uint32_t bytes);

  TickSource ticks_;
  std::atomic<uint32_t> limit_{0};
  // On the limiter's thread only.
  uint32_t window_total_ = 0;
  std::deque<std::pair<uint32_t, uint32_t>> window_;
};

#endif  // CORE_DOWNLOAD_RECV_SPEED_CONTROL_H_
