// Allocator agreement and samples: properties, Commit/Decommit, a blocked
// GetBuffer woken by Decommit, and sample times and lengths.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "platform/dshow/baseclasses/allocator.h"

namespace {

// Waits until thread |tid| sleeps in the kernel (blocked on a wait).
void WaitUntilBlocked(const std::atomic<pid_t>& tid) {
  // Zero means that the thread has not published its id yet.
  while (tid.load() == 0)
    std::this_thread::yield();
  const std::string path =
      "/proc/self/task/" + std::to_string(tid.load()) + "/stat";
  for (;;) {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    // The thread name stands in parentheses and may itself contain spaces or parentheses, so the
    // search starts from the end. The state letter follows two characters after the last one.
    size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() &&
        line[close + 2] == 'S')
      return;
    std::this_thread::yield();
  }
}

class AllocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = S_OK;
    allocator_ = new CMemAllocator(L"test", nullptr, &hr);
    // The fixture's own reference, given up in TearDown.
    allocator_->NonDelegatingAddRef();
    // Two buffers of 100 bytes, alignment 1, no prefix. The tests below rely on both numbers.
    ALLOCATOR_PROPERTIES request = {2, 100, 1, 0}, actual;
    ASSERT_EQ(S_OK, allocator_->SetProperties(&request, &actual));
  }
  void TearDown() override { allocator_->NonDelegatingRelease(); }

  CMemAllocator* allocator_ = nullptr;
};

TEST_F(AllocatorTest, GetBufferNeedsCommitAndPropertiesNeedDecommit) {
  IMediaSample* sample = nullptr;
  EXPECT_EQ(VFW_E_NOT_COMMITTED,
            allocator_->GetBuffer(&sample, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, allocator_->Commit());
  ALLOCATOR_PROPERTIES request = {4, 10, 1, 0}, actual;
  EXPECT_EQ(VFW_E_ALREADY_COMMITTED,
            allocator_->SetProperties(&request, &actual));
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&sample, nullptr, nullptr, 0));
  EXPECT_EQ(100, sample->GetSize());
  EXPECT_EQ(S_OK, allocator_->Decommit());
  // A sample still out keeps the properties fixed.
  EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING,
            allocator_->SetProperties(&request, &actual));
  // The last sample coming home completes the Decommit, and only then can the properties change.
  sample->Release();
  EXPECT_EQ(S_OK, allocator_->SetProperties(&request, &actual));
  // Not a power of two.
  request.cbAlign = 3;
  EXPECT_EQ(VFW_E_BADALIGN, allocator_->SetProperties(&request, &actual));
}

TEST_F(AllocatorTest, DecommitWakesBlockedGetBuffer) {
  ASSERT_EQ(S_OK, allocator_->Commit());
  IMediaSample* first = nullptr;
  IMediaSample* second = nullptr;
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&first, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&second, nullptr, nullptr, 0));
  IMediaSample* none = nullptr;
  // Both samples are out, so a call that may not wait fails at once.
  EXPECT_EQ(VFW_E_TIMEOUT,
            allocator_->GetBuffer(&none, nullptr, nullptr, AM_GBF_NOWAIT));

  std::atomic<HRESULT> blocked_result{S_OK};
  std::atomic<bool> returned{false};
  std::atomic<pid_t> waiter_tid{0};
  std::thread waiter([&] {
    waiter_tid = static_cast<pid_t>(syscall(SYS_gettid));
    IMediaSample* sample = nullptr;
    blocked_result = allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
    returned = true;
  });
  // Without this, Decommit could run before the waiter reaches GetBuffer, and the test would pass
  // without any wake-up.
  WaitUntilBlocked(waiter_tid);
  EXPECT_FALSE(returned);
  // Succeeds with both samples still out; the two releases below finish it.
  allocator_->Decommit();
  waiter.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(VFW_E_NOT_COMMITTED, blocked_result.load());
  first->Release();
  second->Release();

  // After a new Commit a returned sample is handed out again.
  ASSERT_EQ(S_OK, allocator_->Commit());
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&first, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&second, nullptr, nullptr, 0));
  // Either order works: the main thread finds the sample already returned or blocks until it is.
  // As |first| is still held, |third| can only be the sample just released.
  std::thread releaser([&] { second->Release(); });
  IMediaSample* third = nullptr;
  EXPECT_EQ(S_OK, allocator_->GetBuffer(&third, nullptr, nullptr, 0));
  releaser.join();
  EXPECT_EQ(second, third);
  first->Release();
  third->Release();
  allocator_->Decommit();
}

TEST_F(AllocatorTest, SampleTimesLengthsAndFlags) {
  ASSERT_EQ(S_OK, allocator_->Commit());
  IMediaSample* sample = nullptr;
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&sample, nullptr, nullptr, 0));
  REFERENCE_TIME start = 0, stop = 0;
  EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
  REFERENCE_TIME set_start = 1000, set_stop = 2000;
  sample->SetTime(&set_start, nullptr);
  EXPECT_EQ(VFW_S_NO_STOP_TIME, sample->GetTime(&start, &stop));
  // With no stop time the end is the start plus one.
  EXPECT_EQ(1001, stop);
  sample->SetTime(&set_start, &set_stop);
  EXPECT_EQ(S_OK, sample->GetTime(&start, &stop));
  EXPECT_EQ(1000, start);
  EXPECT_EQ(2000, stop);
  EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, sample->GetMediaTime(&start, &stop));
  LONGLONG media_start = 44100, media_stop = 44200;
  sample->SetMediaTime(&media_start, &media_stop);
  EXPECT_EQ(S_OK, sample->GetMediaTime(&start, &stop));
  // The sample stores the span of 100 and adds it to the start again.
  EXPECT_EQ(44200, stop);

  // One byte more than the buffer holds; the full 100 is accepted below.
  EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(101));
  EXPECT_EQ(S_OK, sample->SetActualDataLength(100));
  sample->SetDiscontinuity(TRUE);
  sample->SetSyncPoint(TRUE);
  EXPECT_EQ(S_OK, sample->IsDiscontinuity());

  AM_MEDIA_TYPE type = {};
  type.majortype = MEDIATYPE_Audio;
  AM_MEDIA_TYPE* got = nullptr;
  // No type has been set yet, which is a successful answer and not an error.
  EXPECT_EQ(S_FALSE, sample->GetMediaType(&got));
  sample->SetMediaType(&type);
  ASSERT_EQ(S_OK, sample->GetMediaType(&got));
  EXPECT_EQ(MEDIATYPE_Audio, got->majortype);
  // GetMediaType returned a copy that belongs to the caller.
  DeleteMediaType(got);

  // Back in the allocator, the per-use properties are cleared.
  sample->Release();
  ASSERT_EQ(S_OK, allocator_->GetBuffer(&sample, nullptr, nullptr, 0));
  EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, sample->GetTime(&start, &stop));
  EXPECT_EQ(S_FALSE, sample->IsDiscontinuity());
  EXPECT_EQ(S_FALSE, sample->GetMediaType(&got));
  sample->Release();
  allocator_->Decommit();
}

}  // namespace
