#include "base/message_pump_win.h"

#include <string>
#include <thread>

#include "base/message_loop.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "gtest/gtest.h"
#include "platform/modules.h"

namespace base {
namespace {

const UINT kMsgStartModal = WM_APP + 1;
const UINT kMsgEnd = WM_APP + 2;
const UINT kMsgStartInputModal = WM_APP + 3;
// Ends the foreign modal loop when the task meant to end it never came.
const UINT_PTR kGiveUpTimer = 2;

// A window whose procedure runs a modal loop of its own (as a message box
// or a menu does) on kMsgStartModal, until |g_modal_done| is set. Every
// message that loop dispatches is counted.
bool g_modal_done = false;
int g_modal_dispatches = 0;
WaitableEvent* g_in_modal = nullptr;

void RunForeignModalLoop() {
  MSG msg;
  while (!g_modal_done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ++g_modal_dispatches;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// As a drag's loop: takes the moves itself, dispatches everything else, and
// ends on kMsgEnd. Whether a move reached it.
bool g_modal_saw_move = false;

void RunInputModalLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != kMsgEnd) {
    if (msg.message == WM_MOUSEMOVE)
      g_modal_saw_move = true;
    else
      DispatchMessageW(&msg);
  }
}

void PostEnd(HWND hwnd) {
  PostMessageW(hwnd, kMsgEnd, 0, 0);
}

LRESULT CALLBACK ModalWndProc(HWND hwnd,
                              UINT message,
                              WPARAM wparam,
                              LPARAM lparam) {
  if (message == kMsgStartInputModal) {
    // A task wakes the pump just before the person's move comes.
    const bool was = MessageLoopForUI::current()->SetInSystemModalLoop(true);
    MessageLoop::current()->PostTask(FROM_HERE,
                                     NewRunnableFunction(&PostEnd, hwnd));
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, 0);
    // A bound: a loop that lost its move would wait for it for good.
    SetTimer(hwnd, 1, 10000, nullptr);
    RunInputModalLoop();
    KillTimer(hwnd, 1);
    MessageLoopForUI::current()->SetInSystemModalLoop(was);
    MessageLoop::current()->Quit();
    return 0;
  }
  if (message == WM_TIMER && wparam == 1)
    PostEnd(hwnd);
  if (message == WM_TIMER && wparam == kGiveUpTimer) {
    KillTimer(hwnd, kGiveUpTimer);
    g_modal_done = true;
  }
  if (message == kMsgStartModal) {
    if (g_in_modal)
      g_in_modal->Signal();
    RunForeignModalLoop();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

class UIPumpTest : public testing::Test {
 protected:
  void SetUp() override {
    g_modal_done = false;
    g_modal_dispatches = 0;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ModalWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"UIPumpTestWindow";
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, L"UIPumpTestWindow", nullptr, 0, 0, 0, 0, 0,
                            HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
    ASSERT_TRUE(hwnd_);
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    UnregisterClassW(L"UIPumpTestWindow", GetModuleHandleW(nullptr));
  }

  HWND hwnd_ = nullptr;
};

void EndModalAndQuit(std::string* log) {
  // Late: the modal loop gave up waiting for it.
  *log += g_modal_done ? "late task" : "task";
  g_modal_done = true;
  MessageLoop::current()->Quit();
}

TEST_F(UIPumpTest, TaskFromAnotherThreadRunsInsideAForeignModalLoop) {
  MessageLoopForUI loop;
  std::string log;
  WaitableEvent in_modal(false, false);
  g_in_modal = &in_modal;
  PostMessageW(hwnd_, kMsgStartModal, 0, 0);
  std::thread poster([&] {
    in_modal.Wait();
    loop.PostTask(FROM_HERE, NewRunnableFunction(&EndModalAndQuit, &log));
  });
  loop.Run();
  poster.join();
  g_in_modal = nullptr;
  EXPECT_EQ("task", log);
  EXPECT_GT(g_modal_dispatches, 0);  // It came through the modal loop.
}

void PostEndingTask(std::string* log) {
  *log += "a ";
  MessageLoop::current()->PostTask(FROM_HERE,
                                   NewRunnableFunction(&EndModalAndQuit, log));
}

void OpenModalLater(HWND hwnd, std::string* log) {
  *log += "b ";
  SetTimer(hwnd, kGiveUpTimer, 10000, nullptr);
  PostMessageW(hwnd, kMsgStartModal, 0, 0);
}

// The pump takes new tasks only once those it took earlier have run, one a
// turn, and between two of them a window message gets its turn: a task
// posted meanwhile (the ending task, posted by a) waits with its wake-up
// spent. A dialog opened by that message (b's) must still run it: its
// result never came, and the dialog never closed.
TEST_F(UIPumpTest, TasksWaitingWhenAModalLoopOpensRunInsideIt) {
  MessageLoopForUI loop;
  std::string log;
  loop.PostTask(FROM_HERE, NewRunnableFunction(&PostEndingTask, &log));
  loop.PostTask(FROM_HERE, NewRunnableFunction(&OpenModalLater, hwnd_, &log));
  loop.Run();
  KillTimer(hwnd_, kGiveUpTimer);
  EXPECT_EQ("a b task", log);
}

// The wake-up message a task posts, dispatched by the modal loop, must not
// take the loop's own input in its place: a drag never saw its drop.
TEST_F(UIPumpTest, AModalLoopOfTheSystemKeepsItsInputWhenATaskWakesThePump) {
  MessageLoopForUI loop;
  g_modal_saw_move = false;
  PostMessageW(hwnd_, kMsgStartInputModal, 0, 0);
  loop.Run();
  EXPECT_TRUE(g_modal_saw_move);
  EXPECT_FALSE(loop.SetInSystemModalLoop(false));
}

struct DelayRecord {
  TimeTicks posted;
  TimeTicks ran;
  int dispatch;
};

void RecordRun(DelayRecord* record, bool last) {
  record->ran = TimeTicks::Now();
  record->dispatch = g_modal_dispatches;
  if (last) {
    g_modal_done = true;
    MessageLoop::current()->Quit();
  }
}

// Posted through a window message so it is not inside a task: posts the
// delayed tasks, then opens the foreign modal loop.
class ModalStarter : public Task {
 public:
  ModalStarter(HWND hwnd, DelayRecord* records, int count)
      : hwnd_(hwnd), records_(records), count_(count) {}
  void Run() override {
    for (int i = 0; i < count_; ++i) {
      records_[i].posted = TimeTicks::Now();
      MessageLoop::current()->PostDelayedTask(
          FROM_HERE,
          NewRunnableFunction(&RecordRun, &records_[i], i == count_ - 1), 3);
    }
    PostMessageW(hwnd_, kMsgStartModal, 0, 0);
  }

 private:
  HWND hwnd_;
  DelayRecord* records_;
  int count_;
};

TEST_F(UIPumpTest, DelayedTasksInAForeignModalLoopRunOnTheWindowTimer) {
  MessageLoopForUI loop;
  DelayRecord records[3] = {};
  loop.PostTask(FROM_HERE, new ModalStarter(hwnd_, records, 3));
  loop.Run();
  for (const DelayRecord& record : records)
    ASSERT_FALSE(record.ran.is_null());
  // Due in 3 ms, served by the timer's 10 ms minimum (the tick clock has
  // millisecond steps).
  EXPECT_GE((records[0].ran - records[0].posted).InMilliseconds(), 9);
#if defined(BASE_KESTREL_VARIANT)
  // One delayed task per timer message.
  EXPECT_LT(records[0].dispatch, records[1].dispatch);
  EXPECT_LT(records[1].dispatch, records[2].dispatch);
#else
  // Everything already due runs in the same timer message.
  EXPECT_EQ(records[0].dispatch, records[1].dispatch);
  EXPECT_EQ(records[1].dispatch, records[2].dispatch);
#endif
}

// Runs a nested loop with nestable tasks allowed after posting WM_QUIT.
void NestedRunTakesQuit(std::string* log) {
  MessageLoop* loop = MessageLoop::current();
  MessageLoop::ScopedNestableTaskAllower allow(loop);
  PostQuitMessage(7);
  loop->Run();
  *log += "nested-ended;";
}

TEST_F(UIPumpTest, QuitMessageEndsTheNestedRunAndThenTheOuterOne) {
  MessageLoopForUI loop;
  std::string log;
  loop.PostTask(FROM_HERE, NewRunnableFunction(&NestedRunTakesQuit, &log));
  loop.Run();  // Ends only because WM_QUIT was posted again.
  EXPECT_EQ("nested-ended;", log);
  // Posted again once more, for whatever runs outside this loop.
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(7u, msg.wParam);
}

class StopOnEnd : public MessagePumpDispatcher {
 public:
  bool Dispatch(const MSG& msg) override {
    ++seen;
    return msg.message != kMsgEnd;
  }
  int seen = 0;
};

TEST_F(UIPumpTest, DispatcherAnsweringFalseEndsItsRun) {
  MessageLoopForUI loop;
  StopOnEnd dispatcher;
  PostMessageW(hwnd_, WM_APP + 3, 0, 0);
  PostMessageW(hwnd_, kMsgEnd, 0, 0);
  PostMessageW(hwnd_, WM_APP + 4, 0, 0);
  loop.RunWithDispatcher(&dispatcher);
  EXPECT_EQ(2, dispatcher.seen);
  // The message after it is still queued.
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, hwnd_, WM_APP + 4, WM_APP + 4, PM_REMOVE));
}

// Drives the pump directly, to reach the moment a have-work message is
// dispatched by someone else while the run is ending.
class QuittingDelegate : public MessagePump::Delegate {
 public:
  explicit QuittingDelegate(MessagePumpForUI* pump) : pump_(pump) {}
  bool DoWork() override {
    if (done_)
      return false;
    done_ = true;
    pump_->Quit();
    pump_->ScheduleWork();  // A have-work message is on its way...
    MSG msg;
    // ...and a loop that is not the pump dispatches it.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    return false;
  }
  bool DoDelayedWork(TimeTicks* next) override {
    *next = TimeTicks();
    return false;
  }
  bool DoIdleWork() override { return false; }

 private:
  MessagePumpForUI* pump_;
  bool done_ = false;
};

TEST_F(UIPumpTest, HaveWorkSeenWhileQuittingDoesNotBlockLaterWakeUps) {
  scoped_refptr<MessagePumpForUI> pump(new MessagePumpForUI);
  QuittingDelegate delegate(pump.get());
  pump->Run(&delegate);
  // Work posted now must still produce a wake-up message.
  pump->ScheduleWork();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, MessagePumpForUI::kMsgHaveWork,
                           MessagePumpForUI::kMsgHaveWork, PM_REMOVE));
  EXPECT_EQ(reinterpret_cast<WPARAM>(pump.get()), msg.wParam);
}

// Posts to |g_releasing_loop| from another thread while the loop's pump
// window is being destroyed, that is while the loop lets go of its pump.
MessageLoop* g_releasing_loop = nullptr;
Task* g_late_task = nullptr;
WNDPROC g_pump_window_proc = nullptr;

class MustNotRunTask : public Task {
 public:
  void Run() override { ADD_FAILURE() << "posted after the final sweep"; }
};

LRESULT CALLBACK PostWhileReleasingProc(HWND hwnd,
                                        UINT message,
                                        WPARAM wparam,
                                        LPARAM lparam) {
  if (message == WM_DESTROY && g_releasing_loop) {
    MessageLoop* loop = g_releasing_loop;
    g_releasing_loop = nullptr;
    g_late_task = new MustNotRunTask;
    std::thread([loop] { loop->PostTask(FROM_HERE, g_late_task); }).join();
  }
  return CallWindowProcW(g_pump_window_proc, hwnd, message, wparam, lparam);
}

TEST_F(UIPumpTest, PostFromAnotherThreadWhileTheLoopReleasesItsPump) {
  MessageLoop* loop = new MessageLoop(MessageLoop::TYPE_UI);
  HWND pump_window = nullptr;
  for (HWND w = nullptr;
       (w = FindWindowExW(HWND_MESSAGE, w, MessagePumpForUI::WindowClassName(),
                          nullptr)) != nullptr;) {
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId())
      pump_window = w;
  }
  ASSERT_TRUE(pump_window);
  g_pump_window_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(pump_window, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(&PostWhileReleasingProc)));
  g_releasing_loop = loop;
  // The late task is dropped unrun with the queues, not deleted.
  delete loop;
  EXPECT_FALSE(g_releasing_loop);
  ASSERT_TRUE(g_late_task);
  delete g_late_task;
  g_late_task = nullptr;
}

TEST_F(UIPumpTest, WindowClassOfThisBuild) {
#if defined(BASE_KESTREL_VARIANT)
  EXPECT_STREQ(L"MessagePumpWindowForVEVodi",
               MessagePumpForUI::WindowClassName());
#else
  EXPECT_STREQ(L"Chrome_MessagePumpWindow",
               MessagePumpForUI::WindowClassName());
#endif
  // Two UI pumps in one process share the registered class.
  scoped_refptr<MessagePumpForUI> first(new MessagePumpForUI);
  scoped_refptr<MessagePumpForUI> second(new MessagePumpForUI);
  second->ScheduleWork();
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, MessagePumpForUI::kMsgHaveWork,
                           MessagePumpForUI::kMsgHaveWork, PM_REMOVE));
}

}  // namespace
}  // namespace base
