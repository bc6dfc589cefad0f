// The graph's events announced to a window: a message-only window and a
// message loop on the test thread, as the player runs them.

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/graph/com_ref.h"
#include "platform/dshow/graph/graph_test_util.h"
#include "platform/user.h"

namespace platform {
namespace dshow {
namespace {

using test::CallLog;
using test::TestFilter;

// The WM_APP range is left to applications for private messages, so no system message can be
// mistaken for this one in NotifyWindowProc.
constexpr UINT kGraphMessage = WM_APP + 111;
constexpr LONG_PTR kInstanceData = 0x5151;

// Both vectors grow together, one entry per graph message, so the same index in each belongs to
// the same message.
struct Received {
  std::vector<WPARAM> wparams;
  std::vector<LPARAM> lparams;
};
// A window procedure gets no pointer to the fixture, so it finds the running test's record here.
// SetUp sets it and TearDown clears it before destroying the window; while it is null, graph
// messages go to DefWindowProcW.
Received* g_received = nullptr;

LRESULT CALLBACK NotifyWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kGraphMessage && g_received) {
    g_received->wparams.push_back(wp);
    g_received->lparams.push_back(lp);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class GraphNotifyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SUCCEEDED also accepts S_FALSE, which COM returns when the thread was already initialized;
    // that call too needs its CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &NotifyWindowProc;
    window_class.lpszClassName = L"GraphNotifyWindowTest";
    ASSERT_NE(0, RegisterClassW(&window_class));
    // A child of HWND_MESSAGE is never shown and gets no broadcasts, but receives posted messages
    // like any other window.
    window_ = CreateWindowExW(0, L"GraphNotifyWindowTest", L"", 0, 0, 0, 0, 0,
                              HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window_);
    g_received = &received_;
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGraphBuilder,
                               reinterpret_cast<void**>(graph_.Receive())));
    events_ = ComRef<IMediaEventEx>::Query(graph_.get(), IID_IMediaEventEx);
    control_ = ComRef<IMediaControl>::Query(graph_.get(), IID_IMediaControl);
  }
  // The interfaces are released while COM is still initialized, and the window goes before its
  // class, since a class with a live window cannot be unregistered. A class left behind would make
  // the next SetUp fail at RegisterClassW.
  void TearDown() override {
    events_.Reset();
    control_.Reset();
    graph_.Reset();
    g_received = nullptr;
    DestroyWindow(window_);
    UnregisterClassW(L"GraphNotifyWindowTest", nullptr);
    CoUninitialize();
  }

  // Runs the thread's message loop until |count| graph messages came or
  // the time is up.
  void PumpUntil(size_t count, DWORD timeout_ms) {
    // The deadline is fixed once, so unrelated messages cannot extend the wait: with a start at
    // 1000 and a timeout of 5000, a wake-up at 1400 waits again for at most 4600.
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (received_.lparams.size() < count) {
      ULONGLONG now = GetTickCount64();
      if (now >= end)
        return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                static_cast<DWORD>(end - now), QS_ALLINPUT);
      MSG msg;
      // The queue is emptied before waiting again, because MsgWaitForMultipleObjects wakes only
      // for input that is new since the last look at the queue.
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
  }

  // Takes every queued event; returns the codes.
  std::vector<LONG> DrainEvents() {
    std::vector<LONG> codes;
    LONG code;
    LONG_PTR p1, p2;
    // A timeout of 0 makes GetEvent return at once; the failure code of an empty queue ends the
    // loop.
    while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      codes.push_back(code);
      events_->FreeEventParams(code, p1, p2);
    }
    return codes;
  }

  HWND window_ = nullptr;
  Received received_;
  CallLog log_;
  ComRef<IGraphBuilder> graph_;
  ComRef<IMediaEventEx> events_;
  ComRef<IMediaControl> control_;
};

TEST_F(GraphNotifyWindowTest, EndOfEveryStreamPostsOneCompletion) {
  // Two streams, each ending on a streaming thread of its own.
  ComRef<TestFilter> sources[2] = {TestFilter::Create("a", &log_, {0, 1}),
                                   TestFilter::Create("b", &log_, {0, 1})};
  ComRef<TestFilter> renderers[2] = {TestFilter::Create("ra", &log_, {1, 0}),
                                     TestFilter::Create("rb", &log_, {1, 0})};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(SUCCEEDED(graph_->AddFilter(sources[i]->filter(), L"source")));
    ASSERT_TRUE(
        SUCCEEDED(graph_->AddFilter(renderers[i]->filter(), L"renderer")));
    ASSERT_EQ(S_OK, graph_->ConnectDirect(sources[i]->output(),
                                          renderers[i]->input(), nullptr));
  }
  ASSERT_EQ(S_OK, events_->SetNotifyWindow(reinterpret_cast<OAHWND>(window_),
                                           kGraphMessage, kInstanceData));
  ASSERT_EQ(S_OK, control_->Run());
  // With 0 as the last parameter no sender is named, so GraphEventQueue counts the completion
  // without looking it up by renderer. This first of two only raises the count; the second reaches
  // the expected number and queues the single EC_COMPLETE.
  std::thread first([&] { renderers[0]->NotifyEvent(EC_COMPLETE, S_OK, 0); });
  first.join();
  std::thread second([&] { renderers[1]->NotifyEvent(EC_COMPLETE, S_OK, 0); });
  PumpUntil(1, 5000);
  second.join();
  // Anything posted besides is in the queue by now.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&msg);
  // Fatal on purpose, as the checks below index the first element.
  ASSERT_EQ(1u, received_.lparams.size());
  EXPECT_EQ(kInstanceData, received_.lparams[0]);
  EXPECT_EQ(0u, received_.wparams[0]);
  EXPECT_EQ(std::vector<LONG>{EC_COMPLETE}, DrainEvents());

  // After SetNotifyWindow(NULL) returns, no message follows.
  ASSERT_EQ(S_OK, events_->SetNotifyWindow(0, 0, 0));
  // The value is no window handle, so the call is refused before the stored window changes and
  // notification stays off.
  EXPECT_EQ(E_INVALIDARG,
            events_->SetNotifyWindow(0x7FFF0000, kGraphMessage, kInstanceData));
  // This code takes no part in completion counting and is queued directly. It is sent from the
  // test thread, so a message would already be posted when the peek runs.
  renderers[0]->NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
  EXPECT_FALSE(
      PeekMessageW(&msg, window_, kGraphMessage, kGraphMessage, PM_REMOVE));
  EXPECT_EQ(std::vector<LONG>{EC_ERRORABORT}, DrainEvents());
  EXPECT_EQ(S_OK, control_->Stop());
}

}  // namespace
}  // namespace dshow
}  // namespace platform
