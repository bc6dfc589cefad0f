// The per-user runtime folder of the cross-process window calls, and the
// identity of a process that is safe against pid reuse (internal).

#ifndef PLATFORM_USER_RUNTIME_FOLDER_H_
#define PLATFORM_USER_RUNTIME_FOLDER_H_

#include <stdint.h>
#include <sys/types.h>

#include <string>

namespace platform {
namespace user {

// $PLATFORM_RUNTIME_DIR (tests), else $XDG_RUNTIME_DIR/qirvo, else
// /tmp/qirvo-<uid>; created mode 0700 when missing. Empty when the folder
// cannot be made or is not a private folder of this user (another owner, a
// link, open to others): nothing cross-process then works, windows stay
// local.
const std::string& RuntimeFolder();

// The process's start time (clock ticks since boot, from /proc/<pid>/stat),
// or 0 when the process does not exist or has ended (a zombie counts as
// ended). A pid plus its start time names one process for good.
uint64_t ProcessStartTime(pid_t pid);

// This process's start time (cached).
uint64_t OwnStartTime();

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_RUNTIME_FOLDER_H_
