// Message queues: posting, sending across threads, retrieval order and
// filters, waits that include the queue, quitting.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/user.h"
#include "platform/user/input_routing.h"
#include "support/message_window.h"

namespace {

// A thread with a message-only window and a message loop, for the tests.
class LoopThread {
 public:
  using Handler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
  // Returns only once Run has set hwnd_ and tid_, so both accessors are valid from then on. The
  // thread is started in the body, after the member initialisers, because those would otherwise
  // overwrite what Run stores.
  explicit LoopThread(WNDPROC proc) : proc_(proc) {
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this] { Run(); });
    WaitForSingleObject(ready_, INFINITE);
  }
  // The posted WM_QUIT ends the loop in Run, which then destroys the window itself, since only the
  // thread that made a window may destroy it. The event is closed after the join.
  ~LoopThread() {
    PostThreadMessageW(tid_, WM_QUIT, 0, 0);
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    thread_.join();
    CloseHandle(ready_);
  }
  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }

 private:
  void Run() {
    // Gives each instance its own class name, so threads alive at the same time do not register
    // the same class twice.
    static std::atomic<int> counter{0};
    std::wstring name =
        L"QirvoLoopThread" + std::to_wstring(counter.fetch_add(1));
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc_;
    wc.lpszClassName = name.c_str();
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                            nullptr, nullptr, nullptr);
    tid_ = GetCurrentThreadId();
    SetEvent(ready_);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
      DispatchMessageW(&msg);
    if (IsWindow(hwnd_))
      DestroyWindow(hwnd_);
    UnregisterClassW(name.c_str(), nullptr);
  }

  WNDPROC proc_;
  HANDLE ready_;
  std::thread thread_;
  HWND hwnd_ = nullptr;
  DWORD tid_ = 0;
};

// Answers WM_USER with wParam + 1, so a test can tell from the result that this procedure ran and
// which message it got.
LRESULT CALLBACK QueuePlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER)
    return static_cast<LRESULT>(wp + 1);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeWindow(WNDPROC proc = QueuePlainProc) {
  return test_support::MakeMessageWindow(proc);
}

// The tests share one thread and so one queue; this removes what earlier ones left. PeekMessageW
// also delivers pending sent messages on the way.
void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(QueueTest, PostedMessagesInOrderWithFilters) {
  HWND a = MakeWindow();
  HWND b = MakeWindow();
  // wParam numbers the posts 1 to 4. The filters take 2, 3 and 4 first, which leaves 1, the
  // oldest, for the last unfiltered look.
  PostMessageW(a, WM_USER + 1, 1, 0);
  PostMessageW(b, WM_USER + 2, 2, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 3, 3, 0);
  PostMessageW(a, WM_APP, 4, 0);
  MSG msg;
  // No removal.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  // Window filter.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_EQ(msg.hwnd, b);
  // Thread messages only.
  ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.hwnd, nullptr);
  // Range filter.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Dispatch reaches the window procedure.
  PostMessageW(a, WM_USER, 41, 0);
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(DispatchMessageW(&msg), 42);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(QueueTest, QuitAfterPostedMessagesWhateverTheFilter) {
  HWND a = MakeWindow();
  PostMessageW(a, WM_USER, 0, 0);
  // Quit is kept as a state with its exit code, not as a queued message: the unfiltered
  // GetMessageW must return WM_USER first, and WM_QUIT is reported once no matching posted message
  // is left.
  PostQuitMessage(7);
  MSG msg;
  // A filter that excludes the posted message still sees WM_QUIT.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(a);
}

TEST(QueueTest, QueueStatusWords) {
  Drain();
  // The first call only marks earlier arrivals as seen; the next must be 0 in both words, as Drain
  // emptied the queue.
  GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  // The high word tells what is waiting now, the low word what arrived since the last look.
  DWORD status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status), QS_POSTMESSAGE);
  EXPECT_EQ(LOWORD(status), QS_POSTMESSAGE);
  // Seen: the low word is clear, the high word still reports it.
  status = GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(HIWORD(status), QS_POSTMESSAGE);
  EXPECT_EQ(LOWORD(status), 0u);
  EXPECT_EQ(GetQueueStatus(QS_MOUSE), 0u);
  Drain();
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)), 0u);
}

TEST(QueueTest, PostThreadMessageNeedsAQueue) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> tid{0};
  // This thread calls no message function, so it has no queue. go keeps it alive during the post,
  // so the failure comes from the missing queue and not from a thread that has ended.
  std::thread t([&] {
    tid = GetCurrentThreadId();
    WaitForSingleObject(go, INFINITE);
  });
  while (!tid)
    Sleep(1);
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageW(tid, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  SetEvent(go);
  t.join();
  CloseHandle(go);
}

TEST(QueueTest, PostsFromManyThreadsKeepEachSendersOrder) {
  const int kSenders = 8;
  const int kEach = 1000;
  DWORD receiver = GetCurrentThreadId();
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make sure the queue exists
  HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    // wParam names the sender and lParam counts its messages. The 8 * 1000 = 8000 posts stay under
    // the limit of 10000 tested below.
    senders.emplace_back([=] {
      WaitForSingleObject(start, INFINITE);
      for (int i = 0; i < kEach; ++i) {
        while (
            !PostThreadMessageW(receiver, WM_USER, static_cast<WPARAM>(s), i))
          Sleep(1);  // quota: wait for the receiver
      }
    });
  }
  SetEvent(start);
  std::vector<int> next(kSenders, 0);
  int received = 0;
  bool in_order = true;
  while (received < kSenders * kEach) {
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_USER));
    int s = static_cast<int>(msg.wParam);
    // Messages of different senders may mix freely; only the count within one sender must rise by
    // one each time.
    if (msg.lParam != next[s])
      in_order = false;
    next[s] = static_cast<int>(msg.lParam) + 1;
    ++received;
  }
  for (auto& t : senders)
    t.join();
  EXPECT_TRUE(in_order);
  for (int s = 0; s < kSenders; ++s)
    EXPECT_EQ(next[s], kEach);
  CloseHandle(start);
}

TEST(QueueTest, PostQuotaIsTenThousand) {
  Drain();
  int posted = 0;
  // The 10001st post fails and ends the loop at 10000. The bound of 20000 stops the loop if no
  // quota is applied.
  while (PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0) &&
         posted < 20000)
    ++posted;
  EXPECT_EQ(posted, 10000);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
  Drain();
}

// --- SendMessageW
// ---------------------------------------------------------------

TEST(SendTest, SameThreadIsADirectCall) {
  // 9 + 1 = 10 comes straight back from QueuePlainProc although no message loop runs on this
  // thread.
  HWND a = MakeWindow();
  EXPECT_EQ(SendMessageW(a, WM_USER, 9, 0), 10);
  EXPECT_FALSE(InSendMessage());
  DestroyWindow(a);
}

// A bound for waits that must end: only a hang comes near it, while a loaded
// machine may stall a thread for seconds.
constexpr DWORD kQueueNoHangMs = 120000;

// Each thread writes its own entry before it signals ready; start is set only after both have, so
// each thread sees the other's window.
HWND g_peer[2];
std::atomic<int> g_nested{0};

// Answers WM_USER with wParam + 1; on WM_USER + 1 sends to the peer window
// (of the other thread) before answering.
LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER)
    return static_cast<LRESULT>(wp + 1);
  if (msg == WM_USER + 1) {
    EXPECT_TRUE(InSendMessage());
    HWND other = hwnd == g_peer[0] ? g_peer[1] : g_peer[0];
    ++g_nested;
    // The peer thread is itself blocked in SendMessageW at this point, so this returns only
    // because a waiting sender still delivers messages sent to it. The result is wp + 1 + 100.
    return SendMessageW(other, WM_USER, wp, 0) + 100;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(SendTest, CrossThreadBothWaysAtOnce) {
  const int kRounds = 300;
  g_nested = 0;
  std::atomic<int> errors{0};
  HANDLE start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                     CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE done[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                    CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::vector<std::thread> threads;
  for (int side = 0; side < 2; ++side) {
    threads.emplace_back([&, side] {
      g_peer[side] = MakeWindow(PeerProc);
      SetEvent(ready[side]);
      WaitForSingleObject(start, INFINITE);
      HWND other = g_peer[1 - side];
      // For i = 5 the nested round trip must give 5 + 1 + 100 = 106 and the plain one 6.
      for (int i = 0; i < kRounds; ++i) {
        // Each WM_USER + 1 makes the peer send back to us while we wait,
        // while the peer is itself waiting for its own sends to us.
        if (SendMessageW(other, WM_USER + 1, static_cast<WPARAM>(i), 0) !=
            i + 101)
          ++errors;
        if (SendMessageW(other, WM_USER, static_cast<WPARAM>(i), 0) != i + 1)
          ++errors;
      }
      // Keep serving the peer until it is done too.
      SetEvent(done[side]);
      MSG msg;
      // WAIT_OBJECT_0 + 1 means a sent message has come in, and PeekMessageW delivers it;
      // WAIT_OBJECT_0 means the peer has finished. The window must last until then, because the
      // peer may still send to it.
      while (MsgWaitForMultipleObjectsEx(1, &done[1 - side], kQueueNoHangMs,
                                         QS_SENDMESSAGE,
                                         0) == WAIT_OBJECT_0 + 1)
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      DestroyWindow(g_peer[side]);
    });
  }
  WaitForMultipleObjects(2, ready, TRUE, INFINITE);
  SetEvent(start);
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(g_nested.load(), 2 * kRounds);
  for (HANDLE h : {start, ready[0], ready[1], done[0], done[1]})
    CloseHandle(h);
}

// A message sent while the thread looks at its queue, after the look
// delivered the sent messages (here: while it routes a person's input), is
// new to the next wait; a wait that took it as seen slept while its sender
// waited for the answer.
TEST(SendTest, ASendDuringALookWakesTheNextWait) {
  HWND window = MakeWindow();
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LRESULT answer = 0;
  // Waits for the routed input below to set go, so the send happens in the middle of
  // PeekMessageW's look.
  std::thread sender([&] {
    WaitForSingleObject(go, kQueueNoHangMs);
    answer = SendMessageW(window, WM_USER, 1, 0);
  });
  ASSERT_TRUE(platform::user::QueueInputFor(
      window,
      [go] {
        SetEvent(go);
        // Until the message is queued, without delivering it.
        EXPECT_EQ(
            static_cast<DWORD>(WAIT_OBJECT_0),
            MsgWaitForMultipleObjectsEx(0, nullptr, kQueueNoHangMs,
                                        QS_SENDMESSAGE, MWMO_INPUTAVAILABLE));
      },
      QS_KEY));
  MSG msg;
  // This look routes the queued input and returns with the sent message still undelivered. A sent
  // message is never handed out in msg, so the result is FALSE.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // Without MWMO_INPUTAVAILABLE only new input counts, and a timeout of 0 leaves no time for a
  // later arrival: WAIT_OBJECT_0 shows that the message was not marked as seen.
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0),
            MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_SENDMESSAGE, 0));
  PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);  // delivers it
  sender.join();
  EXPECT_EQ(2, answer);
  DestroyWindow(window);
  CloseHandle(go);
}

// Set by the test to let SlowProc finish; SlowProc says when it has.
HANDLE g_release_busy = nullptr;
HANDLE g_release = nullptr;
std::atomic<bool> g_slow_done{false};

// WM_USER with a nonzero wParam blocks; with 0 it answers 77 at once. For WM_USER + 5 the sender
// gets 55 from ReplyMessage, and the later return value of 1 does not reach it.
LRESULT CALLBACK SlowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER) {
    if (wp)  // Busy until the test has seen its sender give up.
      WaitForSingleObject(g_release_busy, kQueueNoHangMs);
    return 77;
  }
  if (msg == WM_USER + 5) {
    ReplyMessage(55);  // the sender continues at once
    WaitForSingleObject(g_release, kQueueNoHangMs);
    g_slow_done = true;
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(SendTest, TimeoutReplyAndNotify) {
  g_release_busy = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_slow_done = false;
  LoopThread loop(SlowProc);
  DWORD_PTR result = 0;
  SetLastError(0);
  ULONGLONG start = GetTickCount64();
  // wParam 1 keeps SlowProc busy, so the 30 ms run out. The + 1 in the next check allows for the
  // millisecond rounding of GetTickCount64.
  EXPECT_EQ(
      SendMessageTimeoutW(loop.hwnd(), WM_USER, 1, 0, SMTO_NORMAL, 30, &result),
      0);
  EXPECT_GE(GetTickCount64() - start + 1, 30u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  SetEvent(g_release_busy);
  EXPECT_NE(SendMessageTimeoutW(loop.hwnd(), WM_USER, 0, 0, SMTO_BLOCK,
                                kQueueNoHangMs, &result),
            0);
  EXPECT_EQ(result, 77u);
  // The reply comes while the procedure still waits for the release.
  EXPECT_EQ(SendMessageW(loop.hwnd(), WM_USER + 5, 0, 0), 55);
  // Still false because SlowProc is held at g_release, which shows that SendMessageW returned on
  // ReplyMessage and not at the procedure's end.
  EXPECT_FALSE(g_slow_done.load());
  SetEvent(g_release);
  EXPECT_TRUE(SendNotifyMessageW(loop.hwnd(), WM_USER, 0, 0));
  // The loop thread can take this only after it has finished WM_USER + 5, so the answer means that
  // g_slow_done is set and SlowProc no longer waits on the events closed below.
  EXPECT_EQ(SendMessageW(loop.hwnd(), WM_USER, 0, 0), 77);
  EXPECT_TRUE(g_slow_done.load());
  CloseHandle(g_release_busy);
  CloseHandle(g_release);
  g_release_busy = g_release = nullptr;
}

TEST(SendTest, SendToAWindowOfAnEndedThreadFails) {
  HWND hwnd = nullptr;
  // The window goes away with the thread that made it, so hwnd is a stale handle once join
  // returns.
  std::thread([&] { hwnd = MakeWindow(); }).join();
  SetLastError(0);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 1, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// --- Waits
// --------------------------------------------------------------------

TEST(MsgWaitTest, WakesForAPostFromAnotherThread) {
  Drain();
  GetQueueStatus(QS_ALLINPUT);
  DWORD me = GetCurrentThreadId();
  std::thread poster([me] {
    Sleep(30);
    PostThreadMessageW(me, WM_USER, 0, 0);
  });
  // With no handles the queue has index 0, hence WAIT_OBJECT_0. MWMO_INPUTAVAILABLE makes a post
  // that arrived before the wait count as well.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, kQueueNoHangMs, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  poster.join();
  Drain();
}

TEST(MsgWaitTest, WakesForASentMessage) {
  HWND hwnd = MakeWindow();
  Drain();
  GetQueueStatus(QS_ALLINPUT);
  std::atomic<LRESULT> answer{0};
  std::thread sender([&] {
    Sleep(30);
    answer = SendMessageW(hwnd, WM_USER, 1, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, kQueueNoHangMs, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  EXPECT_NE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)), 0u);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0,
                            PM_REMOVE));  // delivers the sent message
  sender.join();
  EXPECT_EQ(answer.load(), 2);
  DestroyWindow(hwnd);
}

TEST(MsgWaitTest, WakesForAHandleAndTimesOut) {
  Drain();
  // Both events are auto-reset: the wait that events[1] ends also resets it, so the 40 ms wait
  // further down times out.
  HANDLE events[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                      CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::thread setter([&] {
    Sleep(30);
    SetEvent(events[1]);
  });
  EXPECT_EQ(
      MsgWaitForMultipleObjectsEx(2, events, kQueueNoHangMs, QS_ALLINPUT, 0),
      WAIT_OBJECT_0 + 1);
  setter.join();
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, events, 40, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE),
            static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_GE(GetTickCount64() - start + 1, 40u);
  // A handle signalled before the call wins over queued input (lower index).
  SetEvent(events[0]);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  // This wait consumes events[0] and leaves the post unseen, so the next wait returns the queue's
  // index, 2, which is the number of handles.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT),
            WAIT_OBJECT_0);
  EXPECT_EQ(MsgWaitForMultipleObjects(2, events, FALSE, 0, QS_ALLINPUT),
            WAIT_OBJECT_0 + 2);
  Drain();
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

TEST(MsgWaitTest, InputAvailableVersusNewInput) {
  Drain();
  PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
  GetQueueStatus(QS_ALLINPUT);  // the message is now "seen"
  // Without MWMO_INPUTAVAILABLE, seen input does not end the wait.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0),
            static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE),
            WAIT_OBJECT_0);
  // The mask counts: a posted message is not mouse input.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_MOUSE,
                                        MWMO_INPUTAVAILABLE),
            static_cast<DWORD>(WAIT_TIMEOUT));
  Drain();
}

TEST(MsgWaitTest, WaitMessageReturnsForNewMessages) {
  Drain();
  DWORD me = GetCurrentThreadId();
  std::thread poster([me] {
    Sleep(30);
    PostThreadMessageW(me, WM_USER + 9, 0, 0);
  });
  // WaitMessage has no time-out, so the post is what ends it. A post made before the wait starts
  // would end it too, since that message is still new.
  EXPECT_TRUE(WaitMessage());
  poster.join();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
}

TEST(MsgWaitTest, CallMsgFilterAndTranslate) {
  MSG msg = {};
  // This test installs no message filter hook, so nothing claims the message.
  EXPECT_FALSE(CallMsgFilterW(&msg, 0));
  HWND a = MakeWindow();
  msg.hwnd = a;
  msg.message = WM_KEYDOWN;
  msg.wParam = 'Q';
  // TranslateMessage posts a separate WM_CHAR to msg.hwnd and leaves msg as it is. With Shift and
  // Caps Lock off, the key 'Q' gives a small q.
  EXPECT_TRUE(TranslateMessage(&msg));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(L'q'));
  msg.message = WM_USER;
  EXPECT_FALSE(TranslateMessage(&msg));
  DestroyWindow(a);
}

}  // namespace
