#include "base/synchronization/waitable_event.h"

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
  WaitableEvent event(false, false);
  struct Case {
    int64 us;
    int64 min_ms;
  } cases[] = {{0, 0}, {1, 1}, {1500, 2}, {20000, 20}};
  for (const Case& c : cases) {
    TimeTicks start = TimeTicks::Now();
    EXPECT_FALSE(event.TimedWait(TimeDelta::FromMicroseconds(c.us)));
    // The tick clock has millisecond steps; allow one for the phase.
    EXPECT_GE((TimeTicks::Now() - start).InMilliseconds(), c.min_ms - 1)
        << c.us;
  }

  std::thread signaller([&] {
    Sleep(20);
    event.Signal();
  });
  EXPECT_TRUE(event.TimedWait(TimeDelta::FromSeconds(10)));
  signaller.join();
}

}  // namespace
}  // namespace base
