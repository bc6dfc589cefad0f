#include "core/playlist/dao_playlist.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "sql/connection.h"
#include "sql/statement.h"
#include "support/temp_folder.h"

namespace {

// A row's list kind is a number from the file: the known ones read as
// themselves, any other as a user list.
TEST(DAOPlaylistTest, ARowsKindIsOneTheProgramKnows) {
  test_support::TempFolder folder;
  sql::Connection connection;
  ASSERT_TRUE(connection.Open(folder.Path("lists.db")));
  const struct {
    int stored;
    PlaylistType read;
  } cases[] = {
      {0, kPlaylistUser},      {1, kPlaylistPlaying}, {4, kPlaylistFavourites},
      {5, kPlaylistCollected}, {6, kPlaylistUser},    {8, kPlaylistUser},
      {255, kPlaylistUser},    {-1, kPlaylistUser},
  };
  DAOPlaylist dao;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string query =
        "Select 7, 3, 'Road', " + std::to_string(c.stored);
    sql::Statement row(connection.GetUniqueStatement(query.c_str()));
    ASSERT_TRUE(row.Step());
    DAOPlaylist::ItemPtr list = dao.RowToItem(&row);
    ASSERT_TRUE(list);
    EXPECT_EQ(c.read, list->list_type());
    EXPECT_EQ(L"Road", list->GetName());
  }
}

}  // namespace
