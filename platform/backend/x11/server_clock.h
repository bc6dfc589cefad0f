// The X server's event times in GetTickCount's clock. The server stamps
// each event with its own millisecond clock when the person made it; we
// read the event some time later (later still under load, or after the
// window manager held the pointer's events back). The least gap seen
// between reading and stamping is taken as the clocks' offset.

#ifndef PLATFORM_BACKEND_X11_SERVER_CLOCK_H_
#define PLATFORM_BACKEND_X11_SERVER_CLOCK_H_

#include <stdint.h>

#include "platform/types.h"

namespace platform {
namespace backend {

// Used by the backend's event thread only.
class PLATFORM_EXPORT_FOR_TESTING ServerClock {
 public:
  // The tick of an event the server stamped |server_time| and that was
  // read at |now| (GetTickCount). A time of 0 (CurrentTime, an event
  // another client made up) is |now|.
  DWORD TickOf(unsigned long server_time, DWORD now);

 private:
  bool known_ = false;
  // Reading minus stamping, at the least gap seen; both clocks wrap.
  int32_t offset_ = 0;
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_SERVER_CLOCK_H_
