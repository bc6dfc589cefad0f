/*
 * Maps SongUrlItem records to rows of their table and back, and translates quality numbers of
 * older rows. One column table feeds the schema, the key, the written values and the delete
 * condition, while reading goes by column position. A row is identified by song and quality
 * together, so a delete passes the quality through a member beside the single key value the base
 * class takes.
 */
#include "core/songurl/dao_song_url.h"

#include <memory>

#include "sql/statement.h"

namespace {

// The order is part of the contract: ItemToValues and the key methods index into this table, and
// RowToItem reads column n as the entry n here. A new column belongs at the end, with a matching
// line in both methods.
const wchar_t* const kColumns[][2] = {
    {L"SongId", L"integer NOT NULL"},
    {L"Quality", L"integer NOT NULL"},
    {L"Url", L"nvarchar(260) NOT NULL DEFAULT ''"},
    {L"Duration", L"integer NOT NULL DEFAULT 0"},
    {L"Bitrate", L"integer NOT NULL DEFAULT 0"},
    {L"Format", L"nvarchar(260) NOT NULL DEFAULT''"},
    {L"UrlUpdateTime", L"integer NOT NULL DEFAULT 0"},
};

}  // namespace

DAOSongUrl::DAOSongUrl() = default;

DAOSongUrl::~DAOSongUrl() = default;

std::wstring DAOSongUrl::GetTableName() const {
  return L"SongUrlItem";
}

bool DAOSongUrl::GetColumns(ColumnList* columns) {
  for (const auto& column : kColumns)
    columns->emplace_back(column[0], column[1]);
  return true;
}

// Song and quality form the key together, so one song can hold several rows as long as their
// qualities differ.
void DAOSongUrl::GetKeyColumns(KeyColumnList* key_columns) {
  key_columns->push_back(kColumns[0][0]);
  key_columns->push_back(kColumns[1][0]);
}

DAOBase::ValueList DAOSongUrl::ItemToValues(const SongUrlItem& item) {
  ValueList values;
  values.emplace_back(kColumns[0][0], item.SongId);
  values.emplace_back(kColumns[1][0], item.Quality);
  values.emplace_back(kColumns[2][0], item.Url);
  values.emplace_back(kColumns[3][0], item.Duration);
  values.emplace_back(kColumns[4][0], item.Bitrate);
  values.emplace_back(kColumns[5][0], item.Format);
  values.emplace_back(kColumns[6][0], item.UrlUpdateTime);
  return values;
}

DAOBase::ValueList DAOSongUrl::ItemToKeyCondition(const SqlValue& key) {
  ValueList condition;
  condition.emplace_back(kColumns[0][0], key);
  condition.emplace_back(kColumns[1][0], delete_quality_);
  return condition;
}

DAOSongUrl::ItemPtr DAOSongUrl::RowToItem(sql::Statement* statement) {
  if (statement->ColumnInt(0) <= 0)
    return nullptr;
  auto item = std::make_shared<SongUrlItem>();
  item->SongId = statement->ColumnInt(0);
  item->Quality = statement->ColumnInt(1);
  item->Url = statement->ColumnString16(2);
  item->Duration = statement->ColumnInt(3);
  item->Bitrate = statement->ColumnInt(4);
  item->Format = statement->ColumnString16(5);
  // Read whole: a 32-bit read would make every URL stale after 2038.
  item->UrlUpdateTime = statement->ColumnInt64(6);
  return item;
}

bool DAOSongUrl::DeleteUrl(int32_t song_id, int32_t quality) {
  // Only ever called on one thread at a time (the center's, or a worker
  // while the center's thread waits for it).
  delete_quality_ = quality;
  // The quality must be set before this call, because ItemToKeyCondition adds it to the song id:
  // DeleteUrl(7, 3) is meant for the row with SongId 7 and Quality 3.
  return DeleteItem(song_id);
}

int32_t DAOSongUrl::RenumberQuality(int32_t quality, int32_t bitrate) {
  // Without a usable quality the bit rate decides, and the upper bounds are inclusive: 192 gives
  // kQualityStandard, 193 gives kQualityHigh and 361 gives kQualityLossless.
  if (quality <= 0) {
    if (bitrate <= 128)
      return kQualityCompressed;
    if (bitrate <= 192)
      return kQualityStandard;
    if (bitrate <= 320)
      return kQualityHigh;
    if (bitrate <= 360)
      return kQualitySuperHigh;
    return kQualityLossless;
  }
  // A row numbered 3 is split by bit rate: at 320 or more it becomes kQualitySuperHigh, below that
  // it keeps 3.
  if (quality == 3 && bitrate >= 320)
    return kQualitySuperHigh;
  if (quality == 6)
    return kQualityLossless;
  return quality;
}
