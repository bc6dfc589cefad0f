// The playing list's pop-up as a person uses it in the whole program, on a
// virtual X display with a window manager: the play bar's list button opens
// it over the bar; a double click on a row plays that song, and the pop-up
// then goes as a pop-up does: with Escape, with a click outside it, and
// with the main window when the mini player takes its place. What the
// screen showed is kept as pictures (QIRVO_SCREENSHOT_DIR).

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/program_world.h"
#include "support/screenshot.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/keysym.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// Where things stand in the main window (the skin's 1000 x 680 layout).
const POINT kPlayingListButton = {938, 643};
const POINT kPlayingListMiniButton = {899, 28};
// The pop-up's first row and the rows' height, in the main window.
const POINT kPlayingListFirstRow = {500, 281};
const int kPlayingListRowHeight = 34;
// A point of the main window outside the pop-up: the navigation.
const POINT kPlayingListOutside = {110, 400};
const char kPlayingListInstance[] = "qirvo_wnd_base";
// The line under the list's last row (the third), in the pop-up: drawn once
// the rows are. A pop-up just opened on a loaded machine shows no rows yet,
// and a double click there hits none.
const POINT kPlayingListLastRowLine = {200, 189};
const uint32_t kPlayingListLineColor = 0x2C313C;

// The statistics' count of songs opened.
const int kPlayingListSongOpened = 0xCD;

class PlayingListProgram {
 public:
  // The program started with three songs, the first playing.
  bool Start(std::string* why) {
    if (!world_.Start("", why))
      return false;
    const std::string folder = getenv("HOME");
    std::vector<std::string> args = {"--open"};
    for (const char* name : {"first", "second", "third"}) {
      const std::string path = folder + "/" + name + ".wav";
      if (!test_support::WriteTone(path, 600))
        return false;
      args.push_back(path);
    }
    screen().Start(args, "wav:" + folder + "/capture.wav");
    main_ = screen().AwaitMainWindow();
    place_ = screen().Place(main_);
    // The first song opens as part of the start, so its wait is bounded as
    // a whole program's start is.
    return main_ != 0 &&
           test_support::PollUntil(
               [&] { return world_.StatTotal(kPlayingListSongOpened) >= 1; },
               test_support::kProgramNoHangMs);
  }

  ProgramOnDisplay& screen() { return world_.screen(); }
  XWindowId main() const { return main_; }
  POINT At(POINT in_main) const {
    return POINT{place_.left + in_main.x, place_.top + in_main.y};
  }
  void Click(POINT in_main) {
    const POINT at = At(in_main);
    screen().Click(at.x, at.y);
  }
  // The list button's pop-up: a window of the program that was not there
  // before the click; 0 when none came.
  XWindowId Open() {
    const std::vector<XWindowId> before =
        screen().Windows(kPlayingListInstance);
    Click(kPlayingListButton);
    XWindowId popup = 0;
    test_support::PollUntil([&] {
      for (XWindowId window : screen().Windows(kPlayingListInstance)) {
        if (std::find(before.begin(), before.end(), window) == before.end())
          popup = window;
      }
      return popup != 0;
    });
    return popup;
  }
  // Whether |popup| shows its rows (kNoHangMs at most); their pixels and
  // place in |pixels| and |area| when given.
  bool ShowsRows(XWindowId popup,
                 std::vector<uint32_t>* pixels = nullptr,
                 RECT* area = nullptr) {
    RECT place = {};
    const std::vector<uint32_t> seen = screen().Look(
        popup, kPlayingListLineColor, &place, &kPlayingListLastRowLine);
    const int width = place.right - place.left;
    const size_t at = static_cast<size_t>(kPlayingListLastRowLine.y) * width +
                      kPlayingListLastRowLine.x;
    if (pixels)
      *pixels = seen;
    if (area)
      *area = place;
    const bool shown = at < seen.size() && seen[at] == kPlayingListLineColor;
    if (!shown) {
      missing_rows_picture_ = test_support::KeepScreenshot(
          place, seen, "program_playing_list_no_rows.png");
    }
    return shown;
  }
  // What the pop-up showed when its rows were last missed.
  const std::string& missing_rows_picture() const {
    return missing_rows_picture_;
  }
  // A double click on the pop-up's row; true once another song opened.
  bool PlayRow(int row) {
    const int64_t opened = world_.StatTotal(kPlayingListSongOpened);
    const POINT at =
        At(POINT{kPlayingListFirstRow.x,
                 kPlayingListFirstRow.y + row * kPlayingListRowHeight});
    screen().DoubleClick(at.x, at.y);
    return world_.AwaitStat(kPlayingListSongOpened, opened + 1);
  }
  bool Gone(XWindowId popup) {
    return test_support::PollUntil([&] { return !screen().Viewable(popup); });
  }

 private:
  test_support::ProgramWorld world_;
  XWindowId main_ = 0;
  RECT place_ = {};
  std::string missing_rows_picture_;
};

// The rows are waited for before the double click: a pop-up just opened on
// a loaded machine shows none yet, and a click there hits no row.
TEST(ProgramPlayingListScreenTest, APlayedRowLeavesThePopupToGoAsAPopupGoes) {
  PlayingListProgram program;
  std::string why;
  if (!program.Start(&why)) {
    ASSERT_FALSE(why.empty()) << "the program did not start and play";
    GTEST_SKIP() << why;
  }
  ProgramOnDisplay& screen = program.screen();

  // A double click on the second row plays it; Escape then ends the pop-up.
  XWindowId popup = program.Open();
  ASSERT_NE(0u, popup) << "the list button opened nothing";
  RECT area;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(program.ShowsRows(popup, &pixels, &area))
      << "no rows shown: " << program.missing_rows_picture();
  test_support::KeepScreenshot(area, pixels, "program_playing_list.png");
  EXPECT_TRUE(program.PlayRow(1)) << "the double click played nothing";
  screen.Chord({XK_Escape});
  EXPECT_TRUE(program.Gone(popup)) << "Escape left the pop-up after a play";

  // Again, and a click on the main window outside it ends it.
  popup = program.Open();
  ASSERT_NE(0u, popup);
  ASSERT_TRUE(program.ShowsRows(popup))
      << "no rows shown: " << program.missing_rows_picture();
  EXPECT_TRUE(program.PlayRow(2)) << "the double click played nothing";
  program.Click(kPlayingListOutside);
  EXPECT_TRUE(program.Gone(popup)) << "a click outside left the pop-up";

  // Open while the mini player takes the main window's place: it goes with
  // the main window and never stands over the mini player.
  popup = program.Open();
  ASSERT_NE(0u, popup);
  program.Click(kPlayingListMiniButton);
  EXPECT_TRUE(program.Gone(popup)) << "the pop-up stayed for the mini player";
  EXPECT_TRUE(test_support::PollUntil(
      [&] { return !screen.Viewable(program.main()); }));
}

}  // namespace
