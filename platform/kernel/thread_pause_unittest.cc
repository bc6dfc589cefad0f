#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(ThreadPauseTest, PausedThreadStopsUntilThePausesEnd) {
  std::atomic<bool> stop{false};
  std::atomic<pid_t> tid{0};
  std::atomic<int64_t> spins{0};
  std::thread spinner([&] {
    tid = gettid();
    while (!stop)
      spins.fetch_add(1, std::memory_order_relaxed);
  });
  while (!tid)
    std::this_thread::yield();
  ASSERT_TRUE(PlatformPauseThread(static_cast<DWORD>(tid.load()), 20000));
  // The pause starts at the signal's arrival; once it has, no spin counts
  // for a while.
  int64_t seen = spins.load();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t now = spins.load();
    if (now == seen)
      break;
    seen = now;
  }
  // Nothing resumes it but the end of the pauses, long before its 20 s (a
  // loaded machine delays the resumed thread by far less).
  const Clock::time_point ended = Clock::now();
  PlatformEndThreadPauses();
  while (spins.load() == seen)
    std::this_thread::yield();
  EXPECT_LT(Clock::now() - ended, std::chrono::seconds(15));
  stop = true;
  spinner.join();
}

TEST(ThreadPauseTest, RefusesTimesOutOfRangeAndForeignThreads) {
  const DWORD self = GetCurrentThreadId();
  const struct {
    DWORD thread, milliseconds;
  } cases[] = {{self, 0}, {self, 65536}, {0, 10}, {0x7FFFFFF0u, 10}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(PlatformPauseThread(c.thread, c.milliseconds))
        << c.thread << " " << c.milliseconds;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
}

}  // namespace
