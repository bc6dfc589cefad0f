#include "common/copy_data_sender.h"

#include <string.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/copydata.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

// A window of this process, on a thread of its own, that holds its first
// message until released and records the text of every WM_COPYDATA it
// reads: a timed-out send's bytes are read in place, after the time-out.
class LateWindow {
 public:
  LateWindow() : thread_([this] { Run(); }) {
    std::unique_lock<std::mutex> hold(mu_);
    changed_.wait(hold, [this] { return window_ != nullptr; });
  }
  ~LateWindow() {
    Release();
    PostMessageW(window_, WM_CLOSE, 0, 0);
    thread_.join();
  }

  HWND window() const { return window_; }
  void Release() {
    std::lock_guard<std::mutex> hold(mu_);
    released_ = true;
    changed_.notify_all();
  }
  // Waits until |count| messages were read; their texts.
  std::vector<std::string> AwaitRead(size_t count) {
    std::unique_lock<std::mutex> hold(mu_);
    changed_.wait(hold, [&] { return read_.size() >= count; });
    return read_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self =
        reinterpret_cast<LateWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_COPYDATA && self) {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      std::unique_lock<std::mutex> hold(self->mu_);
      self->changed_.wait(hold, [self] { return self->released_; });
      self->read_.emplace_back(static_cast<const char*>(copy->lpData),
                               copy->cbData);
      self->changed_.notify_all();
      return 1;
    }
    if (msg == WM_DESTROY)
      PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  void Run() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = L"QirvoLateWindow";
    RegisterClassExW(&wc);
    HWND window =
        CreateWindowExW(0, L"QirvoLateWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10,
                        nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    {
      std::lock_guard<std::mutex> hold(mu_);
      window_ = window;
      changed_.notify_all();
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
      DispatchMessageW(&msg);
  }

  std::mutex mu_;
  std::condition_variable changed_;
  HWND window_ = nullptr;  // Guarded by |mu_| until made.
  bool released_ = false;
  std::vector<std::string> read_;
  std::thread thread_;
};

bool SendText(CopyDataSender* sender, const std::string& text) {
  return sender->Send(1, text.data(), text.size());
}

TEST(CopyDataSenderTest, ALateWindowReadsWhatWasSentAndIsGivenUpAfterSome) {
  LateWindow late;
  CopyDataSender sender(late.window(), 50);
  std::vector<std::string> sent;
  for (size_t i = 1; i < CopyDataSender::kMaxUnanswered; ++i) {
    sent.push_back("record " + std::to_string(i));
    EXPECT_TRUE(SendText(&sender, sent.back()));
  }
  EXPECT_FALSE(sender.given_up());
  // The sender's own copies are what the window reads after the time-outs.
  late.Release();
  EXPECT_EQ(sent, late.AwaitRead(sent.size()));

  // An answer resets nothing: unanswered sends keep their bytes till the
  // end, so their number is bounded for the sender's life.
  sent.push_back("answered");
  EXPECT_TRUE(SendText(&sender, sent.back()));
  EXPECT_EQ(sent, late.AwaitRead(sent.size()));
}

TEST(CopyDataSenderTest, AHungWindowIsGivenUp) {
  LateWindow hung;
  CopyDataSender sender(hung.window(), 50);
  for (size_t i = 1; i < CopyDataSender::kMaxUnanswered; ++i)
    EXPECT_TRUE(SendText(&sender, "kept"));
  EXPECT_FALSE(SendText(&sender, "the last"));
  EXPECT_TRUE(sender.given_up());
  EXPECT_FALSE(SendText(&sender, "never sent"));
  hung.Release();
  EXPECT_EQ(CopyDataSender::kMaxUnanswered,
            hung.AwaitRead(CopyDataSender::kMaxUnanswered).size());
}

TEST(CopyDataSenderTest, AWindowThatHasGoneIsGivenUpAtOnce) {
  HWND gone;
  {
    LateWindow window;
    gone = window.window();
  }
  CopyDataSender sender(gone, 60000);
  EXPECT_FALSE(SendText(&sender, "nobody"));
  EXPECT_TRUE(sender.given_up());
}

}  // namespace
