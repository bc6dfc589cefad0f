// Futex primitives: FUTEX_WAIT_BITSET / FUTEX_WAKE for one word, futex_waitv
// (Linux 5.16 and later) for several. Where futex_waitv is missing, a wait on
// several words sleeps on the first in slices of a millisecond and re-checks
// the others.

#include "platform/kernel/futex.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>

#include <unistd.h>
#include <atomic>

#include "platform/types.h"

#ifndef __NR_futex_waitv
#define __NR_futex_waitv 449
#endif

namespace platform {
namespace kernel {

namespace {

constexpr uint32_t kFutex2Size32 = 2;     // FUTEX2_SIZE_U32 (FUTEX_32)
constexpr uint32_t kFutex2Private = 128;  // FUTEX2_PRIVATE (FUTEX_PRIVATE_FLAG)

std::atomic<int> g_waitv_state{0};  // 0 unknown, 1 available, -1 missing

// How far tests moved the layer's clock ahead of CLOCK_MONOTONIC.
std::atomic<int64_t> g_clock_offset_ns{0};

// An absolute deadline on the layer's clock, as the kernel's clock reads it.
timespec ToTimespec(int64_t ns) {
  ns -= g_clock_offset_ns.load(std::memory_order_relaxed);
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

uint32_t* Addr(const std::atomic<uint32_t>* word) {
  return reinterpret_cast<uint32_t*>(const_cast<std::atomic<uint32_t>*>(word));
}

}  // namespace

int64_t MonotonicNowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec +
         g_clock_offset_ns.load(std::memory_order_relaxed);
}

void AdvanceClockForTesting(int64_t nanoseconds) {
  g_clock_offset_ns.fetch_add(nanoseconds);
}

int64_t DeadlineFromTimeout(uint32_t milliseconds) {
  if (milliseconds == INFINITE)
    return -1;
  return MonotonicNowNs() + static_cast<int64_t>(milliseconds) * 1000000;
}

uint32_t TimeoutFromDeadline(int64_t deadline_ns) {
  if (deadline_ns < 0)
    return INFINITE;
  int64_t left = deadline_ns - MonotonicNowNs();
  if (left <= 0)
    return 0;
  int64_t ms = (left + 999999) / 1000000;
  if (ms >= static_cast<int64_t>(INFINITE))
    ms = INFINITE - 1;
  return static_cast<uint32_t>(ms);
}

void FutexWake(const std::atomic<uint32_t>* word, bool shared, int count) {
  int op = FUTEX_WAKE | (shared ? 0 : FUTEX_PRIVATE_FLAG);
  syscall(SYS_futex, Addr(word), op, count, nullptr, nullptr, 0);
}

bool FutexWait(const std::atomic<uint32_t>* word,
               uint32_t expected,
               bool shared,
               int64_t deadline_ns) {
  if (deadline_ns >= 0 && MonotonicNowNs() >= deadline_ns)
    return false;
  int op = FUTEX_WAIT_BITSET | (shared ? 0 : FUTEX_PRIVATE_FLAG);
  timespec ts;
  timespec* tsp = nullptr;
  if (deadline_ns >= 0) {
    ts = ToTimespec(deadline_ns);
    tsp = &ts;
  }
  long rc = syscall(SYS_futex, Addr(word), op, expected, tsp, nullptr,
                    FUTEX_BITSET_MATCH_ANY);
  if (rc == -1 && errno == ETIMEDOUT)
    return false;
  return true;
}

bool FutexWaitAny(const FutexWaitEntry* entries,
                  size_t count,
                  int64_t deadline_ns) {
  if (count == 0) {
    // Nothing to wake us: sleep until the deadline.
    if (deadline_ns < 0) {
      for (;;)
        pause();
    }
    int64_t now = MonotonicNowNs();
    if (now < deadline_ns) {
      timespec ts = ToTimespec(deadline_ns);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) ==
             EINTR) {
      }
    }
    return false;
  }
  if (count == 1)
    return FutexWait(entries[0].word, entries[0].expected, entries[0].shared,
                     deadline_ns);
  if (deadline_ns >= 0 && MonotonicNowNs() >= deadline_ns)
    return false;

  if (g_waitv_state.load(std::memory_order_relaxed) >= 0 &&
      count <= FUTEX_WAITV_MAX) {
    struct futex_waitv waiters[FUTEX_WAITV_MAX];
    for (size_t i = 0; i < count; ++i) {
      waiters[i].val = entries[i].expected;
      waiters[i].uaddr = reinterpret_cast<uint64_t>(Addr(entries[i].word));
      waiters[i].flags =
          kFutex2Size32 | (entries[i].shared ? 0 : kFutex2Private);
      waiters[i].__reserved = 0;
    }
    timespec ts;
    timespec* tsp = nullptr;
    if (deadline_ns >= 0) {
      ts = ToTimespec(deadline_ns);
      tsp = &ts;
    }
    long rc = syscall(__NR_futex_waitv, waiters, static_cast<unsigned>(count),
                      0, tsp, CLOCK_MONOTONIC);
    if (rc >= 0) {
      g_waitv_state.store(1, std::memory_order_relaxed);
      return true;
    }
    if (errno == ETIMEDOUT)
      return false;
    if (errno != ENOSYS) {
      g_waitv_state.store(1, std::memory_order_relaxed);
      return true;  // EAGAIN (a word changed), EINTR: the caller re-checks
    }
    g_waitv_state.store(-1, std::memory_order_relaxed);
  }

  // Fallback: slices on the first word, checking the others in between.
  for (;;) {
    for (size_t i = 0; i < count; ++i) {
      if (entries[i].word->load(std::memory_order_acquire) !=
          entries[i].expected)
        return true;
    }
    int64_t now = MonotonicNowNs();
    if (deadline_ns >= 0 && now >= deadline_ns)
      return false;
    int64_t slice = now + 1000000;
    if (deadline_ns >= 0 && deadline_ns < slice)
      slice = deadline_ns;
    FutexWait(entries[0].word, entries[0].expected, entries[0].shared, slice);
  }
}

}  // namespace kernel
}  // namespace platform
