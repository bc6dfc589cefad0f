// A pop-up's loop runs the thread's tasks, also those the main loop left
// waiting when the message that opened the pop-up came between two of them.

#include "ui_framework/core/windows/popup_message_loop.h"

#include "base/message_loop.h"
#include "common/thread_in_self.h"
#include "gtest/gtest.h"
#include "platform/user.h"
#include "support/message_window.h"

namespace velk_ui {
namespace {

const UINT kOpenPopup = WM_APP + 1;
const UINT kEndPopup = WM_APP + 2;
// Ends a pop-up whose task never came.
const UINT_PTR kGiveUpTimer = 1;

struct PopupRecord {
  bool popup_open = false;
  bool task_ran_in_popup = false;
  bool gave_up = false;
};
PopupRecord* g_popup_record = nullptr;

LRESULT CALLBACK PopupOpener(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kGiveUpTimer) {
    KillTimer(hwnd, kGiveUpTimer);
    g_popup_record->gave_up = true;
    PostMessageW(hwnd, kEndPopup, 0, 0);
    return 0;
  }
  if (msg != kOpenPopup)
    return DefWindowProcW(hwnd, msg, wp, lp);
  SetTimer(hwnd, kGiveUpTimer, 5000, nullptr);
  PopupMessageLoop loop(
      [](const MSG& message) {
        return message.message == kEndPopup
                   ? PopupMessageLoop::Step::kEndDropped
                   : PopupMessageLoop::Step::kDispatch;
      },
      true);
  g_popup_record->popup_open = true;
  loop.Run();
  g_popup_record->popup_open = false;
  KillTimer(hwnd, kGiveUpTimer);
  MessageLoop::current()->Quit();
  return 0;
}

TEST(PopupMessageLoopTest, TasksLeftWaitingRunInsideThePopup) {
  MessageLoopForUI main_loop;
  PopupRecord record;
  g_popup_record = &record;
  HWND window = test_support::MakeMessageWindow(&PopupOpener);
  // The first task's wake-up serves both; the first opens the pop-up
  // through a window message, which the loop takes before the second.
  main_loop.PostTask(FROM_HERE, baseutils::NewFunctionTask([window] {
                       PostMessageW(window, kOpenPopup, 0, 0);
                     }));
  main_loop.PostTask(FROM_HERE, baseutils::NewFunctionTask([&record, window] {
                       record.task_ran_in_popup = record.popup_open;
                       PostMessageW(window, kEndPopup, 0, 0);
                     }));
  main_loop.Run();
  EXPECT_TRUE(record.task_ran_in_popup);
  EXPECT_FALSE(record.gave_up);
  DestroyWindow(window);
  g_popup_record = nullptr;
}

}  // namespace
}  // namespace velk_ui
