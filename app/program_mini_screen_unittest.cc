// The mini mode as a person uses it: `Qirvo` on a virtual X display with a
// window manager plays a song; the top bar's mini-mode button hides the
// main window and shows the mini player in the work area's top-right
// corner; the pointer over it brings its controls; dragged by its song line
// it goes where it is let go, and is found there again after the way back
// to the main window, and after the program ended and started again. Its
// playing list folds back a while after the pointer left. The mini player
// seen is kept as pictures (QIRVO_SCREENSHOT_DIR).

#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/screenshot.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The skin's places, in the main window and in the mini player.
const POINT kMiniModeButton = {899, 28};
const POINT kNormalModeButton = {272, 20};
// The mini player's song line: a surface that drags the window.
const POINT kMiniDragHandle = {150, 20};
// A point of the play button's ring, shown in the accent colour with the
// controls; the lyric's place while they are hidden.
const POINT kMiniPlayRing = {95, 52};
const uint32_t kMiniAccent = 0x1DB9A0;
// The mini player's own surface colour, at its top-left.
const POINT kMiniSurfacePoint = {5, 5};
const uint32_t kMiniSurface = 0x242833;
const int kMiniWidth = 320;
// The window's height with the playing list folded and unfolded.
const int kMiniFoldedHeight = 72;
const int kMiniUnfoldedHeight = 72 + 240;
// The show-list box, beside the play controls.
const POINT kMiniShowList = {300, 52};
// The list folds back this long after the pointer left; a timer may fall
// due this much early on the clock the test reads.
const int64_t kFoldBackMs = 3000;
const int64_t kTimerLeewayMs = 50;
// The first place keeps this far from the work area's top-right corner.
const int kMiniCornerMargin = 50;

// The mini player: the program's one viewable tool window of its width.
XWindowId MiniPlayerOf(ProgramOnDisplay* screen) {
  for (XWindowId window : screen->Windows("qirvo_wnd_base")) {
    const RECT place = screen->Place(window);
    if (place.right - place.left == kMiniWidth)
      return window;
  }
  return 0;
}

// Clicks the main window's mini-mode button; the mini player once shown
// with the main window gone, 0 otherwise.
XWindowId SwitchToMini(ProgramOnDisplay* screen, XWindowId main) {
  const RECT place = screen->Place(main);
  screen->Click(place.left + kMiniModeButton.x, place.top + kMiniModeButton.y);
  XWindowId mini = 0;
  const bool switched = test_support::PollUntil([&] {
    mini = MiniPlayerOf(screen);
    return mini && !screen->Viewable(main);
  });
  return switched ? mini : 0;
}

// The mini player's normal-mode button (shown with the controls, under
// the pointer that clicks it); true once the main window is back and the
// mini player gone.
bool SwitchToNormal(ProgramOnDisplay* screen, XWindowId mini, XWindowId main) {
  const RECT place = screen->Place(mini);
  screen->MoveTo(place.left + kMiniDragHandle.x, place.top + kMiniDragHandle.y);
  screen->Click(place.left + kNormalModeButton.x,
                place.top + kNormalModeButton.y);
  return test_support::PollUntil(
      [&] { return screen->Viewable(main) && !screen->Viewable(mini); });
}

int Height(const RECT& place) {
  return place.bottom - place.top;
}

bool MiniControlsShown(ProgramOnDisplay* screen, const RECT& place) {
  return screen->PixelAt(place.left + kMiniPlayRing.x,
                         place.top + kMiniPlayRing.y) == kMiniAccent;
}

void KeepMini(ProgramOnDisplay* screen, XWindowId mini, const char* name) {
  RECT area;
  const std::vector<uint32_t> pixels =
      screen->Look(mini, kMiniSurface, &area, &kMiniSurfacePoint);
  test_support::KeepScreenshot(area, pixels, name);
}

TEST(ProgramMiniScreenTest, TheMiniModeReplacesTheMainWindowAndKeepsItsPlace) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string capture = folder + "/capture.wav";
  // Long enough to play through the whole test: the mini player hides its
  // controls only while a song plays.
  ASSERT_TRUE(test_support::WriteTone(tone, 600));
  screen.Start({"--open", tone}, "wav:" + capture);
  XWindowId main = screen.AwaitMainWindow();
  ASSERT_NE(0u, main);
  ASSERT_TRUE(test_support::PollUntil(
      [&] { return test_support::HeardSound(capture); }));

  XWindowId mini = SwitchToMini(&screen, main);
  ASSERT_NE(0u, mini) << "the mini-mode button did not switch";
  const RECT first = screen.Place(mini);
  EXPECT_EQ(kMiniCornerMargin, first.top);
  const RECT root = screen.Place(DefaultRootWindow(screen.display()));
  EXPECT_EQ(root.right - kMiniCornerMargin, first.right);
  KeepMini(&screen, mini, "program_mini_player.png");

  // The controls come with the pointer and go with it.
  screen.MoveTo(first.left - 40, first.top + 20);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return !MiniControlsShown(&screen, first);
  })) << "the controls stayed with the pointer away";
  screen.MoveTo(first.left + kMiniDragHandle.x, first.top + kMiniDragHandle.y);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return MiniControlsShown(&screen, first);
  })) << "no controls under the pointer";
  KeepMini(&screen, mini, "program_mini_hovered.png");

  // A person moves it; back to the main window and to the mini player
  // again, it stands where it was left.
  const POINT from = {first.left + kMiniDragHandle.x,
                      first.top + kMiniDragHandle.y};
  screen.Drag(from.x, from.y, from.x - 400, from.y + 300);
  RECT moved = {};
  ASSERT_TRUE(test_support::PollUntil([&] {
    moved = screen.Place(mini);
    return moved.left == first.left - 400 && moved.top == first.top + 300;
  })) << "dragged to "
      << moved.left << "," << moved.top;
  ASSERT_TRUE(SwitchToNormal(&screen, mini, main));
  mini = SwitchToMini(&screen, main);
  ASSERT_NE(0u, mini);
  EXPECT_EQ(moved.left, screen.Place(mini).left);
  EXPECT_EQ(moved.top, screen.Place(mini).top);

  // The program ends from the main window; started again, its mini player
  // comes up at the same place.
  ASSERT_TRUE(SwitchToNormal(&screen, mini, main));
  screen.Close(main);
  ASSERT_EQ(0, screen.AwaitExit());
  screen.Start({});
  main = screen.AwaitMainWindow();
  ASSERT_NE(0u, main);
  mini = SwitchToMini(&screen, main);
  ASSERT_NE(0u, mini);
  EXPECT_EQ(moved.left, screen.Place(mini).left);
  EXPECT_EQ(moved.top, screen.Place(mini).top);
  KeepMini(&screen, mini, "program_mini_restarted.png");
  ASSERT_TRUE(SwitchToNormal(&screen, mini, main))
      << "the first click after a restart did not take the way back";
  screen.Close(main);
  EXPECT_EQ(0, screen.AwaitExit());
}

// Unfolded, the mini player's playing list stays while the pointer is over
// the window; once the pointer left, it folds back after three seconds and
// not before, and the lyric takes the controls' place again. The clock is
// the test's own, the fold is watched as it happens.
TEST(ProgramMiniScreenTest,
     ThePlayingListFoldsBackThreeSecondsAfterThePointerLeft) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string capture = folder + "/capture.wav";
  ASSERT_TRUE(test_support::WriteTone(tone, 600));
  screen.Start({"--open", tone}, "wav:" + capture);
  const XWindowId main = screen.AwaitMainWindow();
  ASSERT_NE(0u, main);
  ASSERT_TRUE(test_support::PollUntil(
      [&] { return test_support::HeardSound(capture); }));
  const XWindowId mini = SwitchToMini(&screen, main);
  ASSERT_NE(0u, mini) << "the mini-mode button did not switch";

  // The pointer over the window holds the fold back; the list is unfolded
  // (on the first mini mode by itself, else by its box).
  const RECT place = screen.Place(mini);
  screen.MoveTo(place.left + kMiniDragHandle.x, place.top + kMiniDragHandle.y);
  ASSERT_TRUE(test_support::PollUntil(
      [&] { return MiniControlsShown(&screen, screen.Place(mini)); }));
  if (Height(screen.Place(mini)) != kMiniUnfoldedHeight) {
    screen.Click(place.left + kMiniShowList.x, place.top + kMiniShowList.y);
  }
  ASSERT_TRUE(test_support::PollUntil([&] {
    return Height(screen.Place(mini)) == kMiniUnfoldedHeight;
  })) << "the list did not unfold";
  KeepMini(&screen, mini, "program_mini_list_unfolded.png");

  const auto left = std::chrono::steady_clock::now();
  screen.MoveTo(place.left - 40, place.top + 20);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return Height(screen.Place(mini)) == kMiniFoldedHeight;
  })) << "the list never folded back";
  const auto folded_after =
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - left);
  // The timer starts when the leave is handled, after the move was sent.
  EXPECT_GE(folded_after.count(), kFoldBackMs - kTimerLeewayMs);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return !MiniControlsShown(&screen, screen.Place(mini));
  })) << "the controls stayed after the fold";

  ASSERT_TRUE(SwitchToNormal(&screen, mini, main));
  screen.Close(main);
  EXPECT_EQ(0, screen.AwaitExit());
}

}  // namespace
