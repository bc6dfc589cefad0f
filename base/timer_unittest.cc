#include "base/timer.h"

#include <memory>

#include "base/message_loop.h"
#include "gtest/gtest.h"

namespace base {
namespace {

void QuitCurrent() {
  MessageLoop::current()->Quit();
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
    }
  }
  void OnRepeat() {
    ++calls;
    if (calls == stop_after)
      repeating.Stop();
  }

  int calls = 0;
  int stop_after = 0;
  bool restart_once = false;
  OneShotTimer<Receiver> one_shot;
  RepeatingTimer<Receiver> repeating;
};

TEST(TimerTest, OneShotRunsOnceAndMayRestartItself) {
  MessageLoop loop;
  Receiver receiver;
  receiver.restart_once = true;
  receiver.one_shot.Start(FROM_HERE, TimeDelta::FromMilliseconds(5), &receiver,
                          &Receiver::OnOneShot);
  EXPECT_TRUE(receiver.one_shot.IsRunning());
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 100);
  loop.Run();
  EXPECT_EQ(2, receiver.calls);  // Once more after restarting itself.
  EXPECT_FALSE(receiver.one_shot.IsRunning());
}

TEST(TimerTest, RepeatingStopsFromWithinItsOwnMethod) {
  MessageLoop loop;
  Receiver receiver;
  receiver.stop_after = 3;
  receiver.repeating.Start(FROM_HERE, TimeDelta::FromMilliseconds(2), &receiver,
                           &Receiver::OnRepeat);
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 100);
  loop.Run();
  EXPECT_EQ(3, receiver.calls);
  EXPECT_FALSE(receiver.repeating.IsRunning());
}

TEST(TimerTest, OwnerDestroyedWhileTheTaskIsQueued) {
  MessageLoop loop;
  std::unique_ptr<Receiver> receiver(new Receiver);
  receiver->one_shot.Start(FROM_HERE, TimeDelta::FromMilliseconds(5),
                           receiver.get(), &Receiver::OnOneShot);
  receiver->repeating.Start(FROM_HERE, TimeDelta::FromMilliseconds(5),
                            receiver.get(), &Receiver::OnRepeat);
  receiver.reset();  // The queued tasks later run and do nothing.
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 40);
  loop.Run();  // Under the sanitizer a call into the dead owner would show.
}

// Records when its one-shot fired.
class ResetReceiver {
 public:
  void Fire() { fired = TimeTicks::Now(); }
  void ResetTimer() { timer.Reset(); }
  TimeTicks fired;
  OneShotTimer<ResetReceiver> timer;
};

TEST(TimerTest, ResetDelaysByTheFullDelay) {
  MessageLoop loop;
  ResetReceiver receiver;
  TimeTicks start = TimeTicks::Now();
  receiver.timer.Start(FROM_HERE, TimeDelta::FromMilliseconds(30), &receiver,
                       &ResetReceiver::Fire);
  loop.PostDelayedTask(
      FROM_HERE, NewRunnableMethod(&receiver, &ResetReceiver::ResetTimer), 20);
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 90);
  loop.Run();
  ASSERT_FALSE(receiver.fired.is_null());
  // 20 ms until the reset, then the whole 30 ms again.
  EXPECT_GE((receiver.fired - start).InMilliseconds(), 49);
}

}  // namespace
}  // namespace base
