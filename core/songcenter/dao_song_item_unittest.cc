/*
 * Checks the song table against a real database file in a temporary folder. Each test opens the
 * layer through the fixture, writes or creates something, closes it, and then looks at the file
 * again, either through a fresh DAO or through a plain SQL connection. Reopening matters because
 * it shows what reached the disk rather than what the objects still held in memory.
 */
#include "core/songcenter/dao_song_item.h"

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "base/utf_string_conversions.h"
#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "gtest/gtest.h"
#include "sql/connection.h"
#include "sql/statement.h"

namespace {

using database_test::QueryIntegers;
using database_test::ScopedTempFolder;

class DAOSongItemTest : public testing::Test {
 protected:
  // Builds a new manager and a new DAO each time, so a second call in the same test starts from
  // the file alone. The folder outlives both, which is why the earlier rows are still there.
  void Open() {
    manager_ = std::make_unique<DatabaseManager>();
    ASSERT_TRUE(manager_->Init(Database()));
    dao_ = std::make_shared<DAOSongItem>();
    manager_->InitTable(dao_);
  }
  // Shuts the manager down before dropping it and the DAO. Tests that open the file with their own
  // connection call this first.
  void Close() {
    manager_->Shutdown();
    manager_.reset();
    dao_.reset();
  }
  std::wstring Database() const {
    return folder_.path().Append(L"qirvo.db").value();
  }
  // Copies the items into a map by SongId, so tests can look songs up whatever order the rows
  // arrive in. The callback dereferences the pointer unchecked and so relies on the load leaving
  // out rows for which RowToItem gives null.
  std::map<int, SongItem> LoadAll() {
    std::map<int, SongItem> songs;
    EXPECT_TRUE(dao_->LoadAllItems([&songs](const DAOSongItem::ItemPtr& item) {
      songs[item->SongId] = *item;
    }));
    return songs;
  }

  // Declared first and so destroyed last, after the manager and the DAO that use the file inside
  // it.
  ScopedTempFolder folder_;
  std::unique_ptr<DatabaseManager> manager_;
  std::shared_ptr<DAOSongItem> dao_;
};

// SQLite keeps the text of the statement that created a table, so the comparison covers spacing
// too: the two blanks before MusicId2's DEFAULT and the missing blank in DEFAULT'' are part of
// what is expected.
TEST_F(DAOSongItemTest, TableHasTheDeclaredColumns) {
  Open();
  Close();
  sql::Connection connection;
  ASSERT_TRUE(connection.Open(WideToUTF8(Database())));
  sql::Statement statement(connection.GetUniqueStatement(
      "Select sql From sqlite_master Where name='SongItem'"));
  ASSERT_TRUE(statement.Step());
  EXPECT_EQ(
      L"CREATE TABLE SongItem(SongId integer NOT NULL,MusicId integer NOT "
      L"NULL,MusicId2 integer NOT NULL  DEFAULT 0,Title nvarchar(260) NOT NULL "
      L"DEFAULT '',Singer nvarchar(260) NOT NULL DEFAULT'',Album nvarchar(260) "
      L"NOT NULL DEFAULT'',FileName nvarchar(512) NOT NULL DEFAULT'',"
      L"FileFormat nvarchar(512) NOT NULL DEFAULT'',FileSize integer NOT NULL "
      L"DEFAULT 0,StartTime BigInt NOT NULL DEFAULT 0,EndTime BigInt NOT NULL "
      L"DEFAULT 0,Bitrate integer NOT NULL DEFAULT 0,TrackIndex integer NOT "
      L"NULL DEFAULT 0,LyricFile nvarchar(512) NOT NULL DEFAULT'',PlayCount "
      L"integer NOT NULL DEFAULT 0,UpdateStatus integer NOT NULL DEFAULT 0,"
      L"Constraint PK_SongItem Primary Key (SongId))",
      statement.ColumnString16(0));
}

// Names of any length and script, and a file name with a newline and bytes
// that are not UTF-8 (as the layer reads them from the disk), are stored
// and read back whole.
TEST_F(DAOSongItemTest, TextsOfAnyLengthAndScriptSurviveAReload) {
  Open();
  SongItem song;
  song.SongId = 5;
  song.MusicId = 1;
  // Cycles through seven characters, among them a quote and one beyond 16 bits, up to 10000 in
  // all. That is far over the 260 in the column's type, which SQLite does not enforce.
  for (int i = 0; i < 10000; ++i)
    song.Title += L"Ab\u4E2D\u0628\u05D0\U0001F3B5'"[i % 7];
  song.Singer = L"\u0641\u064A\u0631\u0648\u0632 & \u05E9\u05DC\u05D5\u05DD";
  song.Album = L"\U0001F469\u200D\U0001F3A4 \u6674\u5929";
  // A byte that is not UTF-8 stands here as 0xDC00 plus the byte, so 0xFF is 0xDCFF. These are
  // lone surrogates, which an ordinary conversion to UTF-8 would refuse or replace.
  song.FileName = L"/music/a\nb/\xDCFF\xDCFEsong\xDCE9.mp3";
  ASSERT_TRUE(dao_->InsertItem(song));
  Close();
  Open();
  std::map<int, SongItem> songs = LoadAll();
  ASSERT_EQ(1u, songs.count(5));
  EXPECT_EQ(song.Title, songs[5].Title);
  EXPECT_EQ(song.Singer, songs[5].Singer);
  EXPECT_EQ(song.Album, songs[5].Album);
  EXPECT_EQ(song.FileName, songs[5].FileName);
  Close();
}

TEST_F(DAOSongItemTest, RecordsSurviveAStoreAndReload) {
  Open();
  SongItem song;
  song.SongId = 3;
  song.MusicId = 11;
  song.MusicId2 = 12;
  // SingerId here and Playable below get values unlike their defaults, so that reading back 0 and
  // true proves neither was stored.
  song.SingerId = 99;
  song.Title = L"Don't Stop 'Til";
  song.Singer = L"周杰伦";
  song.Album = L"''";
  song.FileName = L"/music/it's.mp3";
  song.FileFormat = L"mp3";
  song.LyricFile = L"/lyrics/x.lrc";
  song.FileSize = 123456;
  song.StartTime = 2147483600;
  song.EndTime = 2147483647;
  song.Bitrate = 320;
  song.TrackIndex = 4;
  song.PlayCount = 8;
  song.UpdateStatus = kSongTagsRead;
  song.Playable = false;
  ASSERT_TRUE(dao_->InsertItem(song));
  // A second row that differs by its key alone: after the update, row 4 must have the new title
  // while row 3 keeps the old one.
  SongItem second = song;
  second.SongId = 4;
  ASSERT_TRUE(dao_->InsertItem(second));
  second.Title = L"changed";
  ASSERT_TRUE(dao_->UpdateItem(second));
  Close();

  // Rows the program never writes, with ids that name no song.
  {
    sql::Connection connection;
    ASSERT_TRUE(connection.Open(WideToUTF8(Database())));
    // Only the two columns without a default need values here; the others fill themselves in.
    ASSERT_TRUE(connection.Execute(
        "Insert Into SongItem(SongId,MusicId) values(0,1);"
        "Insert Into SongItem(SongId,MusicId) values(-5,1);"));
  }

  Open();
  std::map<int, SongItem> songs = LoadAll();
  // The table now holds four rows, with ids 3, 4, 0 and -5; the last two must not come back.
  ASSERT_EQ(2u, songs.size());
  const SongItem& read = songs[3];
  EXPECT_EQ(11, read.MusicId);
  EXPECT_EQ(12, read.MusicId2);
  EXPECT_EQ(0, read.SingerId);
  EXPECT_TRUE(read.Playable);
  EXPECT_EQ(song.Title, read.Title);
  EXPECT_EQ(song.Singer, read.Singer);
  EXPECT_EQ(song.Album, read.Album);
  EXPECT_EQ(song.FileName, read.FileName);
  EXPECT_EQ(song.FileFormat, read.FileFormat);
  EXPECT_EQ(song.LyricFile, read.LyricFile);
  EXPECT_EQ(song.FileSize, read.FileSize);
  EXPECT_EQ(song.StartTime, read.StartTime);
  EXPECT_EQ(song.EndTime, read.EndTime);
  EXPECT_EQ(song.Bitrate, read.Bitrate);
  EXPECT_EQ(song.TrackIndex, read.TrackIndex);
  EXPECT_EQ(song.PlayCount, read.PlayCount);
  EXPECT_EQ(song.UpdateStatus, read.UpdateStatus);
  EXPECT_EQ(L"changed", songs[4].Title);
  Close();
}

}  // namespace
