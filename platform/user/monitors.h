// The monitors as the backend reports them (internal to platform/user).

#ifndef PLATFORM_USER_MONITORS_H_
#define PLATFORM_USER_MONITORS_H_

#include <vector>

#include "platform/types.h"

namespace platform {
namespace user {

struct MonitorRecord {
  RECT monitor = {};
  RECT work = {};
};

// The backend's monitors, the primary first (never empty).
std::vector<MonitorRecord> CurrentMonitors();
// The index of the monitor that meets |rect| most (the nearest one when
// none does).
size_t NearestMonitor(const std::vector<MonitorRecord>& monitors,
                      const RECT& rect);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_MONITORS_H_
