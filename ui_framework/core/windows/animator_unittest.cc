#include "ui_framework/core/animation/animator.h"

#include <vector>

#include "gtest/gtest.h"
#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/base/ui_clock_test_util.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace velk_ui {
namespace {

class AnimatorTest : public testing::Test {
 protected:
  ~AnimatorTest() override { UiShutdown(); }

  // One tick of the animator at |now|, as its timer's message delivers it.
  void TickAt(DWORD now) {
    clock_.Set(now);
    if (Animator* animator = Animator::Current())
      SendMessageW(animator->GetHwnd(), Animator::kTickMessage, 0, 0);
  }

  ScopedUiClock clock_{100000};
};

class CountingJob : public AnimateJob {
 public:
  void Step() override { ++steps; }
  int steps = 0;
};

TEST_F(AnimatorTest, JobsAreListedOnceAndTheAnimatorLivesWhileItHasJobs) {
  auto job = std::make_shared<CountingJob>();
  int finished = 0;
  job->set_finished_function([&finished](AnimateJob*) { ++finished; });
  Animator* animator = Animator::Instance();
  HWND window = animator->GetHwnd();
  ASSERT_TRUE(IsWindow(window));

  animator->AddJob(job, true);
  EXPECT_EQ(2, job->steps);  // once in Start, once after
  EXPECT_EQ(clock_.now(), job->start());
  EXPECT_TRUE(animator->timer_running());

  clock_.Advance(500);
  animator->AddJob(job, true);  // again: still one entry, a new start
  EXPECT_EQ(1u, animator->job_count());
  EXPECT_EQ(clock_.now(), job->start());

  animator->RemoveJob(job);
  EXPECT_EQ(1, finished);
  // The last job gone takes the animator and its window with it.
  EXPECT_EQ(nullptr, Animator::Current());
  EXPECT_FALSE(IsWindow(window));

  Animator::Instance()->AddJob(job, false);
  ASSERT_NE(nullptr, Animator::Current());
  EXPECT_TRUE(IsWindow(Animator::Current()->GetHwnd()));
  job->Stop();
  EXPECT_EQ(2, finished);
  EXPECT_FALSE(job->running());
  EXPECT_EQ(nullptr, Animator::Current());
}

TEST_F(AnimatorTest, ValuesMoveAfterTheDelayAndFinish) {
  std::vector<int> values;
  auto fade = std::make_shared<SingleIntValueAnimate>(
      0, 255, [&values](int value) { values.push_back(value); }, &Lerp);
  fade->set_delay(0);
  fade->set_duration(500);
  bool finished = false;
  fade->set_finished_function([&finished](AnimateJob*) { finished = true; });
  const DWORD start = clock_.now();
  Animator::Instance()->AddJob(fade, true);
  EXPECT_EQ((std::vector<int>{0, 0}), values);

  TickAt(start + 250);
  EXPECT_EQ(127, values.back());
  TickAt(start + 260);
  EXPECT_EQ(132, values.back());
  EXPECT_FALSE(finished);
  TickAt(start + 600);
  EXPECT_EQ(255, values.back());
  EXPECT_TRUE(finished);
  EXPECT_EQ(nullptr, Animator::Current());

  // With the default delay nothing moves for five seconds.
  values.clear();
  auto slow = std::make_shared<SingleIntValueAnimate>(
      10, 20, [&values](int value) { values.push_back(value); }, &Lerp);
  EXPECT_EQ(5000, slow->delay());
  EXPECT_EQ(2000, slow->duration());
  Animator::Instance()->AddJob(slow, true);
  TickAt(clock_.now() + 4999);
  EXPECT_TRUE(values.empty());
  TickAt(clock_.now() + 1001);  // 1000 ms into the move
  EXPECT_EQ((std::vector<int>{15}), values);
}

TEST_F(AnimatorTest, LerpTruncatesTowardZero) {
  EXPECT_EQ(3, Lerp(1, 3, 0, 10));
  EXPECT_EQ(4, Lerp(2, 3, 10, 0));
  EXPECT_EQ(-3, Lerp(1, 3, 0, -10));
}

Bitmap Strip(int frames) {
  Bitmap strip;
  strip.Allocate(frames * 2, 1);
  for (int i = 0; i < frames; ++i)
    strip.At(2 * i, 0) = strip.At(2 * i + 1, 0) = 0xFF000000u | i;
  return strip;
}

TEST_F(AnimatorTest, FrameJobsCutTheStripAndCycle) {
  int changes = 0;
  auto job = std::make_shared<PicAnimatorJob>(
      Strip(4), 4, true, 100, [&changes](AnimateJob*) { ++changes; });
  EXPECT_EQ(0, job->CurrentFrameIndex());
  EXPECT_EQ(2, job->CurrentFrame().width());
  EXPECT_EQ(0xFF000000u, job->CurrentFrame().At(1, 0));
  const DWORD start = clock_.now();
  Animator::Instance()->AddJob(job, true);
  clock_.Set(start + 250);
  EXPECT_EQ(3, job->CurrentFrameIndex());  // (2 mod 3) + 1
  EXPECT_EQ(0xFF000003u, job->CurrentFrame().At(0, 0));

  auto plain =
      std::make_shared<PicAnimatorJob>(Strip(4), 4, false, 100, nullptr);
  Animator::Instance()->AddJob(plain, true);
  plain->set_start(start);
  EXPECT_EQ(2, plain->CurrentFrameIndex());

  job->Stop();
  EXPECT_EQ(0, job->CurrentFrameIndex());

  // Late ticks skip whole frames: one change, next due on the boundary.
  changes = 0;
  job->set_start(1000);
  job->set_next_due(1000);
  clock_.Set(1350);
  job->Step();
  EXPECT_EQ(1400u, job->next_due());
  EXPECT_EQ(1, changes);
  clock_.Set(1399);
  job->Step();
  EXPECT_EQ(1, changes);
}

TEST_F(AnimatorTest, TheTimerPostsTicksEveryTwentyMilliseconds) {
  SetUiTickSourceForTesting(nullptr);
  auto job = std::make_shared<CountingJob>();
  // Taken before the timer starts: ticks are never early against its start,
  // but a loaded thread may reach this line a tick or more after it.
  const DWORD begin = GetTickCount();
  Animator::Instance()->AddJob(job, true);
  job->set_next_due(0);  // due at every tick
  HWND window = Animator::Current()->GetHwnd();
  int ticks = 0;
  MSG message;
  while (ticks < 3 && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == window && message.message == Animator::kTickMessage)
      ++ticks;
    DispatchMessageW(&message);
  }
  EXPECT_EQ(3, ticks);
  EXPECT_GE(job->steps, 2 + 3);
  EXPECT_GE(GetTickCount() - begin, 58u);  // three periods, less rounding
}

}  // namespace
}  // namespace velk_ui
