/*
 * Runs a pop-up inside a task of the thread's UI loop, after queuing an empty second task so that
 * the pump's wake-up precedes the messages the input posts. If the pop-up is still running after
 * kNeverEndedMs, a thread timer posts it the WM_CLOSE that ends it.
 */
#include "ui_framework/core/windows/popup_test_util.h"

#include <memory>

#include "base/logging.h"
#include "base/message_loop.h"
#include "common/thread_in_self.h"
#include "platform/user.h"

namespace velk_ui {

namespace {

const UINT_PTR kNeverEndedTimer = 0x5E7;
const UINT kNeverEndedMs = 5000;
HWND g_never_ended_popup = nullptr;

void CALLBACK EndTheNeverEndedPopup(HWND, UINT, UINT_PTR id, DWORD) {
  // Killed on its first tick, so the close is posted once. A timer without a window gets its id
  // from the system, hence the id passed in and not kNeverEndedTimer.
  KillTimer(nullptr, id);
  PostMessageW(g_never_ended_popup, WM_CLOSE, kPopupNeverEnded, 0);
}

}  // namespace

int RunBehindPumpWakeUp(HWND popup,
                        const std::function<void()>& input,
                        const std::function<int()>& run) {
  g_never_ended_popup = popup;
  const UINT_PTR timer = SetTimer(nullptr, kNeverEndedTimer, kNeverEndedMs,
                                  &EndTheNeverEndedPopup);
  // A thread has one loop at a time: the test's own when it has one.
  std::unique_ptr<MessageLoopForUI> own;
  MessageLoop* loop = MessageLoop::current();
  if (!loop) {
    own = std::make_unique<MessageLoopForUI>();
    loop = own.get();
  }
  CHECK_EQ(MessageLoop::TYPE_UI, loop->type())
      << "the wake-up is the UI pump's";
  int result = -1;
  loop->PostTask(FROM_HERE, baseutils::NewFunctionTask([&] {
                   // Any task posted now queues the pump's wake-up.
                   loop->PostTask(FROM_HERE, baseutils::NewFunctionTask([] {}));
                   input();
                   result = run();
                   loop->Quit();
                 }));
  loop->Run();
  KillTimer(nullptr, timer);
  return result;
}

}  // namespace velk_ui
