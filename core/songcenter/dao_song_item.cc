/*
 * Maps song records to rows of their table and back, so that the generic database layer can
 * create, fill and load the table. The kColumns array is the single description of that table: its
 * order gives the column order at creation, the names paired with values on writing and the
 * numbers that rows are read by. A column added or moved there has to move in ItemToValues and
 * RowToItem as well, since both address columns by bare index.
 */
#include "core/songcenter/dao_song_item.h"

#include <memory>

#include "sql/statement.h"

namespace {

// Column names and their SQL types, as earlier versions created the table.
const wchar_t* const kColumns[][2] = {
    {L"SongId", L"integer NOT NULL"},
    {L"MusicId", L"integer NOT NULL"},
    {L"MusicId2", L"integer NOT NULL  DEFAULT 0"},
    {L"Title", L"nvarchar(260) NOT NULL DEFAULT ''"},
    {L"Singer", L"nvarchar(260) NOT NULL DEFAULT''"},
    {L"Album", L"nvarchar(260) NOT NULL DEFAULT''"},
    {L"FileName", L"nvarchar(512) NOT NULL DEFAULT''"},
    {L"FileFormat", L"nvarchar(512) NOT NULL DEFAULT''"},
    {L"FileSize", L"integer NOT NULL DEFAULT 0"},
    {L"StartTime", L"BigInt NOT NULL DEFAULT 0"},
    {L"EndTime", L"BigInt NOT NULL DEFAULT 0"},
    {L"Bitrate", L"integer NOT NULL DEFAULT 0"},
    {L"TrackIndex", L"integer NOT NULL DEFAULT 0"},
    {L"LyricFile", L"nvarchar(512) NOT NULL DEFAULT''"},
    {L"PlayCount", L"integer NOT NULL DEFAULT 0"},
    {L"UpdateStatus", L"integer NOT NULL DEFAULT 0"},
};

}  // namespace

// Manual reset, so one signal releases waiters that come late as well as those already waiting.
DAOSongItem::DAOSongItem() : loaded_event_(true, false) {}

DAOSongItem::~DAOSongItem() = default;

std::wstring DAOSongItem::GetTableName() const {
  return L"SongItem";
}

bool DAOSongItem::GetColumns(ColumnList* columns) {
  for (const auto& column : kColumns)
    columns->emplace_back(column[0], column[1]);
  return true;
}

// The key is whatever stands first in kColumns, so putting another column at index 0 would change
// the table's primary key.
void DAOSongItem::GetKeyColumns(KeyColumnList* key_columns) {
  key_columns->push_back(kColumns[0][0]);
}

DAOBase::ValueList DAOSongItem::ItemToValues(const SongItem& item) {
  ValueList values;
  values.reserve(sizeof(kColumns) / sizeof(kColumns[0]));
  // The index picks the column name and must fit the field beside it: 8 goes with FileSize, and a
  // wrong index would store one field under another's name.
  values.emplace_back(kColumns[0][0], item.SongId);
  values.emplace_back(kColumns[1][0], item.MusicId);
  values.emplace_back(kColumns[2][0], item.MusicId2);
  values.emplace_back(kColumns[3][0], item.Title);
  values.emplace_back(kColumns[4][0], item.Singer);
  values.emplace_back(kColumns[5][0], item.Album);
  values.emplace_back(kColumns[6][0], item.FileName);
  values.emplace_back(kColumns[7][0], item.FileFormat);
  values.emplace_back(kColumns[8][0], item.FileSize);
  values.emplace_back(kColumns[9][0], item.StartTime);
  values.emplace_back(kColumns[10][0], item.EndTime);
  values.emplace_back(kColumns[11][0], item.Bitrate);
  values.emplace_back(kColumns[12][0], item.TrackIndex);
  values.emplace_back(kColumns[13][0], item.LyricFile);
  values.emplace_back(kColumns[14][0], item.PlayCount);
  values.emplace_back(kColumns[15][0], item.UpdateStatus);
  return values;
}

DAOSongItem::ItemPtr DAOSongItem::RowToItem(sql::Statement* statement) {
  auto item = std::make_shared<SongItem>();
  // The id is read and tested before the other columns: a row with id 0 or -5 ends here as null,
  // without its texts being fetched.
  item->SongId = statement->ColumnInt(0);
  if (item->SongId <= 0)
    return nullptr;
  item->MusicId = statement->ColumnInt(1);
  item->MusicId2 = statement->ColumnInt(2);
  item->Title = statement->ColumnString16(3);
  item->Singer = statement->ColumnString16(4);
  item->Album = statement->ColumnString16(5);
  item->FileName = statement->ColumnString16(6);
  item->FileFormat = statement->ColumnString16(7);
  item->FileSize = statement->ColumnInt(8);
  item->StartTime = statement->ColumnInt(9);
  item->EndTime = statement->ColumnInt(10);
  item->Bitrate = statement->ColumnInt(11);
  item->TrackIndex = statement->ColumnInt(12);
  item->LyricFile = statement->ColumnString16(13);
  item->PlayCount = statement->ColumnInt(14);
  item->UpdateStatus = statement->ColumnInt(15);
  return item;
}
