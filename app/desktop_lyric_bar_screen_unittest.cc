// The desktop lyric's bar under a person's hands in the whole program on a
// virtual display: its close button hides the lyric as the play bar's lyric
// button does, so one click on that button brings it back.

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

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
// The bar's close button, its last, from the bar's top-right corner.
const POINT kLyricBarCloseFromTopRight = {-22, 22};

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

  // The bar comes while the pointer rests on what the lyric draws (the
  // rest of its window is see-through and takes no pointer).
  int count = 0, order = 0;
  XRectangle* drawn = XShapeGetRectangles(screen.display(), lyric,
                                          ShapeBounding, &count, &order);
  ASSERT_LT(0, count) << "the lyric draws nothing";
  XRectangle widest = drawn[0];
  for (int i = 1; i < count; ++i) {
    if (drawn[i].width * drawn[i].height > widest.width * widest.height)
      widest = drawn[i];
  }
  XFree(drawn);
  const RECT lyric_place = screen.Place(lyric);
  screen.MoveTo(lyric_place.left - 20, lyric_place.top - 20);
  screen.MoveTo(lyric_place.left + widest.x + widest.width / 2,
                lyric_place.top + widest.y + widest.height / 2);
  XWindowId bar = 0;
  ASSERT_TRUE(test_support::PollUntil([&] {
    for (XWindowId shown : screen.Windows(kLyricBarWindows)) {
      if (shown != lyric && shown != window)
        bar = shown;
    }
    return bar != 0;
  })) << "no bar over the lyric";
  const RECT bar_place = screen.Place(bar);
  screen.Click(bar_place.right + kLyricBarCloseFromTopRight.x,
               bar_place.top + kLyricBarCloseFromTopRight.y);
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
