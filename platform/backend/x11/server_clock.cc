/*
 * Turns server stamps into ticks through one running offset.
 */
#include "platform/backend/x11/server_clock.h"

namespace platform {
namespace backend {

DWORD ServerClock::TickOf(unsigned long server_time, DWORD now) {
  if (server_time == 0)
    return now;
  const DWORD stamped = static_cast<DWORD>(server_time);
  // Unsigned subtraction survives a wrap: 50010 minus 0xFFFFFF00 gives 50266.
  const int32_t gap = static_cast<int32_t>(now - stamped);
  if (!known_ || gap < offset_) {
    offset_ = gap;
    known_ = true;
  }
  return stamped + static_cast<DWORD>(offset_);
}

}  // namespace backend
}  // namespace platform
