/*
 * Turns list entries into rows and back for two tables, and builds the conditions that single out
 * one entry or one list. The second table stores the same six columns behind a leading user id.
 * Loading, deleting and shifting are written once and go through the virtual ReadRecord,
 * ItemKeyCondition and ListCondition, so the per-user class narrows them to one user by overriding
 * those three. It reads its user id at the moment a row or condition is handled, so the id has to
 * be set before the work that depends on it.
 */
#include "core/playlist/dao_playlist_item.h"

#include <memory>
#include <string>
#include <utility>

#include "sql/statement.h"

namespace {

// Order matters: the code below picks names by index, and ReadItemColumns reads values by
// position. A new column goes at the end, with a matching line in AppendItemValues and
// ReadItemColumns.
const wchar_t* const kItemColumns[][2] = {
    {L"ListId", L"integer NOT NULL"},
    {L"SongId", L"integer NOT NULL"},
    {L"SortId", L"integer NOT NULL DEFAULT 0"},
    {L"SourceListId", L"integer NOT NULL DEFAULT -1"},
    {L"SourceType", L"integer NOT NULL DEFAULT 0"},
    {L"AddTime", L"bigint NOT NULL DEFAULT 0"},
};

const wchar_t kUserId[] = L"UserId";

// Rows per piece of a loaded table: under the allocator's threshold for
// mapping memory of its own, so that pieces reuse freed memory.
constexpr size_t kRecordPieceRows = 1024;

// Appends instead of starting a fresh list, so that a caller can put its user id in front.
void AppendItemValues(const PlaylistItem& item, DAOBase::ValueList* values) {
  values->emplace_back(kItemColumns[0][0], item.ListId);
  values->emplace_back(kItemColumns[1][0], item.SongId);
  values->emplace_back(kItemColumns[2][0], item.SortId);
  values->emplace_back(kItemColumns[3][0], item.SourceListId);
  values->emplace_back(kItemColumns[4][0], item.SourceType);
  values->emplace_back(kItemColumns[5][0], item.AddTime);
}

// The entry whose columns start at |first|.
void ReadItemColumns(sql::Statement* statement, int first, PlaylistItem* item) {
  // With |first| 0 the sort id is column 2; with 1, behind a user id, it is column 3. AddTime
  // keeps its 64 bits, while the other values are cut where long has 32.
  item->ListId = static_cast<long>(statement->ColumnInt64(first));
  item->SongId = static_cast<long>(statement->ColumnInt64(first + 1));
  item->SortId = static_cast<long>(statement->ColumnInt64(first + 2));
  item->SourceListId = static_cast<long>(statement->ColumnInt64(first + 3));
  item->SourceType = static_cast<long>(statement->ColumnInt64(first + 4));
  item->AddTime = statement->ColumnInt64(first + 5);
}

}  // namespace

DAOPlaylistItem::DAOPlaylistItem() = default;

DAOPlaylistItem::~DAOPlaylistItem() = default;

std::wstring DAOPlaylistItem::GetTableName() const {
  return L"PlaylistItem";
}

bool DAOPlaylistItem::GetColumns(ColumnList* columns) {
  for (const auto& column : kItemColumns)
    columns->emplace_back(column[0], column[1]);
  return true;
}

void DAOPlaylistItem::GetKeyColumns(KeyColumnList* key_columns) {
  key_columns->push_back(kItemColumns[0][0]);
  key_columns->push_back(kItemColumns[1][0]);
}

DAOBase::ValueList DAOPlaylistItem::ItemToValues(const PlaylistItem& item) {
  ValueList values;
  AppendItemValues(item, &values);
  return values;
}

DAOPlaylistItem::ItemPtr DAOPlaylistItem::RowToItem(sql::Statement* statement) {
  PlaylistItem record;
  if (!ReadRecord(statement, &record))
    return nullptr;
  return std::make_shared<PlaylistItem>(record);
}

bool DAOPlaylistItem::ReadRecord(sql::Statement* statement,
                                 PlaylistItem* record) {
  if (statement->ColumnInt64(0) < 0)
    return false;
  ReadItemColumns(statement, 0, record);
  return true;
}

bool DAOPlaylistItem::LoadAllRecords(RecordPieces* records) {
  // The reader holds no ownership. If the object is gone, or was not owned by a shared_ptr to
  // begin with, lock() yields null and the reader reports failure.
  std::weak_ptr<DAOBase> weak = weak_from_this();
  // The caller waits for the reader, so the reader fills its list.
  return RunLoad(
      [weak, records](sql::Statement* statement) {
        std::shared_ptr<DAOBase> self = weak.lock();
        if (!self)
          return false;
        auto* dao = static_cast<DAOPlaylistItem*>(self.get());
        RecordPieces read;
        PlaylistItem record;
        while (statement->Step()) {
          // A virtual call, so the per-user table drops other users' rows here.
          if (!dao->ReadRecord(statement, &record))
            continue;
          // A piece is reserved in full, so adding rows does not move them: 2500 rows make pieces
          // of 1024, 1024 and 452.
          if (read.empty() || read.back().size() == kRecordPieceRows) {
            read.emplace_back();
            read.back().reserve(kRecordPieceRows);
          }
          read.back().push_back(record);
        }
        // Step() returns false at the end of the rows and on an error alike; Succeeded() tells
        // them apart. The caller's list is replaced after this check, so a failed read leaves it
        // as it was.
        if (!statement->Succeeded())
          return false;
        *records = std::move(read);
        return true;
      },
      true);
}

DAOBase::ValueList DAOPlaylistItem::ItemKeyCondition(const PlaylistItem& item) {
  ValueList condition;
  condition.emplace_back(kItemColumns[0][0], item.ListId);
  condition.emplace_back(kItemColumns[1][0], item.SongId);
  return condition;
}

bool DAOPlaylistItem::DeleteItemRow(const PlaylistItem& item) {
  return PostCommand(BuildDeleteSql(ItemKeyCondition(item)));
}

DAOBase::ValueList DAOPlaylistItem::ListCondition(long list_id) {
  ValueList condition;
  condition.emplace_back(kItemColumns[0][0], list_id);
  return condition;
}

bool DAOPlaylistItem::ShiftSortIds(long list_id,
                                   long low,
                                   long high,
                                   long delta) {
  // For list 5, low 3, high 7 and delta -1 this sets SortId=SortId+(-1) where SortId>=3 And
  // SortId<=7 within list 5. The And parts need a where clause before them, so ListCondition must
  // not return an empty list.
  const std::wstring sort_id = kItemColumns[2][0];
  return PostCommand(L"Update " + GetTableName() + L" Set " + sort_id + L"=" +
                     sort_id + L"+(" + std::to_wstring(delta) + L")" +
                     BuildWhereClause(ListCondition(list_id)) + L" And " +
                     sort_id + L">=" + std::to_wstring(low) + L" And " +
                     sort_id + L"<=" + std::to_wstring(high));
}

DAOOnlineFavItem::DAOOnlineFavItem() = default;

DAOOnlineFavItem::~DAOOnlineFavItem() = default;

std::wstring DAOOnlineFavItem::GetTableName() const {
  return L"OnlineFavouriteItem";
}

bool DAOOnlineFavItem::GetColumns(ColumnList* columns) {
  // Comes first, which moves the shared columns up by one; ReadRecord below counts on it.
  columns->emplace_back(kUserId, L"integer NOT NULL");
  return DAOPlaylistItem::GetColumns(columns);
}

void DAOOnlineFavItem::GetKeyColumns(KeyColumnList* key_columns) {
  // With the user in the key, two users can each have a row for the same list and song.
  key_columns->push_back(kUserId);
  DAOPlaylistItem::GetKeyColumns(key_columns);
}

DAOBase::ValueList DAOOnlineFavItem::ItemToValues(const PlaylistItem& item) {
  ValueList values;
  values.emplace_back(kUserId, static_cast<int64_t>(user_id_.load()));
  AppendItemValues(item, &values);
  return values;
}

bool DAOOnlineFavItem::ReadRecord(sql::Statement* statement,
                                  PlaylistItem* record) {
  if (statement->ColumnInt64(0) != static_cast<int64_t>(user_id_.load()))
    return false;
  ReadItemColumns(statement, 1, record);
  return true;
}

// ShiftSortIds uses this too, so reordering one user's favourites leaves the sort ids of the
// others alone.
DAOBase::ValueList DAOOnlineFavItem::ListCondition(long list_id) {
  ValueList condition;
  condition.emplace_back(kUserId, static_cast<int64_t>(user_id_.load()));
  ValueList rest = DAOPlaylistItem::ListCondition(list_id);
  condition.insert(condition.end(), rest.begin(), rest.end());
  return condition;
}

DAOBase::ValueList DAOOnlineFavItem::ItemKeyCondition(
    const PlaylistItem& item) {
  ValueList condition;
  condition.emplace_back(kUserId, static_cast<int64_t>(user_id_.load()));
  ValueList rest = DAOPlaylistItem::ItemKeyCondition(item);
  condition.insert(condition.end(), rest.begin(), rest.end());
  return condition;
}
