// The event window on the test thread: the graph manager posts to it, the
// test pumps the thread's window messages as the playback thread does.

#include "kestrel/engine/player/media_event_window.h"

#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"

namespace {

// All three interface pointers lead to one graph: sink_ puts events into its queue, events_ takes
// them out, and graph_ keeps the graph itself alive.
class MediaEventWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr,
                                     CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    // CoCreateInstance hands back a reference that is already counted, so the pointer is wrapped
    // with false and no Release follows.
    graph_ = ComPtr<IGraphBuilder>(graph, false);
    IMediaEventEx* events = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEventEx,
                                          reinterpret_cast<void**>(&events)));
    events_ = ComPtr<IMediaEventEx>(events, false);
    IMediaEventSink* sink = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaEventSink,
                                          reinterpret_cast<void**>(&sink)));
    sink_ = ComPtr<IMediaEventSink>(sink, false);
  }

  void TearDown() override {
    // COM interfaces have to be released before CoUninitialize closes COM on this thread.
    sink_.reset();
    events_.reset();
    graph_.reset();
    CoUninitialize();
  }

  // Dispatches up to |limit| of the thread's queued messages; the number
  // dispatched.
  int Pump(int limit = 1000) {
    int count = 0;
    MSG message;
    // PeekMessageW does not wait, so the loop ends as soon as the queue is empty.
    while (count < limit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
      ++count;
    }
    return count;
  }

  // Empties the graph's queue as it reads. A timeout of 0 makes GetEvent fail at once when nothing
  // is queued, and each event taken has its parameters freed.
  std::vector<LONG> QueuedCodes() {
    std::vector<LONG> codes;
    LONG code;
    LONG_PTR p1, p2;
    while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      codes.push_back(code);
      events_->FreeEventParams(code, p1, p2);
    }
    return codes;
  }

  ScopedLibraryActivation activation_;
  ComPtr<IGraphBuilder> graph_;
  ComPtr<IMediaEventEx> events_;
  ComPtr<IMediaEventSink> sink_;
  std::vector<LONG> seen_;
};

TEST_F(MediaEventWindowTest, NullEventSourceGivesNoWindow) {
  EXPECT_FALSE(MediaEventWindow::Attach(nullptr, nullptr));
}

TEST_F(MediaEventWindowTest, BurstIsDrainedByOneMessage) {
  MediaEventWindow::Owner window = MediaEventWindow::Attach(
      events_.get(), [this](LONG code, LONG_PTR, LONG_PTR) {
        seen_.push_back(code);
        return true;
      });
  ASSERT_TRUE(window);
  // Codes from EC_USER up are left to applications, so the graph manager has no default handling
  // that could swallow them.
  for (LONG code : {EC_USER + 1, EC_USER + 2, EC_USER + 3})
    ASSERT_EQ(S_OK, sink_->Notify(code, 7, 8));
  // Only the first posted message is dispatched, so all three codes must come from a single drain.
  ASSERT_EQ(1, Pump(1));
  EXPECT_EQ((std::vector<LONG>{EC_USER + 1, EC_USER + 2, EC_USER + 3}), seen_);
  EXPECT_TRUE(QueuedCodes().empty());
}

TEST_F(MediaEventWindowTest, FalseFromCallbackLeavesTheRestQueued) {
  MediaEventWindow::Owner window = MediaEventWindow::Attach(
      events_.get(), [this](LONG code, LONG_PTR, LONG_PTR) {
        seen_.push_back(code);
        // Gives false for the first code only, which stops the drain with the second event still
        // queued.
        return code != EC_USER + 1;
      });
  ASSERT_TRUE(window);
  sink_->Notify(EC_USER + 1, 0, 0);
  sink_->Notify(EC_USER + 2, 0, 0);
  // The graph posts once per event; the first message alone is handled.
  ASSERT_EQ(1, Pump(1));
  EXPECT_EQ(std::vector<LONG>{EC_USER + 1}, seen_);
  // The second event lives in the graph's queue, not in the window message, so it outlasts the
  // window.
  window.reset();
  EXPECT_EQ(std::vector<LONG>{EC_USER + 2}, QueuedCodes());
}

TEST_F(MediaEventWindowTest, DetachRemovesPendingNotification) {
  MediaEventWindow::Owner window = MediaEventWindow::Attach(
      events_.get(), [this](LONG code, LONG_PTR, LONG_PTR) {
        seen_.push_back(code);
        return true;
      });
  ASSERT_TRUE(window);
  sink_->Notify(EC_USER, 0, 0);
  // Nothing has been pumped yet, so the notification is still waiting when the window goes.
  window.reset();
  // No message is left that could reach the freed record, and nothing is
  // posted after the detach.
  sink_->Notify(EC_USER, 0, 0);
  // Zero covers both cases: the waiting message was removed, and the second Notify posted none.
  EXPECT_EQ(0, Pump());
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
