// A file's songs are made off the UI thread and reach it ahead of the
// window messages and tasks already queued there; an opener gone first
// gives no late answer.

#include "AppUI/MainForm/file_opener.h"

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "common/thread_in_self.h"
#include "gtest/gtest.h"
#include "support/poll.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// Stands for a window whose paint is queued: notes each message it takes.
class QueuedWindow : public velk_ui::NativeWindowOwner {
 public:
  static const UINT kPaint = WM_USER + 7;

  explicit QueuedWindow(std::vector<std::string>* taken) : taken_(taken) {
    WNDCLASSW window_class = {};
    window_class.lpszClassName = L"file_opener_test_window";
    window_ = velk_ui::CreateNativeWindow(
        window_class, this, {0, 0, RECT{0, 0, 0, 0}, HWND_MESSAGE});
  }
  ~QueuedWindow() override {
    velk_ui::DetachNativeWindow(window_);
    DestroyWindow(window_);
  }
  HWND window() const { return window_; }

 private:
  bool HandleNativeMessage(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override {
    if (message != kPaint)
      return false;
    taken_->push_back("paint");
    *result = 0;
    return true;
  }

  std::vector<std::string>* taken_;
  HWND window_ = nullptr;
};

class FileOpenerTest : public testing::Test {
 protected:
  // An opener whose songs are made once |made_| is set.
  FileOpener::MakeSongs HeldMaker() {
    std::shared_future<void> go = made_.get_future().share();
    return [go](const std::wstring& path) {
      go.wait();
      return std::vector<long>{path == L"/music/a.wav" ? 7L : 0L};
    };
  }
  // Until the opener's answer waits in the UI thread's queue.
  static bool AwaitSentAnswer() {
    return test_support::PollUntil(
        [] { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) != 0); });
  }
  void QueuePaintsAndTasks(HWND window) {
    for (int i = 0; i < 2; ++i) {
      PostMessageW(window, QueuedWindow::kPaint, 0, 0);
      loop_.PostTask(FROM_HERE, baseutils::NewFunctionTask(
                                    [this] { taken_.push_back("task"); }));
    }
  }

  MessageLoopForUI loop_;
  std::promise<void> made_;
  std::vector<std::string> taken_;
};

TEST_F(FileOpenerTest, TheSongsComeAheadOfQueuedPaintsAndTasks) {
  QueuedWindow window(&taken_);
  FileOpener opener(HeldMaker());
  opener.Open(L"/music/a.wav", [this](std::vector<long> ids) {
    ASSERT_EQ(std::vector<long>{7}, ids);
    taken_.push_back("songs");
  });
  QueuePaintsAndTasks(window.window());
  made_.set_value();
  ASSERT_TRUE(AwaitSentAnswer());

  loop_.RunAllPending();
  velk_ui::PumpMessages();
  ASSERT_EQ(5u, taken_.size());
  EXPECT_EQ("songs", taken_.front());
}

TEST_F(FileOpenerTest, AnOpenerGoneFirstGivesNoAnswer) {
  QueuedWindow window(&taken_);
  {
    FileOpener opener(HeldMaker());
    opener.Open(L"/music/a.wav",
                [this](std::vector<long>) { taken_.push_back("songs"); });
    made_.set_value();
    ASSERT_TRUE(AwaitSentAnswer());
  }
  QueuePaintsAndTasks(window.window());
  loop_.RunAllPending();
  velk_ui::PumpMessages();
  EXPECT_EQ(4u, taken_.size());
  EXPECT_EQ(0, std::count(taken_.begin(), taken_.end(), "songs"));
}

}  // namespace
