// Local songs under a person's hands in the whole program on a virtual
// display: a double click on a local song's row is heard in the capture,
// and a row dragged onto a list of the main window's navigation lands in
// that list and is still there after a restart. The songs are put in the
// program's database between a first start (which makes it) and the start
// under test, as an earlier import would have left them.

#include <stdio.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/screenshot.h"

namespace {

using test_support::HeardSound;
using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// Where things stand in the main window (the skin's 1000 x 680 layout).
const POINT kSongRowsLocalMusicNode = {110, 218};
// Where a song table's first row stands in local music (under the view
// buttons) and in a listener's list: a point on it, a blank stretch, the
// singer and the title's stretch, from its middle.
const int kSongRowsLocalFirstRowY = 198;
const int kSongRowsListFirstRowY = 160;
const int kSongRowsRowX = 460;
// The hover tools stand at the title's end.
const int kSongRowsBlankX = 830;
const int kSongRowsSingerX = 680;
const RECT kSongRowsTitle = {300, -12, 600, 10};
// The first list a listener made, under the built-in lists.
const POINT kSongRowsMadeListNode = {110, 326};

const long kSongRowsSongId = 7001;
const long kSongRowsListId = 41;

std::string SongRowsDatabase() {
  const std::wstring folder = GetAppDataFolder();
  return std::string(folder.begin(), folder.end()) + "qirvo.db";
}

// A local song (the tone at |path|) in the local music list and an empty
// list of the listener's own, as a session before left them.
bool PutLocalSongAndList(const std::string& path) {
  return test_support::DatabaseExecute(
      SongRowsDatabase(),
      "INSERT OR REPLACE INTO SongItem(SongId, MusicId, Title, Singer, "
      "FileName, "
      "EndTime, FileSize) VALUES(" +
          std::to_string(kSongRowsSongId) +
          ", 0, 'Evening tone', 'Test singer', '" + path +
          "', 3000, 529244);"
          "DELETE FROM PlaylistItem WHERE SongId = " +
          std::to_string(kSongRowsSongId) +
          ";"
          "INSERT INTO PlaylistItem(ListId, SongId, SortId, SourceListId, "
          "SourceType, AddTime) VALUES(1, " +
          std::to_string(kSongRowsSongId) +
          ", 0, 0, 0, 1);"
          "INSERT OR REPLACE INTO Playlist(ListId, SongListId, ListName, "
          "ListType) "
          "VALUES(" +
          std::to_string(kSongRowsListId) + ", 0, 'Road songs', 0)");
}

int64_t SongsInMadeList() {
  return test_support::DatabaseNumber(
      SongRowsDatabase(),
      "SELECT COUNT(*) FROM PlaylistItem WHERE ListId = " +
          std::to_string(kSongRowsListId) +
          " AND SongId = " + std::to_string(kSongRowsSongId));
}

class SongRowsScreenTest : public testing::Test {
 protected:
  // The program started once and closed (its database made), the song and
  // the list put in, and the program started again with its sound captured.
  bool StartWithALocalSong() {
    std::string why;
    if (!screen_.StartDisplay(&why)) {
      skip_ = why;
      return false;
    }
    // Tests of one process share a home: each begins with no database and
    // files of its own (the settings may still name the song another test
    // played, which the program then keeps).
    const std::string folder = getenv("HOME");
    const std::string name =
        testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string tone = folder + "/" + name + ".wav";
    capture_ = folder + "/" + name + "_capture.wav";
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::remove((SongRowsDatabase() + suffix).c_str());
    EXPECT_TRUE(test_support::WriteTone(tone, 3));
    screen_.Start({});
    XWindowId first = screen_.AwaitMainWindow();
    EXPECT_NE(0u, first);
    screen_.Close(first);
    EXPECT_EQ(0, screen_.AwaitExit());
    EXPECT_TRUE(PutLocalSongAndList(tone));
    return Restart();
  }

  bool Restart() {
    std::remove(capture_.c_str());
    screen_.Start({}, "wav:" + capture_);
    window_ = screen_.AwaitMainWindow();
    place_ = screen_.Place(window_);
    return window_ != 0;
  }

  POINT At(POINT point) const {
    return POINT{place_.left + point.x, place_.top + point.y};
  }

  // Clicks |node| of the navigation and waits for the song table's first
  // row (its middle at |row_y|) to show a title.
  bool ShowList(POINT node, int row_y) {
    if (!screen_.AwaitNavigationRow(window_, node)) {
      Keep("song_rows_navigation_row_not_shown.png");
      return false;
    }
    const POINT at = At(node);
    screen_.Click(at.x, at.y);
    const RECT title = {place_.left + kSongRowsTitle.left,
                        place_.top + row_y + kSongRowsTitle.top,
                        place_.left + kSongRowsTitle.right,
                        place_.top + row_y + kSongRowsTitle.bottom};
    const bool shown = test_support::PollUntil([&] {
      const std::vector<uint32_t> pixels = screen_.Pixels(title);
      return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 2;
    });
    if (!shown)
      Keep("song_rows_list_not_shown.png");
    return shown;
  }

  void Keep(const std::string& name) {
    const RECT area = screen_.Place(window_);
    test_support::KeepScreenshot(area, screen_.Pixels(area), name);
  }

  void Quit() {
    screen_.Close(window_);
    EXPECT_EQ(0, screen_.AwaitExit());
    EXPECT_EQ("ok", test_support::DatabaseIntegrity(SongRowsDatabase()));
  }

  ProgramOnDisplay screen_;
  std::string skip_;
  std::string capture_;
  XWindowId window_ = 0;
  RECT place_ = {};
};

TEST_F(SongRowsScreenTest, ADoubleClickedLocalSongIsHeard) {
  if (!StartWithALocalSong() && !skip_.empty())
    GTEST_SKIP() << skip_;
  ASSERT_NE(0u, window_);
  ASSERT_TRUE(ShowList(kSongRowsLocalMusicNode, kSongRowsLocalFirstRowY))
      << "the local music list never showed its song";
  Keep("song_rows_local_music.png");
  EXPECT_FALSE(HeardSound(capture_)) << "sound before any play";
  const POINT row = At({kSongRowsRowX, kSongRowsLocalFirstRowY});
  screen_.DoubleClick(row.x, row.y);
  EXPECT_TRUE(test_support::PollUntil([&] { return HeardSound(capture_); }))
      << "the double-clicked song was not heard";
  Quit();
}

// The test reads the program's database while it runs (another
// connection, as a tool would): the program's writes wait for such a read.
TEST_F(SongRowsScreenTest, ARowDraggedOntoAListStaysThereAfterARestart) {
  if (!StartWithALocalSong() && !skip_.empty())
    GTEST_SKIP() << skip_;
  ASSERT_NE(0u, window_);
  ASSERT_TRUE(ShowList(kSongRowsLocalMusicNode, kSongRowsLocalFirstRowY));
  ASSERT_EQ(0, SongsInMadeList());
  // A row is dragged once it is selected; the drag starts on the singer,
  // away from the click, so the two presses are no double click.
  const POINT row = At({kSongRowsRowX, kSongRowsLocalFirstRowY});
  const POINT blank = At({kSongRowsBlankX, kSongRowsLocalFirstRowY});
  const uint32_t unselected = screen_.PixelAt(blank.x, blank.y);
  screen_.Click(row.x, row.y);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return screen_.PixelAt(blank.x, blank.y) != unselected;
  })) << "the clicked row never showed selected";
  const POINT from = At({kSongRowsSingerX, kSongRowsLocalFirstRowY});
  const POINT to = At(kSongRowsMadeListNode);
  screen_.Drag(from.x, from.y, to.x, to.y);
  EXPECT_TRUE(test_support::PollUntil([] { return SongsInMadeList() == 1; }))
      << "the dropped song is not in the list";
  Quit();

  // Started again, the list shows the song as its first row, which plays.
  ASSERT_TRUE(Restart());
  ASSERT_TRUE(ShowList(kSongRowsMadeListNode, kSongRowsListFirstRowY))
      << "the list never showed the dropped song";
  Keep("song_rows_dropped_list.png");
  EXPECT_EQ(1, SongsInMadeList());
  const POINT dropped = At({kSongRowsRowX, kSongRowsListFirstRowY});
  screen_.DoubleClick(dropped.x, dropped.y);
  EXPECT_TRUE(test_support::PollUntil([&] { return HeardSound(capture_); }))
      << "the list's first row did not play the dropped song";
  Quit();
}

}  // namespace
