// The playing list's pop-up over a play bar on the headless screen: what
// ends it (keys, its close, clicks elsewhere, the application's
// deactivation, a quit), which of those messages still reach their window
// afterwards, and the play bar's switcher that opened it.

#include "AppUI/PlayingList/playinglist_form.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/PlayControlPanel/play_control_panel.h"
#include "core/playcontrol/play_manager_test_util.h"
#include "platform/headless.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/windows/popup_test_util.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using velk_ui::PumpMessages;

const int kPopupWidth = 200;
const int kPopupHeight = 120;

class PlayinglistFormTest : public velk_ui::WidgetTest {
 protected:
  PlayinglistFormTest() {
    velk_ui::WidgetSkin skin;
    skin.elements =
        "<B Name=\"Other\" Position=\"10,10,60,40\"/>"
        "<P Name=\"PlayControlPanel\" Position=\"0,240,400,300\">"
        "<C Name=\"PlayinglistSwitcher\" Position=\"340,10,380,40\"/>"
        "</P>";
    LoadSkin(skin);
    PlayControlPanel::Services services;
    services.player = rig_.manager();
    services.songs = rig_.songs();
    services.show_playinglist_popup = [this] {
      ++shown_;
      Place();
      results_.push_back(popup_->RunPopup());
    };
    bar_ = new PlayControlPanel(services);
    bar_->set_element_name("PlayControlPanel");
    other_ = new velk_ui::Button();
    other_->set_element_name("Other");
    other_->SetClickHandler([this](velk_ui::Control*) { ++other_clicks_; });
    ShowWindowWith({other_, bar_});

    auto panel = std::make_unique<velk_ui::Container>();
    popup_ = std::make_unique<PlayinglistForm>(
        std::move(panel), PlayinglistForm::Hooks::ForPlayBar(bar_));
    EXPECT_TRUE(popup_->Create(window_->GetHwnd()));
    // The program's skin sizes it; this test's has no element for it.
    const RECT size = {0, 0, kPopupWidth, kPopupHeight};
    popup_->SetBounds(&size);
  }
  ~PlayinglistFormTest() override {
    popup_.reset();
    window_.reset();
  }

  // As the main form places it: over the play bar's top-right corner.
  void Place() {
    POINT corner = {0, 0};
    bar_->ClientToScreen(&corner);
    const RECT bar = {corner.x, corner.y, corner.x + bar_->GetWidth(),
                      corner.y + bar_->GetHeight()};
    popup_->PlaceOver(bar);
  }
  void Click(velk_ui::Control* control) {
    const POINT at = ScreenPoint(control, 5, 5);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  }
  // Whether |message| waits in the queue (taken out when it does).
  static bool Queued(UINT message) {
    MSG msg;
    return PeekMessageW(&msg, nullptr, message, message, PM_REMOVE) != 0;
  }

  // The pop-up runs behind the UI pump's wake-up on the rig's loop.
  play_test::PlayerRig rig_{100, false, MessageLoop::TYPE_UI};
  PlayControlPanel* bar_ = nullptr;   // Owned by the window.
  velk_ui::Button* other_ = nullptr;  // Owned by the window.
  std::unique_ptr<PlayinglistForm> popup_;
  int shown_ = 0;
  int other_clicks_ = 0;
  std::vector<int> results_;
};

TEST_F(PlayinglistFormTest, SitsOnThePlayBarsTopRightCorner) {
  Place();
  const RECT bounds = popup_->GetBounds();
  const POINT bar = ScreenPoint(bar_, 0, 0);
  EXPECT_EQ(bar.x + bar_->GetWidth(), bounds.right);
  EXPECT_EQ(bar.y, bounds.bottom);
  EXPECT_EQ(kPopupWidth, bounds.right - bounds.left);
  EXPECT_EQ(kPopupHeight, bounds.bottom - bounds.top);
}

TEST_F(PlayinglistFormTest, EndsOnKeysCloseDeactivationAndClicksElsewhere) {
  HWND popup = popup_->GetHwnd();
  HWND main = window_->GetHwnd();
  struct Case {
    const char* name;
    std::function<void()> input;
    int result;
    // A message that must (or must not) wait in the queue afterwards.
    UINT after;
    bool after_queued;
    int other_clicks;
  };
  const Case cases[] = {
      {"escape", [] { PlatformHeadlessKey(VK_ESCAPE, TRUE); }, 0, 0, false, 0},
      {"alt", [] { PlatformHeadlessKey(VK_MENU, TRUE); }, 0, 0, false, 0},
      {"its close", [popup] { PostMessageW(popup, WM_CLOSE, 6, 0); }, 6, 0,
       false, 0},
      {"application deactivated",
       [main] { PostMessageW(main, UIM_APPDEACTIVATED, 0, 0); }, 0,
       UIM_APPDEACTIVATED, false, 0},
      {"another loop's end",
       [main] { PostMessageW(main, UIM_ENDPOPUPLOOP, 0, 0); }, 0,
       UIM_ENDPOPUPLOOP, true, 0},
      // The main window's title bar: the press is lost.
      {"title bar",
       [main] { PostMessageW(main, WM_NCLBUTTONDOWN, HTCAPTION, 0); }, 0,
       WM_NCLBUTTONDOWN, false, 0},
      // The click closes the pop-up and still takes effect.
      {"click elsewhere", [this] { Click(other_); }, 0, 0, false, 1},
      // Clicks on the pop-up itself are its own.
      {"click inside, then escape",
       [this] {
         PlatformAdvanceClock(1000);
         Place();
         const RECT bounds = popup_->GetBounds();
         PlatformHeadlessClick(bounds.left + 20, bounds.top + 20, VK_LBUTTON);
         PlatformHeadlessKey(VK_ESCAPE, TRUE);
       },
       0, 0, false, 0},
  };
  // Each input is seen by the loop itself, and taken by the UI pump behind
  // its wake-up message, as in the program.
  for (bool behind_wake_up : {false, true}) {
    for (const Case& test : cases) {
      SCOPED_TRACE(std::string(test.name) +
                   (behind_wake_up ? ", behind the pump's wake-up" : ""));
      PumpMessages();
      other_clicks_ = 0;
      Place();
      // The queue is looked at before any other loop takes from it.
      auto run = [&] {
        const int result = popup_->RunPopup();
        if (test.after) {
          EXPECT_EQ(test.after_queued, Queued(test.after));
        }
        return result;
      };
      if (behind_wake_up) {
        EXPECT_EQ(test.result,
                  velk_ui::RunBehindPumpWakeUp(popup, test.input, run));
      } else {
        test.input();
        EXPECT_EQ(test.result, run());
      }
      EXPECT_FALSE(::IsWindowVisible(popup));
      EXPECT_FALSE(popup_->popup_running());
      EXPECT_EQ(velk_ui::CheckBoxButton::kClear,
                bar_->playing_list_switch()->check_state());
      PumpMessages();
      EXPECT_EQ(test.other_clicks, other_clicks_);
      PlatformHeadlessKey(VK_ESCAPE, FALSE);
      PlatformHeadlessKey(VK_MENU, FALSE);
      PlatformAdvanceClock(1000);
    }
  }
}

TEST_F(PlayinglistFormTest, AQuitEndsItAndReachesTheOuterLoop) {
  PostQuitMessage(8);
  EXPECT_EQ(0, popup_->RunPopup());
  EXPECT_FALSE(popup_->popup_running());
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(8, static_cast<int>(msg.wParam));
}

TEST_F(PlayinglistFormTest, ASecondRunWhileOneRunsChangesNothing) {
  velk_ui::NestedLoopStepper stepper;
  int nested = -1;
  bool still_shown = false;
  stepper.When([this] { return popup_->popup_running(); },
               [&] {
                 nested = popup_->RunPopup();
                 still_shown = ::IsWindowVisible(popup_->GetHwnd()) != 0 &&
                               popup_->popup_running();
                 PostMessageW(popup_->GetHwnd(), WM_CLOSE, 3, 0);
               });
  EXPECT_EQ(3, popup_->RunPopup());
  EXPECT_EQ(0, nested);
  EXPECT_TRUE(still_shown);
}

// The switcher opens the pop-up pressed; a click on it while the pop-up is
// open closes the pop-up and does not open it again; the next click does.
TEST_F(PlayinglistFormTest, TheSwitcherOpensAndClosesIt) {
  velk_ui::CheckBoxButton* switcher = bar_->playing_list_switch();
  velk_ui::NestedLoopStepper stepper;
  int state_while_open = -1;
  stepper.When([this] { return popup_->popup_running(); },
               [&] {
                 state_while_open = switcher->check_state();
                 PlatformAdvanceClock(1000);
                 Click(switcher);
               });
  Click(switcher);
  PumpMessages();
  EXPECT_TRUE(stepper.done());
  EXPECT_EQ(1, shown_);
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull, state_while_open);
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear, switcher->check_state());
  EXPECT_FALSE(::IsWindowVisible(popup_->GetHwnd()));

  velk_ui::NestedLoopStepper again;
  again.When([this] { return popup_->popup_running(); },
             [this] { PostMessageW(popup_->GetHwnd(), WM_CLOSE, 0, 0); });
  PlatformAdvanceClock(1000);
  Click(switcher);
  PumpMessages();
  EXPECT_EQ(2, shown_);
}

}  // namespace
