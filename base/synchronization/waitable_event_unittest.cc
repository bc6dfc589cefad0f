#include "base/synchronization/waitable_event.h"

#include <chrono>
#include <thread>

#include "base/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(WaitableEventTest, ManualAndAutoReset) {
  WaitableEvent manual(true, false);
  EXPECT_FALSE(manual.IsSignaled());
  manual.Signal();
  EXPECT_TRUE(manual.IsSignaled());
  EXPECT_TRUE(manual.IsSignaled());  // Stays set.
  manual.Reset();
  EXPECT_FALSE(manual.IsSignaled());

  WaitableEvent automatic(false, true);
  EXPECT_TRUE(automatic.IsSignaled());  // Consumes the signal.
  EXPECT_FALSE(automatic.IsSignaled());
  // Two signals before one wait release only that one wait.
  automatic.Signal();
  automatic.Signal();
  automatic.Wait();
  EXPECT_FALSE(automatic.TimedWait(TimeDelta::FromMilliseconds(10)));
}

TEST(WaitableEventTest, TimedWaitRoundsUpAndWakes) {
  struct Case {
    int64 us;
    DWORD ms;
  } const cases[] = {
      {0, 0},      {1, 1},    {999, 1},
      {1000, 1},   {1001, 2}, {1500, 2},
      {20000, 20}, {-5, 0},   {int64{1} << 50, INFINITE - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ms, WaitableEvent::TimeoutInMilliseconds(
                        TimeDelta::FromMicroseconds(c.us)))
        << c.us;
  }

  // A real wait lasts at least what was asked, on a clock finer than the
  // wait's milliseconds.
  WaitableEvent event(false, false);
  for (int64 us : {1, 1500}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.TimedWait(TimeDelta::FromMicroseconds(us)));
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::microseconds(us));
  }

  std::thread signaller([&] {
    Sleep(20);
    event.Signal();
  });
  EXPECT_TRUE(event.TimedWait(TimeDelta::FromSeconds(60)));
  signaller.join();
}

}  // namespace
}  // namespace base
