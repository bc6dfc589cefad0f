// Helpers for tests of waits.

#ifndef PLATFORM_KERNEL_WAIT_TEST_UTIL_H_
#define PLATFORM_KERNEL_WAIT_TEST_UTIL_H_

#include <stdint.h>

#include "platform/kernel.h"

namespace platform {
namespace kernel {

// A bound for waits that must succeed: only a hang comes near it, while a
// loaded machine may stall a thread or a starting process for many seconds.
constexpr DWORD kNoHangMs = 120000;

// Returns true once |count| threads are inside a wait on |h| (of any process
// when the object is named), so a test acts on a wait in progress instead of
// guessing with a sleep how long a thread takes to get there. False when |h|
// is not waitable or the waiters do not come within kNoHangMs.
bool AwaitWaiters(HANDLE h, uint32_t count);

}  // namespace kernel
}  // namespace platform

#endif  // PLATFORM_KERNEL_WAIT_TEST_UTIL_H_
