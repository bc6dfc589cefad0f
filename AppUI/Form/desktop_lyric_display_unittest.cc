// The desktop lyric under a person's hands, on the headless screen and on
// a virtual X display: the mouse resting on its words shows the tool bar and
// leaving for the desktop hides it, a move past the screen's edge leaves it
// on the edge, and once it is locked a click on its words reaches the
// window beneath.

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/desktop_lyric_form.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/Form/lyric_painter.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "core/Config/config_ex.h"
#include "gtest/gtest.h"
#include "support/display_backend.h"
#include "support/pump_messages.h"
#include "support/temp_folder.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using test_support::DisplayBackend;
using test_support::Person;

// Counts the presses that reach it.
class LyricProbeForm : public velk_ui::Form {
 public:
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    if (message == WM_LBUTTONDOWN)
      ++presses;
    return velk_ui::Form::HandleMessage(message, wparam, lparam, result);
  }
  int presses = 0;
};

// A screen point on the lyric's words: a nearly opaque pixel of the painter as
// the window drew it.
bool FindWords(DesktopLyricForm* lyric, POINT* out) {
  velk_ui::DIBCanvas* canvas = lyric->canvas();
  if (!canvas)
    return false;
  const velk_ui::Bitmap& device = canvas->device();
  const RECT painter = lyric->painter()->GetBounds();
  for (int y = painter.top + (painter.bottom - painter.top) / 2;
       y < painter.bottom && y < device.height(); ++y) {
    for (int x = painter.left; x < painter.right && x < device.width(); ++x) {
      if ((device.At(x, y) >> 24) >= 240) {
        RECT window;
        GetWindowRect(lyric->GetHwnd(), &window);
        *out = POINT{window.left + x, window.top + y};
        return true;
      }
    }
  }
  return false;
}

RECT LyricWindowRect(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  return rect;
}

class DesktopLyricOnEachBackend
    : public testing::TestWithParam<DisplayBackend> {};

TEST_P(DesktopLyricOnEachBackend, HoverEdgeAndClickThroughWhenLocked) {
  test_support::RunOnDisplayBackend(GetParam(), {}, [] {
    MessageLoopForUI loop;
    qirvo::SetMainMessageLoop(&loop);
    {
      base::AtExitManager exit_manager;
      test_support::TempFolder folder;
      ConfigEx* config = ConfigEx::GetInstance();
      config->Load(folder.WidePath("qirvo.ini"));
      form_test::FormWorld world;

      LyricProbeForm probe;
      probe.set_element_name("MainFormStandIn");
      ASSERT_TRUE(probe.Create(nullptr));
      const RECT beneath = {200, 200, 1000, 700};
      probe.SetBounds(&beneath);
      probe.ShowWindow(true, false);

      velk_ui::LyricSources sources;
      sources.playing_song = [] { return -1L; };
      DesktopLyricForm* lyric_ptr = nullptr;
      DesktopLyricActions actions;
      actions.show_main_form = [] {};
      actions.set_locked = [&lyric_ptr](bool locked) {
        lyric_ptr->SetLocked(locked);
      };
      DesktopLyricForm lyric(config, sources, actions);
      lyric_ptr = &lyric;
      ASSERT_TRUE(lyric.Create(nullptr));
      lyric.UpdateLayout();
      RECT place = LyricWindowRect(lyric.GetHwnd());
      const RECT over = {250, 400, 250 + place.right - place.left,
                         400 + place.bottom - place.top};
      lyric.SetBounds(&over);
      lyric.ShowWindow(true, true);
      ASSERT_TRUE(test_support::PumpMessagesUntil(
          [&] { return IsWindowVisible(lyric.GetHwnd()); }));
      velk_ui::PumpMessages();

      POINT words;
      ASSERT_TRUE(FindWords(&lyric, &words));
      Person person;
      // Resting on the words: the frame and the bar.
      person.MoveTo(words.x + 1, words.y);
      person.MoveTo(words.x, words.y);
      ASSERT_TRUE(test_support::PumpMessagesUntil([&] {
        HWND bar = lyric.tool_bar()->GetHwnd();
        return lyric.hover_state() == 1 && bar && IsWindowVisible(bar);
      }));

      // Off to the desktop, where no window of the program lies: the hover
      // ends and the bar goes.
      person.MoveTo(100, 100);
      EXPECT_TRUE(test_support::PumpMessagesUntil([&] {
        HWND bar = lyric.tool_bar()->GetHwnd();
        return lyric.hover_state() == 0 && !IsWindowVisible(bar);
      }));

      // Moved far past the left edge (as a drag moves it), it stops on the
      // edge.
      const RECT before = LyricWindowRect(lyric.GetHwnd());
      SetWindowPos(lyric.GetHwnd(), nullptr, before.left - 600, before.top, 0,
                   0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      EXPECT_TRUE(test_support::PumpMessagesUntil([&] {
        return LyricWindowRect(lyric.GetHwnd()).left == 0;
      })) << LyricWindowRect(lyric.GetHwnd()).left;
      EXPECT_EQ(before.top, LyricWindowRect(lyric.GetHwnd()).top);

      // Locked, a click on its words goes to the window beneath.
      lyric.SetBounds(&over);
      lyric.SetLocked(true);
      velk_ui::PumpMessages();
      EXPECT_EQ(0, lyric.hover_state());
      ASSERT_TRUE(FindWords(&lyric, &words));
      person.Click(words.x, words.y);
      EXPECT_TRUE(
          test_support::PumpMessagesUntil([&] { return probe.presses > 0; }));
      EXPECT_EQ(0, lyric.hover_state());
      lyric_ptr = nullptr;
    }
    qirvo::SetMainMessageLoop(nullptr);
  });
}

// Two monitors side by side, the second taller: dragged by its bar, the
// lyric window stops at the top of both and at the bottom of the taller,
// its bar on it all the way.
TEST_P(DesktopLyricOnEachBackend, TheBarDragsItWithinTheMonitorsUnion) {
  const std::vector<test_support::TestMonitor> monitors = {
      {{0, 0, 1280, 800}, {0, 0, 1280, 800}},
      {{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}}};
  test_support::RunOnDisplayBackend(GetParam(), monitors, [] {
    MessageLoopForUI loop;
    qirvo::SetMainMessageLoop(&loop);
    {
      base::AtExitManager exit_manager;
      test_support::TempFolder folder;
      ConfigEx* config = ConfigEx::GetInstance();
      config->Load(folder.WidePath("qirvo.ini"));
      form_test::FormWorld world;
      velk_ui::LyricSources sources;
      sources.playing_song = [] { return -1L; };
      DesktopLyricActions actions;
      actions.show_main_form = [] {};
      DesktopLyricForm lyric(config, sources, actions);
      ASSERT_TRUE(lyric.Create(nullptr));
      lyric.UpdateLayout();
      const RECT place = LyricWindowRect(lyric.GetHwnd());
      const int height = place.bottom - place.top;
      const RECT start = {1400, 500, 1400 + place.right - place.left,
                          500 + height};
      lyric.SetBounds(&start);
      // Moved onto the second monitor, not held on the first.
      EXPECT_EQ(start.left, LyricWindowRect(lyric.GetHwnd()).left);
      lyric.ShowWindow(true, true);
      ASSERT_TRUE(test_support::PumpMessagesUntil(
          [&] { return IsWindowVisible(lyric.GetHwnd()); }));
      velk_ui::PumpMessages();
      POINT words;
      ASSERT_TRUE(FindWords(&lyric, &words));
      Person person;
      person.MoveTo(words.x + 1, words.y);
      person.MoveTo(words.x, words.y);
      HWND bar = nullptr;
      ASSERT_TRUE(test_support::PumpMessagesUntil([&] {
        bar = lyric.tool_bar()->GetHwnd();
        return bar && IsWindowVisible(bar);
      }));
      // The bar's own surface, left of its first button.
      const RECT bar_rect = LyricWindowRect(bar);
      const POINT grab = {bar_rect.left + 3,
                          (bar_rect.top + bar_rect.bottom) / 2};
      // Each step of the hand is seen before the next, as a person's.
      person.MoveTo(grab.x, grab.y);
      velk_ui::PumpMessages();
      person.Button(true);
      velk_ui::PumpMessages();
      person.MoveTo(grab.x, grab.y - 20);
      ASSERT_TRUE(test_support::PumpMessagesUntil(
          [&] { return lyric.tool_bar()->dragging(); }));
      auto stands_at = [&](int top) {
        return test_support::PumpMessagesUntil([&] {
          return LyricWindowRect(lyric.GetHwnd()).top == top &&
                 LyricWindowRect(bar).top == top + 3;
        });
      };
      person.MoveTo(grab.x, 0);
      EXPECT_TRUE(stands_at(0)) << LyricWindowRect(lyric.GetHwnd()).top << " "
                                << LyricWindowRect(bar).top;
      person.MoveTo(grab.x, 1023);
      EXPECT_TRUE(stands_at(1024 - height))
          << LyricWindowRect(lyric.GetHwnd()).top << " "
          << LyricWindowRect(bar).top;
      person.Button(false);
      velk_ui::PumpMessages();
    }
    qirvo::SetMainMessageLoop(nullptr);
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         DesktopLyricOnEachBackend,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
