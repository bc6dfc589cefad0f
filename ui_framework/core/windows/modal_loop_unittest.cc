/*
 * Tests the modal loop, the pop-up loop, click listeners and window placement on a headless
 * platform. Both loops block, so a test usually queues its whole input first, starts the loop and
 * then checks the result. Windows and buttons append what reaches them to one shared log, whose
 * order shows what was delivered, dropped or seen disabled. The fixture supplies a visible main
 * window and a dialog owned by it.
 */
#include "ui_framework/core/windows/modal_loop.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/windows/click_listeners.h"
#include "ui_framework/core/windows/popup_test_util.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {
namespace {

const UINT kRecord = WM_USER + 1;     // the dialog logs its owner's state
const UINT kSelfClose = WM_USER + 2;  // the dialog sends itself WM_CLOSE
const UINT kNested = WM_USER + 3;     // the dialog runs another dialog

// Dispatches until the queue is empty. A WM_QUIT would be taken out and lost here, so tests that
// expect one use TakeQuit instead.
void PumpModal() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&message);
}

// Takes a WM_QUIT left in the queue; answers its code or -1.
int TakeQuit() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT)
      return static_cast<int>(message.wParam);
    DispatchMessageW(&message);
  }
  return -1;
}

RECT RectAt(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

// A window that logs the presses reaching it and acts on the test's
// messages.
class TestWindow : public WindowContainer {
 public:
  TestWindow(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  // Logs the press before the base class handles it, which is why "main click" precedes a button's
  // "pressed" in the expected logs.
  bool PreTranslateMessage(UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override {
    if (message == WM_LBUTTONDOWN)
      log_->push_back(name_ + " click");
    return WindowContainer::PreTranslateMessage(message, wparam, lparam,
                                                result);
  }
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    // |wparam| is the window to look at, not the sender. The state is read when the message is
    // dispatched, hence while the loop is running.
    if (message == kRecord) {
      HWND watched = reinterpret_cast<HWND>(wparam);
      log_->push_back(name_ + (IsWindowEnabled(watched) ? " sees enabled"
                                                        : " sees disabled"));
      return true;
    }
    if (message == UIM_OTHERWINDOWCLICKED) {
      log_->push_back(
          name_ + " hears of " +
          (reinterpret_cast<HWND>(wparam) == GetHwnd() ? "itself" : "another"));
      return true;
    }
    // SendMessageW bypasses the queue, so RunModal sees only kSelfClose go by. It leaves its loop
    // because the window reports closing, and has to take the result from close_code().
    if (message == kSelfClose) {
      SendMessageW(GetHwnd(), WM_CLOSE, wparam, 0);
      return true;
    }
    // RunModal is called inside this handler, so the outer loop waits in its dispatch until the
    // inner dialog closes. The inner dialog's messages must be posted before that call, since
    // nothing after it runs until the inner loop returns 3.
    if (message == kNested) {
      // The inner dialog checks this dialog and |lparam|, then closes.
      auto* inner = reinterpret_cast<TestWindow*>(wparam);
      PostMessageW(inner->GetHwnd(), kRecord,
                   reinterpret_cast<WPARAM>(GetHwnd()), 0);
      PostMessageW(inner->GetHwnd(), kRecord, static_cast<WPARAM>(lparam), 0);
      PostMessageW(inner->GetHwnd(), WM_CLOSE, 3, 0);
      log_->push_back("inner result " + std::to_string(RunModal(inner)));
      // Back in this dialog's loop: it checks itself, then closes.
      PostMessageW(GetHwnd(), kRecord, reinterpret_cast<WPARAM>(GetHwnd()), 0);
      PostMessageW(GetHwnd(), WM_CLOSE, 4, 0);
      return true;
    }
    return WindowContainer::HandleMessage(message, wparam, lparam, result);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// A control that logs the presses it gets.
class Button : public Container {
 public:
  Button(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {
    SetMouseTransparent(false);
  }
  bool OnMouseDown(const MouseEvent& event) override {
    log_->push_back(name_ + " pressed");
    return Container::OnMouseDown(event);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// The main window covers (100,100) to (500,400) on the screen. The dialog is 200 by 100 and is
// created but not shown, since the loops show it themselves. Expected positions and click points
// in the tests are worked out from these numbers.
class ModalLoopTest : public testing::Test {
 protected:
  ModalLoopTest() : main_(&log_, "main"), dialog_(&log_, "dialog") {
    RECT main_bounds = RectAt(100, 100, 400, 300);
    main_.SetBounds(&main_bounds);
    EXPECT_TRUE(main_.Create(nullptr));
    main_.ShowWindow(true, false);
    RECT dialog_bounds = RectAt(0, 0, 200, 100);
    dialog_.SetBounds(&dialog_bounds);
    EXPECT_TRUE(dialog_.Create(main_.GetHwnd()));
  }
  // The dialog goes before the main window, because destroying an owner also destroys the windows
  // it owns. The queue is drained once more before UiShutdown, so that messages left by the
  // destruction are handled first.
  ~ModalLoopTest() override {
    PumpModal();
    PlatformHeadlessSetMonitors(nullptr, nullptr, 0);
    if (dialog_.GetHwnd())
      DestroyWindow(dialog_.GetHwnd());
    DestroyWindow(main_.GetHwnd());
    PumpModal();
    UiShutdown();
  }

  // Asks |to| to log whether the main window is enabled at the moment the loop delivers the
  // message.
  void PostRecord(HWND to) {
    PostMessageW(to, kRecord, reinterpret_cast<WPARAM>(main_.GetHwnd()), 0);
  }

  std::vector<std::string> log_;
  TestWindow main_;
  TestWindow dialog_;
};

TEST_F(ModalLoopTest, TheDialogDisablesItsOwnerAndAnswersHowItClosed) {
  struct Case {
    const char* name;
    std::function<void(HWND dialog)> end;
    int result;
  };
  // A posted WM_CLOSE answers its wParam, the system menu's Close a fixed 2, and a sent WM_CLOSE
  // the code the window kept.
  const Case cases[] = {
      {"posted close", [](HWND d) { PostMessageW(d, WM_CLOSE, 7, 0); }, 7},
      {"system menu close",
       [](HWND d) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, 2},
      {"close sent from inside",
       [](HWND d) { PostMessageW(d, kSelfClose, 5, 0); }, 5},
  };
  // Input for an unrelated top-level window keeps flowing.
  TestWindow unrelated(&log_, "unrelated");
  RECT unrelated_bounds = RectAt(600, 100, 100, 100);
  unrelated.SetBounds(&unrelated_bounds);
  ASSERT_TRUE(unrelated.Create(nullptr));
  // The same dialog is run for each case, so this also checks that a closed dialog can be shown
  // modally again.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    log_.clear();
    PostRecord(dialog_.GetHwnd());
    PostMessageW(unrelated.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(10, 10));
    // A press on the disabled owner is dropped, one on the dialog is not.
    PostMessageW(main_.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(10, 10));
    PostMessageW(dialog_.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(10, 10));
    test.end(dialog_.GetHwnd());
    EXPECT_EQ(test.result, RunModal(&dialog_));
    // Messages arrive in the order they were posted. If the press on the owner were not dropped,
    // "main click" would stand between "unrelated click" and "dialog click".
    EXPECT_EQ((std::vector<std::string>{"dialog sees disabled",
                                        "unrelated click", "dialog click"}),
              log_);
    EXPECT_TRUE(IsWindowEnabled(main_.GetHwnd()));
    EXPECT_FALSE(::IsWindowVisible(dialog_.GetHwnd()));
    EXPECT_EQ(nullptr, GetInnermostModalWindow());
  }
  DestroyWindow(unrelated.GetHwnd());
}

// The dialog starts at (0,0). Centred, its left is 100 + (400 - 200) / 2 = 200 and its top is 100
// + (300 - 100) / 2 = 200.
TEST_F(ModalLoopTest, ADialogCentresOnItsOwner) {
  PostMessageW(dialog_.GetHwnd(), WM_CLOSE, 1, 0);
  RunModal(&dialog_);
  RECT bounds = dialog_.GetBounds();
  EXPECT_EQ(200, bounds.left);
  EXPECT_EQ(200, bounds.top);
}

// The inner dialog is owned by the main window, yet RunModal must pick the running outer dialog as
// its parent. The inner one first sees the outer dialog disabled, then the main window, still
// disabled by the outer run. Once the inner loop has returned 3, the outer dialog is enabled
// again, and it closes with 4.
TEST_F(ModalLoopTest, ANestedDialogDisablesTheOuterDialogOnly) {
  TestWindow inner(&log_, "inner");
  RECT inner_bounds = RectAt(0, 0, 80, 60);
  inner.SetBounds(&inner_bounds);
  ASSERT_TRUE(inner.Create(main_.GetHwnd()));
  HWND outer = dialog_.GetHwnd();
  PostMessageW(outer, kNested, reinterpret_cast<WPARAM>(&inner),
               reinterpret_cast<LPARAM>(main_.GetHwnd()));
  EXPECT_EQ(4, RunModal(&dialog_));
  EXPECT_EQ(
      (std::vector<std::string>{"inner sees disabled", "inner sees disabled",
                                "inner result 3", "dialog sees enabled"}),
      log_);
  EXPECT_TRUE(IsWindowEnabled(main_.GetHwnd()));
  DestroyWindow(inner.GetHwnd());
}

// The quit is queued before the loop starts, so the loop ends without a close and answers 0. The
// code is no result of the dialog: it must still be in the queue afterwards, where TakeQuit finds
// it. The pop-up loop has to keep the same rule.
TEST_F(ModalLoopTest, AQuitEndsTheLoopAndReachesTheOuterLoop) {
  PostQuitMessage(9);
  EXPECT_EQ(0, RunModal(&dialog_));
  EXPECT_TRUE(IsWindowEnabled(main_.GetHwnd()));
  EXPECT_EQ(9, TakeQuit());

  RECT popup_bounds = RectAt(120, 120, 50, 50);
  PostQuitMessage(8);
  EXPECT_EQ(0, dialog_.RunPopupLoop(nullptr, &popup_bounds, true));
  EXPECT_FALSE(dialog_.popup_running());
  EXPECT_EQ(8, TakeQuit());
}

TEST_F(ModalLoopTest, APopupEndsOnKeysClicksElsewhereAndDeactivation) {
  // The main window holds the control that opens the pop-up and another.
  Button* opener = new Button(&log_, "opener");
  RECT opener_bounds = RectAt(10, 10, 50, 20);
  opener->SetBounds(&opener_bounds);
  main_.AddChild(opener);
  Button* other = new Button(&log_, "other");
  RECT other_bounds = RectAt(10, 200, 50, 20);
  other->SetBounds(&other_bounds);
  main_.AddChild(other);
  HWND popup = dialog_.GetHwnd();
  // On the screen the opener covers (110,110) to (160,130) and the other button (110,300) to
  // (160,320). The points (120,120) and (120,310) used below hit one each, and both lie outside
  // the pop-up.
  const RECT popup_bounds = RectAt(300, 150, 100, 100);

  struct Case {
    const char* name;
    std::function<void()> input;
    int result;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"return", [] { PlatformHeadlessKey(VK_RETURN, TRUE); }, 1, {}},
      {"escape", [] { PlatformHeadlessKey(VK_ESCAPE, TRUE); }, 2, {}},
      {"close", [popup] { PostMessageW(popup, WM_CLOSE, 6, 0); }, 6, {}},
      {"app deactivated",
       [popup] { PostMessageW(popup, UIM_APPDEACTIVATED, 0, 0); },
       0,
       {}},
      {"end of a pop-up loop",
       [popup] { PostMessageW(popup, UIM_ENDPOPUPLOOP, 0, 0); },
       0,
       {}},
      // Another window's activation ends it unless the cursor is over the
      // opener there.
      {"another window activated",
       [this, popup] {
         PlatformHeadlessMouseMove(120, 310);
         PostMessageW(popup, UIM_WINDOWACTIVATED,
                      reinterpret_cast<WPARAM>(&main_), 0);
       },
       0,
       {}},
      {"the opener's window activated",
       [this, popup] {
         // With the cursor over the opener the activation must not end the loop. The Escape queued
         // behind it shows this: the result is 2, where an ending by the activation would give 0.
         PlatformHeadlessMouseMove(120, 120);
         PostMessageW(popup, UIM_WINDOWACTIVATED,
                      reinterpret_cast<WPARAM>(&main_), 0);
         PlatformHeadlessKey(VK_ESCAPE, TRUE);
       },
       2,
       {}},
      // The click closes the pop-up and still reaches what was clicked.
      {"click elsewhere",
       [] { PlatformHeadlessClick(120, 310, VK_LBUTTON); },
       0,
       {"main click", "other pressed"}},
      // Keys typed while it is open do not make the click a choice.
      {"a key, then a click elsewhere",
       [] {
         // Not a double click with the case before.
         PlatformAdvanceClock(1000);
         PlatformHeadlessKey('A', TRUE);
         PlatformHeadlessKey('A', FALSE);
         PlatformHeadlessClick(120, 310, VK_LBUTTON);
       },
       0,
       {"main click", "other pressed"}},
      // A click on the opener goes to it and the pop-up stays.
      {"click on the opener",
       [] {
         // The Escape is needed to end the loop, because the click alone leaves the pop-up open;
         // the result 2 tells the two apart.
         PlatformHeadlessClick(120, 120, VK_LBUTTON);
         PlatformHeadlessKey(VK_ESCAPE, TRUE);
       },
       2,
       {"main click", "opener pressed"}},
  };
  // Each input is seen by the loop itself, and taken by the UI pump behind
  // its wake-up message, as in the program.
  for (bool behind_wake_up : {false, true}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(test.name) +
                   (behind_wake_up ? ", behind the pump's wake-up" : ""));
      // Removes what the previous case left in the queue, so it can neither end this loop nor
      // enter this log.
      PumpModal();
      log_.clear();
      auto run = [&] {
        return dialog_.RunPopupLoop(opener, &popup_bounds, true);
      };
      if (behind_wake_up) {
        EXPECT_EQ(test.result, RunBehindPumpWakeUp(popup, test.input, run));
      } else {
        // Queued before the loop starts, as run() does not return until something ends the pop-up.
        test.input();
        EXPECT_EQ(test.result, run());
      }
      // A press still in the queue when the loop ends must reach its window before the log is
      // compared.
      PumpModal();
      EXPECT_EQ(test.log, log_);
      EXPECT_FALSE(::IsWindowVisible(popup));
      EXPECT_FALSE(dialog_.popup_running());
      // The cases only press these keys down. Both are released here so that neither is still held
      // when the next case starts.
      PlatformHeadlessKey(VK_RETURN, FALSE);
      PlatformHeadlessKey(VK_ESCAPE, FALSE);
    }
  }
}

// A listening window hears of presses in other framework windows, never of
// its own, and is heard no more once removed.
TEST_F(ModalLoopTest, ClickListenersHearOfPressesInOtherWindows) {
  const RECT dialog_bounds = RectAt(600, 100, 200, 100);
  dialog_.SetBounds(&dialog_bounds);
  dialog_.ShowWindow(true, true);
  AddClickListener(dialog_.GetHwnd());
  AddClickListener(dialog_.GetHwnd());  // listed once
  AddClickListener(main_.GetHwnd());
  // Showing the dialog may queue messages; they are handled before the log is cleared, so that
  // only the two clicks count.
  PumpModal();
  log_.clear();
  // This point lies in the main window and (650,150) in the dialog, so each window is pressed once
  // and hears of the other's press.
  PlatformHeadlessClick(150, 150, VK_LBUTTON);
  PumpModal();
  PlatformHeadlessClick(650, 150, VK_LBUTTON);
  PumpModal();
  // The dialog's activation by the press counts as well.
  EXPECT_EQ((std::vector<std::string>{"main click", "dialog hears of another",
                                      "main hears of another", "dialog click",
                                      "main hears of another"}),
            log_);
  // One removal is enough although the dialog was added twice, as the check for an empty list
  // shows.
  RemoveClickListener(dialog_.GetHwnd());
  RemoveClickListener(main_.GetHwnd());
  EXPECT_TRUE(ClickListeners().empty());
  log_.clear();
  PlatformHeadlessClick(150, 150, VK_LBUTTON);
  PumpModal();
  EXPECT_EQ((std::vector<std::string>{"main click"}), log_);
}

TEST_F(ModalLoopTest, WindowsArePlacedOnTheirMonitor) {
  // Two monitors side by side make a desktop 1800 wide and 800 high. The work area is cut at the
  // bottom on the first and at the top on the second, so a mix-up of monitor and work area would
  // show.
  const RECT monitors[] = {RectAt(0, 0, 1000, 800), RectAt(1000, 0, 800, 600)};
  const RECT work[] = {RectAt(0, 0, 1000, 760), RectAt(1000, 50, 800, 550)};
  ASSERT_TRUE(PlatformHeadlessSetMonitors(monitors, work, 2));
  PumpModal();
  // The cache follows the display change.
  RECT all = GetMonitorsRect();
  EXPECT_EQ(1800, all.right);
  EXPECT_EQ(800, all.bottom);

  struct Case {
    const char* name;
    RECT rect;
    RECT placed;
  };
  // Width and height never change. Off the right edge, 1700 + 200 passes 1800, so the left becomes
  // 1600. Below the bottom, 560 + 100 passes 600, so the top becomes 500. The rectangle at -50
  // still overlaps the first monitor and moves to its left edge.
  const Case cases[] = {
      {"inside stays", RectAt(1100, 100, 200, 100),
       RectAt(1100, 100, 200, 100)},
      {"off the right edge", RectAt(1700, 100, 200, 100),
       RectAt(1600, 100, 200, 100)},
      {"above the work area", RectAt(1200, 10, 200, 100),
       RectAt(1200, 50, 200, 100)},
      {"below the bottom", RectAt(1200, 560, 200, 100),
       RectAt(1200, 500, 200, 100)},
      {"left of the desktop", RectAt(-50, 100, 200, 100),
       RectAt(0, 100, 200, 100)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    MoveIntoMonitor(&dialog_, test.rect);
    RECT bounds = dialog_.GetBounds();
    EXPECT_EQ(test.placed.left, bounds.left);
    EXPECT_EQ(test.placed.top, bounds.top);
    EXPECT_EQ(test.placed.right, bounds.right);
    EXPECT_EQ(test.placed.bottom, bounds.bottom);
  }
  RECT before = dialog_.GetBounds();
  MoveIntoMonitor(&dialog_, RECT{5, 5, 5, 5});
  RECT after = dialog_.GetBounds();
  EXPECT_EQ(before.left, after.left);

  // Centring on an owner near the desktop's right edge keeps the window on
  // the desktop; a minimized owner gives the work area.
  RECT edge = RectAt(1700, 300, 100, 100);
  // Centring gives a left of 1700 + (100 - 200) / 2 = 1650. The right edge would then be at 1850,
  // past the desktop's 1800, so the window is moved back to 1600. The top stays at 300, as both
  // windows are 100 high.
  main_.SetBounds(&edge);
  CenterOnOwner(main_.GetHwnd(), &dialog_);
  EXPECT_EQ(1600, dialog_.GetBounds().left);
  EXPECT_EQ(300, dialog_.GetBounds().top);
  ::ShowWindow(main_.GetHwnd(), SW_MINIMIZE);
  // The first monitor's work area is 1000 by 760, which gives (1000 - 200) / 2 = 400 and (760 -
  // 100) / 2 = 330.
  CenterOnOwner(main_.GetHwnd(), &dialog_);
  EXPECT_EQ(400, dialog_.GetBounds().left);
  EXPECT_EQ(330, dialog_.GetBounds().top);
}

TEST_F(ModalLoopTest, BringToFrontTakesTheForeground) {
  dialog_.ShowWindow(true, true);
  // The main window takes the foreground first, so the check passes only if BringToFront itself
  // changes it.
  SetForegroundWindow(main_.GetHwnd());
  dialog_.BringToFront();
  EXPECT_EQ(dialog_.GetHwnd(), GetForegroundWindow());
}

}  // namespace
}  // namespace velk_ui
