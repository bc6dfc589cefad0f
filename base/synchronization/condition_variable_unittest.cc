/*
 * Tests that a broadcast releases every waiting thread, and that a wait returns holding the lock
 * whether it was signalled or timed out.
 */
#include "base/synchronization/condition_variable.h"

#include <thread>

#include "base/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(ConditionVariableTest, BroadcastWakesEveryWaiterWithTheLockHeld) {
  Lock lock;
  ConditionVariable changed(&lock);
  bool go = false;
  int woken = 0;
  std::thread waiters[3];
  for (std::thread& waiter : waiters) {
    waiter = std::thread([&] {
      AutoLock hold(lock);
      // The loop rechecks go, so a waiter arriving after the broadcast skips the wait, and a
      // spurious wake-up waits again.
      while (!go)
        changed.Wait();
      ++woken;  // Under the lock again: no two waiters count at once.
    });
  }
  {
    AutoLock hold(lock);
    go = true;
  }
  changed.Broadcast();
  for (std::thread& waiter : waiters)
    waiter.join();
  EXPECT_EQ(3, woken);
}

TEST(ConditionVariableTest, TimedWaitEndsWithoutASignalAndHoldsTheLock) {
  Lock lock;
  ConditionVariable never(&lock);
  AutoLock hold(lock);
  const TimeTicks start = TimeTicks::Now();
  never.TimedWait(TimeDelta::FromMilliseconds(20));
  EXPECT_GE((TimeTicks::Now() - start).InMilliseconds(), 15);
  bool other_got_it = true;
  // Try has to come from another thread, since the lock lets its owner enter again.
  std::thread([&] { other_got_it = lock.Try(); }).join();
  EXPECT_FALSE(other_got_it);
}

}  // namespace
}  // namespace base
