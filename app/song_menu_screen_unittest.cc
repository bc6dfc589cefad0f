// A song row's menu under a person's hands in the whole program on a
// virtual display: a right click on a local song opens the row's menu, and
// its last item, the song information, opens the song information dialog
// over the main window.

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/screenshot.h"

namespace {

std::string SongMenuDatabase() {
  const std::wstring folder = GetAppDataFolder();
  return std::string(folder.begin(), folder.end()) + "qirvo.db";
}

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The skin's 1000 x 680 main window: the local music node, a point on the
// song table's first row and the row's title.
const POINT kSongMenuLocalMusicNode = {110, 218};
const POINT kSongMenuFirstRow = {460, 198};
const RECT kSongMenuTitle = {300, 186, 600, 208};
const char kSongMenuWindows[] = "qirvo_wnd_base";
const char kSongMenuMenu[] = "qirvo_wnd_menu";

class SongMenuScreenTest : public testing::Test {
 protected:
  // The program started once (its database made), a local song put in its
  // local music, and started again over it.
  bool StartWithALocalSong(std::string* why) {
    if (!screen_.StartDisplay(why))
      return false;
    const std::string tone = std::string(getenv("HOME")) + "/menu_tone.wav";
    EXPECT_TRUE(test_support::WriteTone(tone, 3));
    screen_.Start({});
    const XWindowId first = screen_.AwaitMainWindow();
    EXPECT_NE(0u, first);
    screen_.Close(first);
    EXPECT_EQ(0, screen_.AwaitExit());
    EXPECT_TRUE(test_support::DatabaseExecute(
        SongMenuDatabase(),
        "INSERT INTO SongItem(SongId, MusicId, Title, Singer, FileName, "
        "EndTime, FileSize) VALUES(7101, 0, 'Menu tone', 'Menu singer', '" +
            tone +
            "', 3000, 529244);"
            "INSERT INTO PlaylistItem(ListId, SongId, SortId, SourceListId, "
            "SourceType, AddTime) VALUES(1, 7101, 0, 0, 0, 1)"));
    screen_.Start({});
    window_ = screen_.AwaitMainWindow();
    place_ = screen_.Place(window_);
    return window_ != 0;
  }

  POINT At(POINT point) const {
    return POINT{place_.left + point.x, place_.top + point.y};
  }

  void Keep(const RECT& area, const std::string& name) {
    test_support::KeepScreenshot(area, screen_.Pixels(area), name);
  }

  ProgramOnDisplay screen_;
  XWindowId window_ = 0;
  RECT place_ = {};
};

TEST_F(SongMenuScreenTest, TheRowMenusLastItemOpensTheSongInformation) {
  std::string why;
  if (!StartWithALocalSong(&why))
    GTEST_SKIP() << why;
  ASSERT_TRUE(screen_.AwaitNavigationRow(window_, kSongMenuLocalMusicNode))
      << "the navigation never showed the local music";
  const POINT node = At(kSongMenuLocalMusicNode);
  screen_.Click(node.x, node.y);
  const RECT title = {
      place_.left + kSongMenuTitle.left, place_.top + kSongMenuTitle.top,
      place_.left + kSongMenuTitle.right, place_.top + kSongMenuTitle.bottom};
  ASSERT_TRUE(test_support::PollUntil([&] {
    const std::vector<uint32_t> pixels = screen_.Pixels(title);
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 2;
  })) << "the local music never showed its song";

  const std::vector<XWindowId> before = screen_.Windows(kSongMenuWindows);
  const std::vector<uint32_t> main = screen_.Pixels(place_);
  const POINT row = At(kSongMenuFirstRow);
  screen_.RightClick(row.x, row.y);
  const XWindowId menu = screen_.AwaitWindow(kSongMenuMenu);
  ASSERT_NE(0u, menu) << "the row's menu never showed";
  const RECT items = screen_.Place(menu);
  // The menu's pixels once drawn (its last row is no background). Mapped
  // before its picture, it shows the list under it and takes no click.
  ASSERT_TRUE(test_support::PollUntil([&] {
    if (!screen_.HasPicture(menu))
      return false;
    const std::vector<uint32_t> pixels = screen_.Pixels(
        RECT{items.left, items.bottom - 30, items.right, items.bottom});
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 2;
  })) << "the row's menu never drew";
  Keep(items, "song_menu_open.png");
  // The last of its items: the song information.
  screen_.Click((items.left + items.right) / 2, items.bottom - 18);
  XWindowId dialog = 0;
  const bool opened = test_support::PollUntil([&] {
    for (XWindowId window : screen_.Windows(kSongMenuWindows)) {
      if (std::find(before.begin(), before.end(), window) == before.end())
        dialog = window;
    }
    return dialog != 0;
  });
  ASSERT_TRUE(opened) << "the song information never opened";
  // It draws itself over the main window.
  const RECT shown = screen_.Place(dialog);
  const RECT inside = {std::max(shown.left, place_.left),
                       std::max(shown.top, place_.top),
                       std::min(shown.right, place_.right),
                       std::min(shown.bottom, place_.bottom)};
  std::vector<uint32_t> beneath;
  for (LONG y = inside.top; y < inside.bottom; ++y) {
    for (LONG x = inside.left; x < inside.right; ++x) {
      beneath.push_back(main[(y - place_.top) * (place_.right - place_.left) +
                             (x - place_.left)]);
    }
  }
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen_.Pixels(inside) != beneath;
  })) << "the song information never drew";
  Keep(shown, "song_menu_song_information.png");
  EXPECT_FALSE(screen_.Viewable(menu)) << "the menu stayed open";
  screen_.Close(dialog);
  EXPECT_TRUE(
      test_support::PollUntil([&] { return !screen_.Viewable(dialog); }));
  screen_.Close(window_);
  EXPECT_EQ(0, screen_.AwaitExit());
  EXPECT_EQ("ok", test_support::DatabaseIntegrity(SongMenuDatabase()));
}

}  // namespace
