// Rows of the library, playlist, search-history and user tables as a damaged
// or foreign database may hold them: the first byte picks the table, then
// every column of any type and value, read back into that table's record.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "core/playlist/dao_playlist.h"
#include "core/playlist/dao_playlist_item.h"
#include "core/search/dao_search_history_item.h"
#include "core/songcenter/dao_song_item.h"
#include "core/user/dao_user_bind_item.h"
#include "core/user/dao_user_history_item.h"
#include "fuzz_input.h"
#include "fuzzed_row.h"
#include "sql/connection.h"
#include "sql/statement.h"

namespace {

// The widest of the tables: the library's songs.
constexpr int kColumns = 16;

void ReadSong(sql::Statement* row) {
  DAOSongItem table;
  DAOSongItem::ItemPtr song = table.RowToItem(row);
  if (song && song->SongId <= 0)
    __builtin_trap();
}

void ReadPlaylist(sql::Statement* row) {
  DAOPlaylist table;
  DAOPlaylist::ItemPtr list = table.RowToItem(row);
  if (list && list->list_id() < 0)
    __builtin_trap();
}

void ReadPlaylistItem(sql::Statement* row, uint32_t user) {
  DAOPlaylistItem items;
  items.RowToItem(row);
  DAOOnlineFavItem favourites;
  favourites.set_user_id(user);
  favourites.RowToItem(row);
}

void ReadSearch(sql::Statement* row) {
  DAOSearchHistoryItem table;
  DAOSearchHistoryItem::ItemPtr search = table.RowToItem(row);
  if (!search)
    return;
  // What is written back is read as it was.
  const std::wstring joined =
      DAOSearchHistoryItem::JoinKeywords(search->Keywords);
  DAOSearchHistoryItem::SplitKeywords(joined);
}

void ReadUser(sql::Statement* row) {
  DAOUserHistoryItem history;
  history.RowToItem(row);
  DAOUserBindItem binds;
  DAOUserBindItem::ItemPtr bind = binds.RowToItem(row);
  if (bind)
    bind->GetThirdUserType();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t table = in.Take<uint8_t>();
  const uint32_t user = in.Take<uint32_t>();
  sql::Connection db;
  std::string columns, marks;
  for (int i = 0; i < kColumns; ++i) {
    columns += (i ? ", c" : "c") + std::to_string(i);
    marks += i ? ", ?" : "?";
  }
  if (!db.Open(":memory:") ||
      !db.Execute(("CREATE TABLE t(" + columns + ")").c_str())) {
    return 0;
  }
  sql::Statement insert(
      db.GetUniqueStatement(("INSERT INTO t VALUES(" + marks + ")").c_str()));
  fuzz::BindFuzzedValues(&in, &insert, kColumns, 300);
  if (!insert.Run())
    return 0;
  sql::Statement row(db.GetUniqueStatement("SELECT * FROM t"));
  if (!row.Step())
    return 0;
  switch (table % 5) {
    case 0:
      ReadSong(&row);
      break;
    case 1:
      ReadPlaylist(&row);
      break;
    case 2:
      ReadPlaylistItem(&row, user);
      break;
    case 3:
      ReadSearch(&row);
      break;
    default:
      ReadUser(&row);
      break;
  }
  return 0;
}
