// Local songs under a person's hands in the whole program on a virtual
// display: a double click on a local song's row is heard in the capture.
// The songs are put in the program's database between a first start
// (which makes it) and the start under test, as an earlier import would
// have left them.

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
// The song table's first row: a point on it, and its title's stretch.
const POINT kSongRowsFirstRow = {460, 198};
const RECT kSongRowsFirstTitle = {300, 186, 600, 208};

const long kSongRowsSongId = 7001;

std::string SongRowsDatabase() {
  const std::wstring folder = GetAppDataFolder();
  return std::string(folder.begin(), folder.end()) + "qirvo.db";
}

// A local song (the tone at |path|) in the local music list, as a session
// before left it.
bool PutLocalSong(const std::string& path) {
  return test_support::DatabaseExecute(
      SongRowsDatabase(),
      "INSERT INTO SongItem(SongId, MusicId, Title, Singer, FileName, "
      "EndTime, FileSize) VALUES(" +
          std::to_string(kSongRowsSongId) +
          ", 0, 'Evening tone', 'Test singer', '" + path +
          "', 3000, 529244);"
          "INSERT INTO PlaylistItem(ListId, SongId, SortId, SourceListId, "
          "SourceType, AddTime) VALUES(1, " +
          std::to_string(kSongRowsSongId) + ", 0, 0, 0, 1)");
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
    // files of its own.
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
    EXPECT_TRUE(PutLocalSong(tone));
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
  // row to show a title.
  bool ShowList(POINT node) {
    const POINT at = At(node);
    screen_.Click(at.x, at.y);
    const RECT title = {place_.left + kSongRowsFirstTitle.left,
                        place_.top + kSongRowsFirstTitle.top,
                        place_.left + kSongRowsFirstTitle.right,
                        place_.top + kSongRowsFirstTitle.bottom};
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
  ASSERT_TRUE(ShowList(kSongRowsLocalMusicNode))
      << "the local music list never showed its song";
  Keep("song_rows_local_music.png");
  EXPECT_FALSE(HeardSound(capture_)) << "sound before any play";
  const POINT row = At(kSongRowsFirstRow);
  screen_.DoubleClick(row.x, row.y);
  EXPECT_TRUE(test_support::PollUntil([&] { return HeardSound(capture_); }))
      << "the double-clicked song was not heard";
  Quit();
}

}  // namespace
