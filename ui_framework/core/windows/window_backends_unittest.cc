// What a person sees of the framework's windows on each window backend: a
// modal dialog, a pop-up's loop, the float window over a layered window,
// and placement on a second monitor.

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/display.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "support/display_backend.h"
#include "support/pump_messages.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"

namespace velk_ui {
namespace {

using test_support::AwaitScreenPixel;
using test_support::DisplayBackend;
using test_support::Person;
using test_support::RunOnDisplayBackend;
using test_support::TestMonitor;

// Runs the window's task, from inside whatever loop dispatches it.
const UINT kRunTask = WM_USER + 11;

// Takes a corner and a size, where RECT wants edges: (100, 100, 400, 300) becomes right 500,
// bottom 400.
RECT BackendRect(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

void PumpBackends() {
  test_support::PumpPendingMessages();
}

// A window that logs the presses reaching it and runs posted tasks.
class LoggingWindow : public WindowContainer {
 public:
  LoggingWindow(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  // The tests declare an owner before the windows it owns, so locals going out of scope in reverse
  // order destroy the owned ones first.
  ~LoggingWindow() override {
    if (GetHwnd())
      DestroyWindow(GetHwnd());
  }

  // |task| runs when the window's queue reaches it.
  void Post(std::function<void()> task) {
    // There is one slot, so a second Post before the first message is handled replaces the waiting
    // task.
    task_ = std::move(task);
    PostMessageW(GetHwnd(), kRunTask, 0, 0);
  }
  // Runs on each left press, once the press has activated what it does.
  void set_on_click(std::function<void()> on_click) {
    on_click_ = std::move(on_click);
  }

  bool PreTranslateMessage(UINT message,
                           WPARAM wparam,
                           LPARAM lparam,
                           LRESULT* result) override {
    if (message == WM_LBUTTONDOWN) {
      // Logged before the callback runs, so whatever the callback logs comes after the press. The
      // press then goes on to the base class and has its usual effect.
      log_->push_back(name_ + " click");
      if (on_click_)
        on_click_();
    }
    return WindowContainer::PreTranslateMessage(message, wparam, lparam,
                                                result);
  }
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    if (message == WM_MOUSEWHEEL) {
      // The wheel ends here: the base class does not see it, so one turn that reaches one window
      // leaves one entry.
      log_->push_back(name_ + " wheel");
      *result = 0;
      return true;
    }
    if (message == kRunTask) {
      // Moved out before the call, so a task that posts another does not overwrite the function
      // that is running.
      std::function<void()> task = std::move(task_);
      if (task)
        task();
      return true;
    }
    return WindowContainer::HandleMessage(message, wparam, lparam, result);
  }

 private:
  // Not owned. The windows of a test share one log, so it shows which window got the input and in
  // what order.
  std::vector<std::string>* log_;
  std::string name_;
  std::function<void()> task_;
  std::function<void()> on_click_;
};

// Fills itself with one opaque colour.
class Panel : public Container {
 public:
  explicit Panel(uint32_t color) : color_(color) {}
  void Paint(Canvas* canvas) override {
    canvas->FillRect(GetLocalRect(), color_);
  }

 private:
  uint32_t color_;
};

class WindowsOnEachBackend : public testing::TestWithParam<DisplayBackend> {
 protected:
  // The windows are locals of the test's lambda and are gone by now, as UiShutdown needs. Messages
  // still queued are pumped before the services go.
  ~WindowsOnEachBackend() override {
    PumpBackends();
    UiShutdown();
  }
};

// RunModal does not return before the dialog closes, so the input comes from a task posted to the
// dialog, which the modal loop itself dispatches. The 7 sent as the WM_CLOSE wParam comes back as
// RunModal's result.
TEST_P(WindowsOnEachBackend, AModalDialogDisablesItsOwnerAndAnswersItsResult) {
  RunOnDisplayBackend(GetParam(), {}, [] {
    std::vector<std::string> log;
    LoggingWindow main(&log, "main");
    RECT main_bounds = BackendRect(100, 100, 400, 300);
    main.SetBounds(&main_bounds);
    ASSERT_TRUE(main.Create(nullptr));
    main.ShowWindow(true, false);
    LoggingWindow dialog(&log, "dialog");
    // Only the size survives, as the dialog is centred on its owner: left is 100 + (400 - 200) / 2
    // = 200 and top is 100 + (300 - 100) / 2 = 200, so it covers 200 to 400 across and 200 to 300
    // down.
    RECT dialog_bounds = BackendRect(0, 0, 200, 100);
    dialog.SetBounds(&dialog_bounds);
    ASSERT_TRUE(dialog.Create(main.GetHwnd()));
    HWND dialog_window = dialog.GetHwnd();
    dialog.set_on_click(
        [dialog_window] { PostMessageW(dialog_window, WM_CLOSE, 7, 0); });
    PumpBackends();

    // Centred on the owner at (200, 200): a click on the owner is lost, a
    // click on the dialog closes it.
    Person person;
    HWND owner = main.GetHwnd();
    dialog.Post([&] {
      log.push_back(IsWindowEnabled(owner) ? "owner enabled"
                                           : "owner disabled");
      // (120, 120) is on the owner, clear of the dialog; (250, 250) is inside the dialog.
      person.Click(120, 120);
      person.Click(250, 250);
    });
    EXPECT_EQ(7, RunModal(&dialog));
    // The comparison is exact, so a "main click" entry would fail it: the press on the disabled
    // owner must not be logged at all.
    EXPECT_EQ((std::vector<std::string>{"owner disabled", "dialog click"}),
              log);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(::IsWindowVisible(dialog.GetHwnd()));
  });
}

// One pop-up window is created up front and shown again for each case, so the test also covers
// running its loop repeatedly.
TEST_P(WindowsOnEachBackend, APopupClosesOnAClickOutsideEscapeAndDeactivation) {
  RunOnDisplayBackend(GetParam(), {}, [] {
    std::vector<std::string> log;
    LoggingWindow main(&log, "main");
    RECT main_bounds = BackendRect(100, 100, 400, 300);
    main.SetBounds(&main_bounds);
    ASSERT_TRUE(main.Create(nullptr));
    LoggingWindow popup(&log, "popup");
    ASSERT_TRUE(popup.Create(main.GetHwnd()));
    // The pop-up covers 300 to 400 across and 150 to 250 down. Of the points clicked below, (150,
    // 350) is on the main window outside it and (350, 200) is inside it.
    const RECT popup_bounds = BackendRect(300, 150, 100, 100);
    Person person;

    struct Case {
      const char* name;
      std::function<void()> input;
      // What RunPopupLoop answers: 0 after a click outside or a loss of activation, 2 after
      // Escape.
      int result;
      std::vector<std::string> log;
    };
    const Case cases[] = {
        // The click still reaches the window clicked, after the pop-up.
        {"a click outside", [&] { person.Click(150, 350); }, 0, {"main click"}},
        {"escape",
         [&] {
           person.Key(VK_ESCAPE, true);
           person.Key(VK_ESCAPE, false);
         },
         2,
         {}},
        // A click inside neither activates the pop-up nor ends its loop.
        {"a click inside, then escape",
         [&] {
           // Escape is pressed from inside the click's handler, so the loop is known to have
           // survived the click by the time the key ends it.
           popup.set_on_click([&] {
             log.push_back(GetActiveWindow() == popup.GetHwnd()
                               ? "popup active"
                               : "popup inactive");
             person.Key(VK_ESCAPE, true);
             person.Key(VK_ESCAPE, false);
           });
           person.Click(350, 200);
         },
         2,
         {"popup click", "popup inactive"}},
        {"another program takes the focus",
         [&] { person.FocusAnotherProgram(); },
         0,
         {}},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.name);
      // The previous case may have left another program in front, so the main window is shown and
      // brought forward again. The log is cleared only after pumping, which keeps late entries of
      // that case out of this one.
      main.ShowWindow(true, false);
      SetForegroundWindow(main.GetHwnd());
      PumpBackends();
      log.clear();
      // Drops the handler the inside-click case installs, which would otherwise press Escape again
      // on a later click.
      popup.set_on_click(nullptr);
      // The person acts once the pop-up shows.
      popup.Post(test.input);
      EXPECT_EQ(test.result, popup.RunPopupLoop(nullptr, &popup_bounds, true));
      EXPECT_FALSE(::IsWindowVisible(popup.GetHwnd()));
      // The reposted click arrives after the loop.
      MSG message;
      // GetMessageW blocks, so it is called only while entries are missing. The cases that expect
      // an empty log skip the wait, and the click outside waits for its one "main click".
      while (log.size() < test.log.size() &&
             GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
      }
      EXPECT_EQ(test.log, log);
    }
  });
}

TEST_P(WindowsOnEachBackend, AFloatWindowFollowsItsOwnersMovesAndStacking) {
  RunOnDisplayBackend(GetParam(), {}, [] {
    std::vector<std::string> log;
    LoggingWindow main(&log, "main");
    RECT main_bounds = BackendRect(100, 100, 300, 200);
    main.SetBounds(&main_bounds);
    main.SetLayered(true);
    // The canvas colour carries its alpha in the top byte; the screen pixel is compared below
    // without it, as 0x00A000.
    Panel* panel_fill = new Panel(0xFF00A000);
    main.AddChild(panel_fill);
    RECT fill_bounds = BackendRect(0, 0, 300, 200);
    panel_fill->SetBounds(&fill_bounds);
    WindowControl* host = new WindowControl;
    main.AddChild(host);
    RECT host_bounds = BackendRect(20, 20, 100, 50);
    host->SetBounds(&host_bounds);
    host->SetVisible(true);
    ASSERT_TRUE(main.Create(nullptr));
    main.ShowWindow(true, false);
    PumpBackends();
    HWND float_window = main.GetFloatWindow();
    ASSERT_NE(nullptr, float_window);
    EXPECT_TRUE(::IsWindowVisible(float_window));
    // The native child hangs under the float window and not under the layered window that holds
    // its control.
    EXPECT_EQ(float_window, GetParent(host->GetHwnd()));
    // On the screen: the layered window's pixels, and the native child's
    // black background through the float window.
    EXPECT_EQ(0x00A000u, AwaitScreenPixel(100 + 200, 100 + 100, 0x00A000));
    EXPECT_EQ(0x000000u, AwaitScreenPixel(100 + 30, 100 + 30, 0x000000));

    // Moves: by the framework and by the window system.
    RECT moved = BackendRect(200, 150, 300, 200);
    // Nothing is pumped before the check, so the float window must have followed by the time
    // SetBounds returns.
    main.SetBounds(&moved);
    RECT rect;
    GetWindowRect(float_window, &rect);
    EXPECT_TRUE(EqualRect(&moved, &rect));
    // This move bypasses SetBounds and is checked after pumping. SWP_NOSIZE makes the two zero
    // sizes ignored, so only the corner is compared.
    SetWindowPos(main.GetHwnd(), nullptr, 220, 170, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpBackends();
    GetWindowRect(float_window, &rect);
    EXPECT_EQ(220, rect.left);
    EXPECT_EQ(170, rect.top);

    // Stacking: the float stays directly above its owner, below an owned
    // window of a higher layer, also when raised.
    LoggingWindow panel(&log, "panel");
    panel.set_layer(0);
    ASSERT_TRUE(panel.Create(main.GetHwnd()));
    panel.ShowWindow(true, true);
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // HWND_TOP asks for a place above the panel, which the float window must not get.
    SetWindowPos(float_window, HWND_TOP, 0, 0, 0, 0, flags);
    PumpBackends();
    // GW_HWNDNEXT answers the window directly below, so the two checks read the stack from the
    // top: panel, float window, main.
    EXPECT_EQ(float_window, GetWindow(panel.GetHwnd(), GW_HWNDNEXT));
    EXPECT_EQ(main.GetHwnd(), GetWindow(float_window, GW_HWNDNEXT));
    // Another window above them all; raising the owner brings its owned
    // windows along, in their order.
    LoggingWindow other(&log, "other");
    ASSERT_TRUE(other.Create(nullptr));
    other.ShowWindow(true, false);
    SetWindowPos(main.GetHwnd(), HWND_TOP, 0, 0, 0, 0, flags);
    PumpBackends();
    EXPECT_EQ(float_window, GetWindow(panel.GetHwnd(), GW_HWNDNEXT));
    EXPECT_EQ(main.GetHwnd(), GetWindow(float_window, GW_HWNDNEXT));
    // The full order is now panel, float window, main, other: the raise lifted the owner past the
    // other window without letting anything slip in between its own.
    EXPECT_EQ(other.GetHwnd(), GetWindow(main.GetHwnd(), GW_HWNDNEXT));
  });
}

// Pumps this thread's messages until |log| has |count| entries.
void AwaitLog(const std::vector<std::string>& log, size_t count) {
  EXPECT_TRUE(
      test_support::PumpMessagesUntil([&] { return log.size() >= count; }));
}

// The main window is brought to the foreground once, before the cases, so the entries for the
// other two windows show that the cursor's place decides and not the focus.
TEST_P(WindowsOnEachBackend, TheWheelScrollsTheWindowUnderTheCursor) {
  RunOnDisplayBackend(GetParam(), {}, [] {
    std::vector<std::string> log;
    LoggingWindow main(&log, "main");
    RECT main_bounds = BackendRect(100, 100, 300, 200);
    main.SetBounds(&main_bounds);
    WindowControl* host = new WindowControl;
    main.AddChild(host);
    // On the screen the host covers 250 to 350 across and 120 to 220 down, so (300, 170) is its
    // middle, while (150, 150) is on the main window beside it. The other window covers 500 to 700
    // by 100 to 300, around (600, 200).
    RECT host_bounds = BackendRect(150, 20, 100, 100);
    host->SetBounds(&host_bounds);
    host->SetVisible(true);
    ASSERT_TRUE(main.Create(nullptr));
    main.ShowWindow(true, false);
    // An embedded browser's window, hosted in the control.
    LoggingWindow browser(&log, "browser");
    ASSERT_TRUE(browser.Create(nullptr));
    host->AttachHostedWindow(browser.GetHwnd());
    LoggingWindow other(&log, "other");
    RECT other_bounds = BackendRect(500, 100, 200, 200);
    other.SetBounds(&other_bounds);
    ASSERT_TRUE(other.Create(nullptr));
    other.ShowWindow(true, true);
    SetForegroundWindow(main.GetHwnd());
    PumpBackends();

    Person person;
    struct Case {
      const char* name;
      POINT at;
      const char* reaches;
    } const cases[] = {
        {"the focused window's bare area", {150, 150}, "main wheel"},
        {"another window of the program", {600, 200}, "other wheel"},
        {"a hosted foreign window", {300, 170}, "browser wheel"},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.name);
      log.clear();
      person.Wheel(test.at.x, test.at.y);
      AwaitLog(log, 1);
      // Pumps once more after the first entry, so that a turn delivered to a second window as well
      // shows up as an extra entry and fails the comparison.
      PumpBackends();
      EXPECT_EQ((std::vector<std::string>{test.reaches}), log);
    }
    // The browser window is declared after the main one and so destroyed before it; detaching
    // first keeps the host from holding a window that is gone.
    host->AttachHostedWindow(nullptr);
  });
}

TEST_P(WindowsOnEachBackend, AWindowOnTheSecondMonitorStaysInItsWorkArea) {
  // One work area across both: a 40-pixel panel along the top.
  const std::vector<TestMonitor> monitors = {
      {BackendRect(0, 0, 1000, 800), BackendRect(0, 40, 1000, 760)},
      {BackendRect(1000, 0, 800, 600), BackendRect(1000, 40, 800, 560)},
  };
  RunOnDisplayBackend(GetParam(), monitors, [] {
    std::vector<std::string> log;
    LoggingWindow window(&log, "window");
    ASSERT_TRUE(window.Create(nullptr));
    window.ShowWindow(true, true);
    struct Case {
      const char* name;
      RECT rect;
      RECT placed;
    };
    // The second monitor's work area runs from 1000 to 1800 across and from 40 to 600 down. A
    // right edge at 1700 + 200 = 1900 is 100 too far, so left becomes 1600; a bottom at 560 + 100
    // = 660 is 60 too far, so top becomes 500; a top of 10 is lowered to 40.
    const Case cases[] = {
        {"inside stays", BackendRect(1100, 100, 200, 100),
         BackendRect(1100, 100, 200, 100)},
        {"over the right edge", BackendRect(1700, 100, 200, 100),
         BackendRect(1600, 100, 200, 100)},
        {"under the panel", BackendRect(1200, 10, 200, 100),
         BackendRect(1200, 40, 200, 100)},
        {"below the bottom", BackendRect(1200, 560, 200, 100),
         BackendRect(1200, 500, 200, 100)},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.name);
      // The same window goes through the cases, so each placement starts from where the last one
      // left it.
      MoveIntoMonitor(&window, test.rect);
      RECT placed;
      GetWindowRect(window.GetHwnd(), &placed);
      // EqualRect compares the four edges, so a window that was shrunk to fit instead of moved
      // fails too.
      EXPECT_TRUE(EqualRect(&test.placed, &placed))
          << placed.left << "," << placed.top << " " << placed.right << ","
          << placed.bottom;
    }
  });
}

// Runs each test of the suite once per backend. The empty first argument leaves out the
// instantiation prefix, and DisplayBackendName supplies the names of the runs.
INSTANTIATE_TEST_SUITE_P(,
                         WindowsOnEachBackend,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
}  // namespace velk_ui
