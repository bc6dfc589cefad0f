#include "base/timer.h"

#include <new>

#include "base/message_loop.h"
#include "gtest/gtest.h"

namespace base {
namespace {

void QuitCurrent() {
  MessageLoop::current()->Quit();
}

// Runs |loop| until a test quits it, or fails after a bound no healthy run
// comes near, so a timer that never fires ends the test instead of hanging.
void RunUntilQuit(MessageLoop* loop) {
  loop->PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 60000);
  loop->Run();
}

// Counts its timer's calls and does what the test asks while called.
class Receiver {
 public:
  void OnOneShot() {
    ++calls;
    if (restart_once) {
      restart_once = false;
      one_shot.Start(FROM_HERE, TimeDelta::FromMilliseconds(5), this,
                     &Receiver::OnOneShot);
    } else if (quit_when_done) {
      QuitCurrent();
    }
  }
  void OnRepeat() {
    ++calls;
    if (calls == stop_after) {
      repeating.Stop();
      if (quit_when_done)
        QuitCurrent();
    }
  }

  int calls = 0;
  int stop_after = 0;
  bool restart_once = false;
  bool quit_when_done = false;
  OneShotTimer<Receiver> one_shot;
  RepeatingTimer<Receiver> repeating;
};

TEST(TimerTest, OneShotRunsOnceAndMayRestartItself) {
  MessageLoop loop;
  Receiver receiver;
  receiver.restart_once = true;
  receiver.quit_when_done = true;
  receiver.one_shot.Start(FROM_HERE, TimeDelta::FromMilliseconds(5), &receiver,
                          &Receiver::OnOneShot);
  EXPECT_TRUE(receiver.one_shot.IsRunning());
  RunUntilQuit(&loop);
  EXPECT_EQ(2, receiver.calls);  // Once more after restarting itself.
  // Not running, so no third call can follow.
  EXPECT_FALSE(receiver.one_shot.IsRunning());
}

TEST(TimerTest, RepeatingStopsFromWithinItsOwnMethod) {
  MessageLoop loop;
  Receiver receiver;
  receiver.stop_after = 3;
  receiver.quit_when_done = true;
  receiver.repeating.Start(FROM_HERE, TimeDelta::FromMilliseconds(2), &receiver,
                           &Receiver::OnRepeat);
  RunUntilQuit(&loop);
  EXPECT_EQ(3, receiver.calls);
  EXPECT_FALSE(receiver.repeating.IsRunning());
}

// Counts its timers' calls in a counter that outlives it.
class CountingOwner {
 public:
  explicit CountingOwner(int* calls) : calls_(calls) {}
  void OnTimer() { ++*calls_; }

  int* const calls_;
  OneShotTimer<CountingOwner> one_shot;
  RepeatingTimer<CountingOwner> repeating;
};

TEST(TimerTest, OwnerDestroyedWhileTheTaskIsQueued) {
  MessageLoop loop;
  int calls = 0;
  // The owner's memory stays in place after its destruction, so a call
  // that still reached it would count instead of touching freed memory.
  alignas(CountingOwner) unsigned char storage[sizeof(CountingOwner)];
  CountingOwner* owner = new (storage) CountingOwner(&calls);
  owner->one_shot.Start(FROM_HERE, TimeDelta::FromMilliseconds(5), owner,
                        &CountingOwner::OnTimer);
  owner->repeating.Start(FROM_HERE, TimeDelta::FromMilliseconds(5), owner,
                         &CountingOwner::OnTimer);
  owner->~CountingOwner();  // The queued tasks later run and do nothing.
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 40);
  loop.Run();
  EXPECT_EQ(0, calls);
}

// Starts its one-shot, resets it while it runs, and records when it was
// reset and when it fired.
class ResetReceiver {
 public:
  void Begin() {
    timer.Start(FROM_HERE, TimeDelta::FromMilliseconds(30), this,
                &ResetReceiver::Fire);
    MessageLoop::current()->PostDelayedTask(
        FROM_HERE, NewRunnableMethod(this, &ResetReceiver::ResetTimer), 20);
  }
  void Fire() {
    fired = TimeTicks::Now();
    if (reset.is_null()) {
      // The machine stalled past the due time before the reset could run:
      // nothing was shown, so try again.
      Begin();
      return;
    }
    QuitCurrent();
  }
  void ResetTimer() {
    if (!timer.IsRunning() || !reset.is_null())
      return;  // A stale reset of an attempt that fired first.
    reset = TimeTicks::Now();
    timer.Reset();
  }
  TimeTicks reset;
  TimeTicks fired;
  OneShotTimer<ResetReceiver> timer;
};

TEST(TimerTest, ResetDelaysByTheFullDelay) {
  MessageLoop loop;
  ResetReceiver receiver;
  receiver.Begin();
  RunUntilQuit(&loop);
  ASSERT_FALSE(receiver.reset.is_null());
  ASSERT_FALSE(receiver.fired.is_null());
  // The whole 30 ms again from the reset, however late the reset ran; a
  // timer keeping its first due time fires 10 ms after the reset, or at once
  // after a late one.
  EXPECT_GE((receiver.fired - receiver.reset).InMilliseconds(), 30);
}

}  // namespace
}  // namespace base
