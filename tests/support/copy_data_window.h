// A window of this process, on a thread of its own, that keeps what every
// WM_COPYDATA it reads carries: for tests of what sends to a window of
// another program. It reads at once, or holds its messages until released
// (a hung window; reading late shows whether the sender's bytes still
// live), and can answer one message late, as a busy machine's window may.

#ifndef TESTS_SUPPORT_COPY_DATA_WINDOW_H_
#define TESTS_SUPPORT_COPY_DATA_WINDOW_H_

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/copydata.h"
#include "platform/user.h"

namespace test_support {

class CopyDataWindow {
 public:
  struct Record {
    ULONG_PTR kind;  // dwData
    WPARAM wparam;
    std::vector<uint8_t> bytes;
  };
  enum class Reading { kAtOnce, kAfterRelease };

  // A top-level window of the class |class_name| (registered on first use).
  explicit CopyDataWindow(const wchar_t* class_name,
                          Reading reading = Reading::kAtOnce);
  // Releases the window, then closes it and joins its thread.
  ~CopyDataWindow();
  CopyDataWindow(const CopyDataWindow&) = delete;
  CopyDataWindow& operator=(const CopyDataWindow&) = delete;

  HWND window() const { return window_; }
  // Message number |nth| (from 1) is answered only after |delay|. Before
  // the first message.
  void AnswerLate(size_t nth, std::chrono::milliseconds delay);
  // A window that holds its messages reads them from now on.
  void Release();
  // Waits until |count| messages were read; all read so far.
  std::vector<Record> AwaitRecords(size_t count);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Run(const wchar_t* class_name);
  void Read(WPARAM wp, const COPYDATASTRUCT& copy);

  std::mutex mu_;
  std::condition_variable changed_;
  HWND window_ = nullptr;  // Set once, before the constructor returns.
  bool released_;          // Guarded by |mu_|.
  size_t late_at_ = 0;
  std::chrono::milliseconds late_by_{0};
  size_t received_ = 0;          // On the window's thread.
  std::vector<Record> records_;  // Guarded by |mu_|.
  std::thread thread_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_COPY_DATA_WINDOW_H_
