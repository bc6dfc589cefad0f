// The desktop lyric's bar in the whole program on a virtual display: its
// close hides the lyric as the play bar's lyric button does, so one click
// on that button brings it back.

#include <string>

#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/program_on_display.h"

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The skin's 1000 x 680 main window: the play bar's lyric button.
const POINT kLyricBarLyricButton = {870, 643};
// The lyric window's size as the skin gives it.
const SIZE kLyricBarLyricSize = {720, 147};
const char kLyricBarWindows[] = "qirvo_wnd_base";

TEST(DesktopLyricBarScreenTest, TheBarsCloseLeavesTheLyricButtonInStep) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  const RECT place = screen.Place(window);
  const POINT button = {place.left + kLyricBarLyricButton.x,
                        place.top + kLyricBarLyricButton.y};

  // A first start shows the lyric.
  XWindowId lyric = 0;
  ASSERT_TRUE(test_support::PollUntil([&] {
    for (XWindowId shown : screen.Windows(kLyricBarWindows)) {
      const RECT at = screen.Place(shown);
      if (at.right - at.left == kLyricBarLyricSize.cx &&
          at.bottom - at.top == kLyricBarLyricSize.cy)
        lyric = shown;
    }
    return lyric != 0;
  })) << screen.NoWindowReport(kLyricBarWindows);

  // The bar's window (made with the lyric's, shown while the pointer rests
  // on the lyric) is told to close, as its close button does.
  XWindowId bar = 0;
  ASSERT_TRUE(test_support::PollUntil([&] {
    for (XWindowId made : screen.MadeWindows(kLyricBarWindows)) {
      if (made != lyric)
        bar = made;
    }
    return bar != 0;
  }));
  screen.Close(bar);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return !screen.Viewable(lyric) && !screen.Viewable(bar);
  })) << "the close button left the lyric or its bar";

  // One click on the play bar's button brings the lyric back.
  ASSERT_TRUE(test_support::PollUntil(
      [&] { return screen.TakesClickAt(window, button.x, button.y); }));
  screen.Click(button.x, button.y);
  EXPECT_TRUE(test_support::PollUntil([&] { return screen.Viewable(lyric); }))
      << "the lyric button stayed on after the bar closed the lyric";
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

}  // namespace
