#include "app/debug_dialog_log_output.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/log_viewer_sender.h"
#include "common/copy_data_sender.h"
#include "gtest/gtest.h"
#include "platform/copydata.h"
#include "platform/user.h"

namespace {

const qirvo::LogPosition kPosition = {0, L"viewer_test.cc", 12};

// A window of the class "RTLog" on a thread of its own, which either pumps
// its messages (keeping every record it receives) or never looks at them.
// |stall_at|: the number of the record (from 1) it answers only after more
// than a send time-out, as a busy machine's viewer may; 0 for none.
class FakeViewer {
 public:
  explicit FakeViewer(bool answers, size_t stall_at = 0)
      : answers_(answers), stall_at_(stall_at), hwnd_(nullptr) {
    thread_ = std::thread(&FakeViewer::ThreadMain, this);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return hwnd_ != nullptr; });
  }
  ~FakeViewer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    thread_.join();
  }

  std::vector<std::vector<uint8_t>> WaitForRecords(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return records_.size() >= count; });
    return records_;
  }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    FakeViewer* self =
        reinterpret_cast<FakeViewer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_COPYDATA && self) {
      const COPYDATASTRUCT* data = reinterpret_cast<COPYDATASTRUCT*>(l);
      EXPECT_EQ(0u, data->dwData);
      EXPECT_EQ(0u, w);
      const uint8_t* bytes = static_cast<const uint8_t*>(data->lpData);
      if (++self->received_ == self->stall_at_) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(LogViewerSender::kSendTimeoutMs * 3 / 2));
      }
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->records_.emplace_back(bytes, bytes + data->cbData);
      self->changed_.notify_all();
      return 1;
    }
    if (msg == WM_DESTROY)
      PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, w, l);
  }

  void ThreadMain() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &WndProc;
    wc.lpszClassName = L"RTLog";
    RegisterClassExW(&wc);  // Already there after the first viewer.
    HWND hwnd = CreateWindowExW(0, L"RTLog", L"", WS_OVERLAPPED, 0, 0, 10, 10,
                                nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hwnd_ = hwnd;
    }
    changed_.notify_all();
    if (!answers_) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return release_; });
      lock.unlock();
      DestroyWindow(hwnd);
      return;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
      DispatchMessageW(&msg);
  }

  const bool answers_;
  const size_t stall_at_;
  size_t received_ = 0;  // On the viewer's thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  HWND hwnd_;
  bool release_ = false;
  std::vector<std::vector<uint8_t>> records_;
  std::thread thread_;
};

class ScopedOutput {
 public:
  explicit ScopedOutput(qirvo::LogOutput* output) {
    qirvo::SetLogOutput(output);
  }
  ~ScopedOutput() { qirvo::SetLogOutput(nullptr); }
};

TEST(DebugDialogLogOutputTest, RecordsReachTheViewerInOrder) {
  FakeViewer viewer(true);
  DebugDialogLogOutput output;
  ScopedOutput installed(&output);
  qirvo::WriteLog(kPosition, L"%u", 7u);
  qirvo::WriteLog(kPosition, L"second");
  std::vector<std::vector<uint8_t>> records = viewer.WaitForRecords(2);
  ASSERT_EQ(2u, records.size());
  ASSERT_EQ(qirvo::LogRecord::kSize, records[0].size());
  // "7" and zeros to the end of the text field.
  EXPECT_EQ('7', records[0][212]);
  for (size_t i = 213; i < 4312; ++i)
    ASSERT_EQ(0, records[0][i]) << i;
  EXPECT_EQ('s', records[1][212]);
  EXPECT_EQ(12, records[1][208]);
}

TEST(DebugDialogLogOutputTest, NoViewerAtTheFirstStatementMeansNoneForTheRun) {
  DebugDialogLogOutput output;
  ScopedOutput installed(&output);
  EXPECT_FALSE(output.IsEnabled());
  FakeViewer late_viewer(true);
  qirvo::WriteLog(kPosition, L"lost");
  EXPECT_FALSE(output.IsEnabled());
  EXPECT_EQ(nullptr, output.sender_for_testing());
}

// A viewer that never answers holds up no thread that logs; the sender gives
// it up after one time-out and drops what follows.
TEST(DebugDialogLogOutputTest, HungViewerDoesNotBlockLogging) {
  FakeViewer hung(false);
  {
    DebugDialogLogOutput output;
    ScopedOutput installed(&output);
    std::chrono::steady_clock::duration longest{};
    for (int i = 0; i < 1000; ++i) {
      auto start = std::chrono::steady_clock::now();
      qirvo::WriteLog(kPosition, L"record %d", i);
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    // A record that waited for the viewer would have waited a whole send
    // time-out. (All of them together may take longer on a loaded machine.)
    EXPECT_LT(longest,
              std::chrono::milliseconds(LogViewerSender::kSendTimeoutMs));
    LogViewerSender* sender = output.sender_for_testing();
    ASSERT_NE(nullptr, sender);
    sender->WaitUntilIdleForTesting();
    EXPECT_TRUE(sender->viewer_given_up());
    EXPECT_EQ(1000u - CopyDataSender::kMaxUnanswered, sender->dropped_count());
  }
}

// A viewer that once answered late (its thread starved for a while) still
// gets every record after it; once it lost the whole log.
TEST(DebugDialogLogOutputTest, ASlowAnswerDoesNotLoseTheViewer) {
  FakeViewer viewer(true, 2);
  DebugDialogLogOutput output;
  ScopedOutput installed(&output);
  for (int i = 0; i < 10; ++i)
    qirvo::WriteLog(kPosition, L"%d", i);
  LogViewerSender* sender = output.sender_for_testing();
  ASSERT_NE(nullptr, sender);
  // Every send has been answered then, the late one first.
  sender->WaitUntilIdleForTesting();
  EXPECT_FALSE(sender->viewer_given_up());
  EXPECT_EQ(0u, sender->dropped_count());
  std::vector<std::vector<uint8_t>> records = viewer.WaitForRecords(0);
  ASSERT_EQ(10u, records.size());
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ('0' + i, records[i][212]) << i;
}

}  // namespace
