#include "kestrel/engine/cpu_limit/thread_cpu_usage_control.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "support/poll.h"

namespace {

// Ticks driven by the test with made-up CPU times and clock.
class SteppedControl : public ThreadCpuUsageControl {
 public:
  int64_t cpu_ms = 0;
  int64_t now_ms = 1000;
  std::vector<int64_t> pauses;

  ULONG Hold() { return NonDelegatingAddRef(); }
  void Drop() { NonDelegatingRelease(); }

  // One measurement period in which the target used |used_ms| of CPU
  // time and |elapsed_ms| passed.
  void RunPeriod(int64_t used_ms, int64_t elapsed_ms) {
    Tick();  // opens the measurement
    cpu_ms += used_ms;
    now_ms += elapsed_ms;
    Tick();
  }

 protected:
  int64_t ReadTargetCpuTime() override { return cpu_ms * 10000; }
  int64_t ReadTickCount() override { return now_ms; }
  void ApplyPause(int64_t milliseconds) override {
    pauses.push_back(milliseconds);
  }
};

class Progress : public IThreadCpuUsageProgress {
 public:
  int64_t done = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  int64_t STDMETHODCALLTYPE GetWorkDone(IThreadCpuUsageControl*) override {
    return done;
  }
};

// The scheduler's state letter of a thread of this process ('R', 'S', ...).
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may hold spaces; the state follows it.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2]
                                                               : '?';
}

class ThreadCpuUsageControlTest : public ::testing::Test {
 protected:
  ThreadCpuUsageControlTest() : control_(new SteppedControl) {
    control_->Hold();
  }
  ~ThreadCpuUsageControlTest() override { control_->Drop(); }

  ScopedLibraryActivation activation_;
  SteppedControl* control_;
};

TEST_F(ThreadCpuUsageControlTest, PauseBringsTheShareDown) {
  struct Case {
    unsigned percent;
    int64_t used;
    std::vector<int64_t> pauses;
  } const cases[] = {
      {25, 60, {180}},  // 75 x 60 / 25
      {5, 80, {1000}},  // 1520, held at a second
      {100, 70, {}},    // no pause at full share
      {25, 40, {}},     // below 50 ms of CPU the period goes on
  };
  for (const Case& c : cases) {
    SteppedControl* control = new SteppedControl;
    control->Hold();
    control->SetCpuPercent(c.percent);
    control->RunPeriod(c.used, 100);
    EXPECT_EQ(c.pauses, control->pauses) << c.percent << " " << c.used;
    control->Drop();
  }
}

TEST_F(ThreadCpuUsageControlTest, OutOfRangeShareIsIgnored) {
  control_->SetCpuPercent(0);
  control_->SetCpuPercent(101);
  EXPECT_EQ(25, control_->cpu_percent());
}

TEST_F(ThreadCpuUsageControlTest, TimeLimitShortensAndSmoothsThePause) {
  Progress progress;
  control_->SetProgressSource(&progress);
  control_->SetTimeLimit(10000);
  control_->SetTotalWork(1000);
  // Four periods without progress leave no budget: no pauses.
  for (int i = 0; i < 4; ++i)
    control_->RunPeriod(60, 100);
  EXPECT_TRUE(control_->pauses.empty());
  // Fifth period ends 6 s in: 4 s left for 500 units at 100 per period,
  // budget 4000 x 100 / 500 x 85 / 100 = 680. The raw 180 fits, and is
  // averaged with the previous pause of 0.
  progress.done = 500;
  control_->RunPeriod(60, 6000 - 400);
  EXPECT_EQ(5, control_->period_count());
  EXPECT_EQ(std::vector<int64_t>{90}, control_->pauses);
  // 100 ms before the limit the budget, (100 x 83 / 500) x 85 / 100 = 13,
  // is below the CPU used: no pause; the halving of the negative step
  // rounds toward minus infinity: 0 - (-90 >> 1) = 45.
  control_->RunPeriod(60, 3900);
  EXPECT_EQ((std::vector<int64_t>{90, 45}), control_->pauses);
  // Past the limit the control does nothing more.
  control_->now_ms += 10000;
  control_->RunPeriod(500, 10);
  EXPECT_EQ(2u, control_->pauses.size());
}

TEST_F(ThreadCpuUsageControlTest, SpinningThreadIsHeldNearItsShare) {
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
  ThreadCpuUsageControl* control = new ThreadCpuUsageControl;
  control->AddRef();
  control->SetThread(static_cast<DWORD>(tid.load()));
  // At 5 % each 50 ms of work is followed by a pause of nearly a second.
  control->SetCpuPercent(5);
  control->Start();

  timespec start_cpu, end_cpu;
  clockid_t clock;
  ASSERT_EQ(0, pthread_getcpuclockid(spinner.native_handle(), &clock));
  clock_gettime(clock, &start_cpu);
  const auto start = std::chrono::steady_clock::now();
  // At least one period, however long a loaded machine makes it.
  ASSERT_TRUE(test_support::PollUntil([&] {
    return control->period_count() > 0 &&
           std::chrono::steady_clock::now() - start >=
               std::chrono::milliseconds(900);
  }));
  clock_gettime(clock, &end_cpu);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  const double cpu = (end_cpu.tv_sec - start_cpu.tv_sec) +
                     (end_cpu.tv_nsec - start_cpu.tv_nsec) / 1e9;
  EXPECT_LT(cpu / wall, 0.3) << "share " << cpu / wall;

  // Gone while the target pauses (a spinner sleeps nowhere else), the
  // target goes on at once, well before its pause of a second would end.
  ASSERT_TRUE(test_support::PollUntil([&] { return ThreadState(tid) == 'S'; }));
  const int64_t before = spins.load();
  const auto released = std::chrono::steady_clock::now();
  control->Release();
  ASSERT_TRUE(test_support::PollUntil([&] { return spins.load() != before; }));
  EXPECT_LT(std::chrono::steady_clock::now() - released,
            std::chrono::milliseconds(800));
  stop = true;
  spinner.join();
}

}  // namespace
