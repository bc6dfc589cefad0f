// The system reference clock: monotonic time and advise timing.

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/graph/com_ref.h"
#include "platform/kernel.h"

namespace platform {
namespace dshow {
namespace {

// For waits that must end: only a hang comes near it, while a loaded machine
// may stall a thread for many seconds.
constexpr DWORD kClockWaitMs = 120000;
constexpr REFERENCE_TIME kLead = 30 * MILLISECONDS;

class SystemClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IReferenceClock,
                               reinterpret_cast<void**>(clock_.Receive())));
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    semaphore_ = CreateSemaphoreW(nullptr, 0, 1000, nullptr);
  }
  void TearDown() override {
    clock_.Reset();
    CloseHandle(event_);
    CloseHandle(semaphore_);
    CoUninitialize();
  }

  REFERENCE_TIME Now() {
    REFERENCE_TIME now = 0;
    EXPECT_TRUE(SUCCEEDED(clock_->GetTime(&now)));
    return now;
  }

  ComRef<IReferenceClock> clock_;
  HANDLE event_ = nullptr;
  HANDLE semaphore_ = nullptr;
};

TEST_F(SystemClockTest, TimeNeverGoesBackwardsAcrossThreads) {
  std::vector<std::thread> threads;
  std::atomic<bool> backwards{false};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      REFERENCE_TIME last = 0;
      for (int i = 0; i < 20000; ++i) {
        REFERENCE_TIME now = 0;
        clock_->GetTime(&now);
        if (now < last)
          backwards = true;
        last = now;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_FALSE(backwards);
  // In 100 ns units of the monotonic clock: GetTickCount64 agrees.
  REFERENCE_TIME now = Now();
  EXPECT_NEAR(static_cast<double>(now / MILLISECONDS),
              static_cast<double>(GetTickCount64()), 1000.0);
}

TEST_F(SystemClockTest, AdviseTimeSignalsOnceNotBeforeItsTime) {
  const REFERENCE_TIME base = Now();
  DWORD_PTR cookie = 0;
  ASSERT_EQ(S_OK, clock_->AdviseTime(
                      base, kLead, reinterpret_cast<HEVENT>(event_), &cookie));
  EXPECT_NE(0u, cookie);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event_, kClockWaitMs));
  EXPECT_GE(Now(), base + kLead);
  // Once only: the request is gone after it fired.
  EXPECT_EQ(WAIT_TIMEOUT,
            WaitForSingleObject(event_, 3 * kLead / MILLISECONDS));
  EXPECT_EQ(S_FALSE, clock_->Unadvise(cookie));
}

TEST_F(SystemClockTest, AdviseTimeAlreadyPassedSignalsAtOnce) {
  DWORD_PTR cookie = 0;
  ASSERT_EQ(S_OK,
            clock_->AdviseTime(Now() - UNITS, 0,
                               reinterpret_cast<HEVENT>(event_), &cookie));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event_, kClockWaitMs));
}

TEST_F(SystemClockTest, UnadviseBeforeTheTimeCancels) {
  // A loaded machine may hold this thread past the time before it cancels:
  // then the request has fired, and the attempt is made again.
  HRESULT cancelled = S_FALSE;
  for (int attempt = 0; attempt < 10 && cancelled != S_OK; ++attempt) {
    DWORD_PTR cookie = 0;
    ASSERT_EQ(S_OK,
              clock_->AdviseTime(Now(), kLead, reinterpret_cast<HEVENT>(event_),
                                 &cookie));
    cancelled = clock_->Unadvise(cookie);
    if (cancelled != S_OK) {
      ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event_, kClockWaitMs));
    }
  }
  ASSERT_EQ(S_OK, cancelled);
  EXPECT_EQ(WAIT_TIMEOUT,
            WaitForSingleObject(event_, 3 * kLead / MILLISECONDS));
}

TEST_F(SystemClockTest, AdvisePeriodicReleasesEveryPeriodUntilUnadvised) {
  const REFERENCE_TIME period = 10 * MILLISECONDS;
  const REFERENCE_TIME start = Now() + period;
  DWORD_PTR cookie = 0;
  ASSERT_EQ(S_OK, clock_->AdvisePeriodic(
                      start, period, reinterpret_cast<HSEMAPHORE>(semaphore_),
                      &cookie));
  for (int tick = 0; tick < 5; ++tick)
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore_, kClockWaitMs))
        << tick;
  // Five releases cannot happen before the fifth period began.
  EXPECT_GE(Now(), start + 4 * period);
  EXPECT_EQ(S_OK, clock_->Unadvise(cookie));
  // The periods that passed while a loaded machine held this thread left
  // their releases; after the unadvise nothing more comes.
  while (WaitForSingleObject(semaphore_, 0) == WAIT_OBJECT_0) {
  }
  EXPECT_EQ(WAIT_TIMEOUT,
            WaitForSingleObject(semaphore_, 3 * period / MILLISECONDS));
}

}  // namespace
}  // namespace dshow
}  // namespace platform
