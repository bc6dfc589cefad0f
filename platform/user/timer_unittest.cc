// Window and thread timers, multimedia timers.

#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/user.h"
#include "platform/user/message_queue.h"

namespace {

std::vector<ULONGLONG>* g_ticks = nullptr;
LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == 5 && g_ticks)
    g_ticks->push_back(GetTickCount64());
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND TimerWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TimerWindowProc;
    wc.lpszClassName = L"QirvoTimerTest";
    RegisterClassW(&wc);
    registered = true;
  }
  return CreateWindowExW(0, L"QirvoTimerTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                         nullptr, nullptr, nullptr);
}

void PumpFor(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  MSG msg;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= end)
      return;
    if (MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now),
                                    QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
  }
}

// A bound for what must happen: only a hang comes near it, while a loaded
// machine may hold a timer back for seconds. Timers are never early, so lower
// bounds stay exact; counts are checked against the time that really passed.
constexpr DWORD kTimerNoHangMs = 120000;

// Pumps messages until |done| or kTimerNoHangMs; returns |done|'s last answer.
bool PumpUntil(const std::function<bool()>& done) {
  ULONGLONG end = GetTickCount64() + kTimerNoHangMs;
  MSG msg;
  while (!done()) {
    ULONGLONG now = GetTickCount64();
    if (now >= end)
      return false;
    if (MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
  }
  return true;
}

// Sleeps until |done| or kTimerNoHangMs; returns |done|'s last answer.
bool SleepUntil(const std::function<bool()>& done) {
  ULONGLONG end = GetTickCount64() + kTimerNoHangMs;
  while (!done()) {
    if (GetTickCount64() >= end)
      return false;
    Sleep(1);
  }
  return true;
}

TEST(TimerTest, WindowTimerRepeatsUntilKilled) {
  HWND hwnd = TimerWindow();
  std::vector<ULONGLONG> ticks;
  g_ticks = &ticks;
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(SetTimer(hwnd, 5, 30, nullptr), 5u);
  ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 3; }));
  size_t count = ticks.size();
  // Never more often than every 30 ms.
  EXPECT_LE(count, (GetTickCount64() - start) / 30 + 1);
  EXPECT_GE(ticks[0] - start + 1, 30u);
  EXPECT_TRUE(KillTimer(hwnd, 5));
  PumpFor(80);
  EXPECT_EQ(ticks.size(), count);
  EXPECT_FALSE(KillTimer(hwnd, 5));
  g_ticks = nullptr;
  DestroyWindow(hwnd);
}

TEST(TimerTest, MinimumIsTenMilliseconds) {
  HWND hwnd = TimerWindow();
  std::vector<ULONGLONG> ticks;
  g_ticks = &ticks;
  ULONGLONG start = GetTickCount64();
  SetTimer(hwnd, 5, 1, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return ticks.size() >= 3; }));
  ULONGLONG elapsed = GetTickCount64() - start;
  KillTimer(hwnd, 5);
  g_ticks = nullptr;
  // A 1 ms timer would have ticked three times in a few milliseconds.
  EXPECT_GE(elapsed + 1, 30u);
  EXPECT_LE(ticks.size(), elapsed / 10 + 1);
  DestroyWindow(hwnd);
}

std::atomic<int> g_thread_timer_calls{0};
UINT_PTR g_thread_timer_id = 0;
void CALLBACK ThreadTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
  EXPECT_EQ(hwnd, nullptr);
  EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(id, g_thread_timer_id);
  ++g_thread_timer_calls;
}

TEST(TimerTest, ThreadTimerCallsItsProcedureThroughDispatch) {
  g_thread_timer_calls = 0;
  g_thread_timer_id = SetTimer(nullptr, 0, 20, ThreadTimerProc);
  ASSERT_NE(g_thread_timer_id, 0u);
  EXPECT_TRUE(PumpUntil([] { return g_thread_timer_calls.load() >= 2; }));
  EXPECT_TRUE(KillTimer(nullptr, g_thread_timer_id));
  // Replacing an existing thread timer keeps its id.
  UINT_PTR id = SetTimer(nullptr, 0, 20, ThreadTimerProc);
  EXPECT_EQ(SetTimer(nullptr, id, 50, ThreadTimerProc), id);
  KillTimer(nullptr, id);
}

TEST(TimerTest, TimerMessagesOnlyWhenNothingElseIsQueued) {
  HWND hwnd = TimerWindow();
  const auto set_at = std::chrono::steady_clock::now();
  SetTimer(hwnd, 5, 10, nullptr);
  Sleep(40);  // due several times over: one WM_TIMER (coalesced)
  PostMessageW(hwnd, WM_USER, 1, 0);
  PostMessageW(hwnd, WM_USER, 2, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_TIMER)), QS_TIMER);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_EQ(msg.hwnd, hwnd);
  // The periods missed by then gave that one; the next is due 50 ms after
  // the timer was set, which a loaded machine may reach before this look:
  // the clock is read after the look, so a thread put aside between the two
  // cannot make a due message look early.
  const bool more = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
  if (more) {
    EXPECT_GE(std::chrono::steady_clock::now() - set_at,
              std::chrono::milliseconds(50));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  }
  KillTimer(hwnd, 5);
  DestroyWindow(hwnd);
}

TEST(TimerTest, GetMessageWakesForATimer) {
  HWND hwnd = TimerWindow();
  ULONGLONG start = GetTickCount64();
  SetTimer(hwnd, 9, 25, nullptr);
  MSG msg;
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_GE(GetTickCount64() - start + 1, 25u);
  DestroyWindow(hwnd);  // takes its timers along
  EXPECT_FALSE(KillTimer(hwnd, 9));
}

// A wait looks for messages, then reads its deadline, which leaves ready
// timers out. A timer falling due between the two must move the queue's
// change word, or the wait sleeps past its tick (until other mail came).
TEST(TimerTest, ATimerDueBetweenTheLookAndTheDeadlineWakesTheWait) {
  platform::user::MessageQueue queue(GetCurrentThreadId());
  queue.SetTimer(nullptr, 0, 60000, nullptr);
  const uint32_t seen = queue.change_word()->load();
  platform::user::MessageFilter all;
  MSG msg;
  ASSERT_FALSE(queue.Retrieve(all, false, &msg));
  PlatformAdvanceClock(60000);
  EXPECT_EQ(-1, queue.NextTimerDue());
  EXPECT_NE(seen, queue.change_word()->load());
  // Once ready it moves the word no more: a wait whose filter skips timers
  // sleeps rather than spins.
  const uint32_t ready = queue.change_word()->load();
  EXPECT_EQ(-1, queue.NextTimerDue());
  EXPECT_EQ(ready, queue.change_word()->load());
  ASSERT_TRUE(queue.Retrieve(all, true, &msg));
  EXPECT_EQ(static_cast<UINT>(WM_TIMER), msg.message);
}

TEST(TimerTest, GetMessageFilteringOutTimersSleepsWhileOneIsDue) {
  // A due timer the filter does not take must not turn the wait into a spin.
  HWND hwnd = TimerWindow();
  SetTimer(hwnd, 7, 10, nullptr);
  DWORD self = GetCurrentThreadId();
  std::thread poster([self] {
    // The wait has to last a while for a spin to show in the CPU time.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    PostThreadMessageW(self, WM_USER + 7, 0, 0);
  });
  timespec cpu_before;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_before);
  MSG msg;
  ASSERT_GT(GetMessageW(&msg, nullptr, WM_USER + 7, WM_USER + 7), 0);
  timespec cpu_after;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_after);
  poster.join();
  int64_t cpu_ms = (cpu_after.tv_sec - cpu_before.tv_sec) * 1000 +
                   (cpu_after.tv_nsec - cpu_before.tv_nsec) / 1000000;
  EXPECT_LT(cpu_ms, 50);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
  KillTimer(hwnd, 7);
  DestroyWindow(hwnd);
}

TEST(TimerTest, SetTimerOnAnotherThreadsWindowFails) {
  HWND hwnd = TimerWindow();
  std::atomic<UINT_PTR> id{1};
  std::thread([&] { id = SetTimer(hwnd, 1, 10, nullptr); }).join();
  EXPECT_EQ(id.load(), 0u);
  DestroyWindow(hwnd);
}

// --- Multimedia timers
// ------------------------------------------------------------

std::atomic<int> g_mm_calls{0};
std::atomic<UINT> g_mm_id{0};
void CALLBACK
CountCallback(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  ++g_mm_calls;
  g_mm_id = id;
  EXPECT_EQ(user, 42u);
}

TEST(MmTimerTest, PeriodicAndOneShot) {
  g_mm_calls = 0;
  ULONGLONG start = GetTickCount64();
  MMRESULT periodic = timeSetEvent(10, 1, CountCallback, 42, TIME_PERIODIC);
  ASSERT_NE(periodic, 0u);
  EXPECT_TRUE(SleepUntil([] { return g_mm_calls.load() >= 3; }));
  EXPECT_EQ(timeKillEvent(periodic), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  ULONGLONG elapsed = GetTickCount64() - start;
  int calls = g_mm_calls.load();
  EXPECT_GE(elapsed + 1, 30u);
  EXPECT_LE(static_cast<ULONGLONG>(calls), elapsed / 10 + 1);
  Sleep(40);
  EXPECT_EQ(g_mm_calls.load(), calls);
  EXPECT_EQ(timeKillEvent(periodic),
            static_cast<MMRESULT>(MMSYSERR_INVALPARAM));

  g_mm_calls = 0;
  MMRESULT once = timeSetEvent(15, 1, CountCallback, 42, TIME_ONESHOT);
  EXPECT_TRUE(SleepUntil([] { return g_mm_calls.load() >= 1; }));
  Sleep(40);  // Time for a wrong second call.
  EXPECT_EQ(g_mm_calls.load(), 1);
  EXPECT_EQ(g_mm_id.load(), once);
  EXPECT_EQ(timeKillEvent(once), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  EXPECT_EQ(timeSetEvent(0, 1, CountCallback, 42, TIME_ONESHOT), 0u);
}

std::atomic<bool> g_in_callback{false};
std::atomic<bool> g_callback_finished{false};
void CALLBACK SlowCallback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  g_in_callback = true;
  Sleep(100);
  g_callback_finished = true;
}

TEST(MmTimerTest, KillSynchronousWaitsForTheRunningCallback) {
  g_in_callback = false;
  g_callback_finished = false;
  MMRESULT id = timeSetEvent(5, 1, SlowCallback, 0,
                             TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  while (!g_in_callback)
    Sleep(1);
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_TRUE(g_callback_finished.load());
}

void CALLBACK KillsItself(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  EXPECT_EQ(timeKillEvent(id),
            static_cast<MMRESULT>(MMSYSERR_NOERROR));  // no self-deadlock
  ++g_mm_calls;
}

TEST(MmTimerTest, KillFromItsOwnCallbackAndEventSet) {
  g_mm_calls = 0;
  timeSetEvent(5, 1, KillsItself, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  EXPECT_TRUE(SleepUntil([] { return g_mm_calls.load() >= 1; }));
  Sleep(30);  // Time for a wrong second call.
  EXPECT_EQ(g_mm_calls.load(), 1);
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  MMRESULT id = timeSetEvent(10, 1, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                             TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, kTimerNoHangMs), WAIT_OBJECT_0);
  CloseHandle(event);
  TIMECAPS caps;
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof(caps)),
            static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(caps.wPeriodMin, 1u);
}

}  // namespace
