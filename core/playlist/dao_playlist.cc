#include "core/playlist/dao_playlist.h"

#include <memory>

#include "sql/statement.h"

namespace {

const wchar_t* const kColumns[][2] = {
    {L"ListId", L"integer NOT NULL"},
    {L"SongListId", L"integer NOT NULL DEFAULT 0"},
    {L"ListName", L"nvarchar(260) NOT NULL"},
    {L"ListType", L"integer NOT NULL DEFAULT 0"},
};

// The kinds a row may name. The number is outside data (a damaged file, a
// later version's kind): anything else reads as a user list, which keeps
// its songs reachable, and never becomes an enumerator the type lacks.
const PlaylistType kStoredTypes[] = {
    kPlaylistUser,      kPlaylistPlaying,    kPlaylistLocalMusic,
    kPlaylistDownloads, kPlaylistFavourites, kPlaylistCollected,
};

PlaylistType TypeOfNumber(int number) {
  for (PlaylistType type : kStoredTypes) {
    if (static_cast<int>(type) == number)
      return type;
  }
  return kPlaylistUser;
}

}  // namespace

DAOPlaylist::DAOPlaylist() = default;

DAOPlaylist::~DAOPlaylist() = default;

std::wstring DAOPlaylist::GetTableName() const {
  return L"Playlist";
}

bool DAOPlaylist::GetColumns(ColumnList* columns) {
  for (const auto& column : kColumns)
    columns->emplace_back(column[0], column[1]);
  return true;
}

void DAOPlaylist::GetKeyColumns(KeyColumnList* key_columns) {
  key_columns->push_back(kColumns[0][0]);
}

DAOBase::ValueList DAOPlaylist::ItemToValues(const Playlist& item) {
  ValueList values;
  values.emplace_back(kColumns[0][0], item.list_id());
  values.emplace_back(kColumns[1][0], item.song_list_id());
  values.emplace_back(kColumns[2][0], item.GetName());
  values.emplace_back(kColumns[3][0], static_cast<int>(item.list_type()));
  return values;
}

DAOPlaylist::ItemPtr DAOPlaylist::RowToItem(sql::Statement* statement) {
  const int64_t list_id = statement->ColumnInt64(0);
  if (list_id < 0)
    return nullptr;
  return std::make_shared<Playlist>(
      static_cast<long>(list_id), statement->ColumnString16(2),
      TypeOfNumber(statement->ColumnInt(3)),
      static_cast<long>(statement->ColumnInt64(1)));
}
