// Futex primitives of the kernel area (internal). Every waitable object and
// every message queue exposes a 32-bit word that changes whenever its state
// may have changed; a waiting thread sleeps on all the words it cares about
// at once (futex_waitv), so handles and message queues share one wait.

#ifndef PLATFORM_KERNEL_FUTEX_H_
#define PLATFORM_KERNEL_FUTEX_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <climits>

namespace platform {
namespace kernel {

// Monotonic clock in nanoseconds (CLOCK_MONOTONIC).
int64_t MonotonicNowNs();
// Moves MonotonicNowNs (and with it every clock of the layer) forward, for
// tests that drive time instead of sleeping.
void AdvanceClockForTesting(int64_t nanoseconds);

// A deadline for a platform time-out in milliseconds: -1 (none) for INFINITE.
int64_t DeadlineFromTimeout(uint32_t milliseconds);

// Milliseconds left until the deadline, rounded up (INFINITE for none).
uint32_t TimeoutFromDeadline(int64_t deadline_ns);

// shared: the word may be shared with other processes (it lives in shared
// memory, or the kernel wakes it with a shared wake, as for robust mutexes).
void FutexWake(const std::atomic<uint32_t>* word,
               bool shared,
               int count = INT_MAX);

// Sleeps while *word == expected, until woken or the deadline (absolute
// monotonic ns, -1: none). Returns false when the deadline passed.
bool FutexWait(const std::atomic<uint32_t>* word,
               uint32_t expected,
               bool shared,
               int64_t deadline_ns);

// The most entries FutexWaitAny takes (futex_waitv's limit).
constexpr size_t FUTEX_WAIT_MAX_ENTRIES = 128;

struct FutexWaitEntry {
  const std::atomic<uint32_t>* word;
  uint32_t expected;
  bool shared;
};

// Sleeps until one of the words is woken or differs from its expected value,
// or the deadline passes (then returns false). At most 128 entries. Spurious
// returns happen; callers re-check their conditions.
bool FutexWaitAny(const FutexWaitEntry* entries,
                  size_t count,
                  int64_t deadline_ns);

}  // namespace kernel
}  // namespace platform

#endif  // PLATFORM_KERNEL_FUTEX_H_
