/*
 * Gives the database tests two tables, a temporary folder and a blocking query. The two
 * data-access classes turn records into named column values, and rows back into records by column
 * number, so GetColumns and RowToItem must change together. QueryIntegers turns the manager's
 * callback into a plain return value by waiting on an event.
 */
#include "core/database/database_test_util.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/synchronization/waitable_event.h"
#include "base/utf_string_conversions.h"
#include "core/database/database_manager.h"
#include "support/file_bytes.h"

namespace database_test {

DownloadTaskDao::DownloadTaskDao(bool with_quality)
    : with_quality_(with_quality) {}

std::wstring DownloadTaskDao::GetTableName() const {
  return L"DownloadTask";
}

bool DownloadTaskDao::GetColumns(ColumnList* columns) {
  columns->emplace_back(L"SongId", L"integer NOT NULL");
  columns->emplace_back(L"FilePath", L"nvarchar(512) NOT NULL DEFAULT''");
  // Quality comes last, so leaving it out doesn't shift the numbers of the other columns.
  if (with_quality_)
    columns->emplace_back(L"Quality", L"integer NOT NULL DEFAULT 0");
  return true;
}

void DownloadTaskDao::GetKeyColumns(KeyColumnList* key_columns) {
  // Uses the first declared column, SongId. The column list must be filled by then: front() on an
  // empty list is undefined.
  key_columns->push_back(columns().front().first);
}

DAOBase::ValueList DownloadTaskDao::ItemToValues(const DownloadTask& item) {
  ValueList values;
  values.emplace_back(L"SongId", item.song_id);
  values.emplace_back(L"FilePath", item.file_path);
  if (with_quality_)
    values.emplace_back(L"Quality", item.quality);
  return values;
}

DownloadTaskDao::ItemPtr DownloadTaskDao::RowToItem(sql::Statement* statement) {
  auto item = std::make_shared<DownloadTask>();
  item->song_id = statement->ColumnInt64(0);
  // With the initial throw_on_song_ of -1, a row throws only if its own id is -1.
  if (item->song_id == throw_on_song_)
    throw std::runtime_error("unreadable row");
  item->file_path = statement->ColumnString16(1);
  if (with_quality_)
    item->quality = statement->ColumnInt(2);
  return item;
}

std::wstring RadioChannelDao::GetTableName() const {
  return L"RadioChannel";
}

bool RadioChannelDao::GetColumns(ColumnList* columns) {
  columns->emplace_back(L"_id", L"integer PRIMARY  KEY AUTOINCREMENT");
  columns->emplace_back(L"Name", L"nvarchar(128) NOT NULL DEFAULT''");
  return true;
}

DAOBase::ValueList RadioChannelDao::ItemToValues(const RadioChannel& item) {
  ValueList values;
  values.emplace_back(L"_id", 0);
  values.emplace_back(L"Name", item.name);
  return values;
}

RadioChannelDao::ItemPtr RadioChannelDao::RowToItem(sql::Statement* statement) {
  auto item = std::make_shared<RadioChannel>();
  // Column 0 is _id, which the record doesn't keep.
  item->name = statement->ColumnString16(1);
  return item;
}

// folder_ is declared before path_, so it is constructed first and can be read here.
ScopedTempFolder::ScopedTempFolder()
    : path_(folder_.path().empty() ? FilePath()
                                   : FilePath(UTF8ToWide(folder_.path()))) {}

std::vector<std::wstring> ScopedTempFolder::List(
    const std::wstring& relative) const {
  std::vector<std::wstring> names;
  std::error_code error;
  // With an error code, a folder that can't be opened gives an empty list instead of an exception.
  // The iteration order is unspecified, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(
           WideToUTF8(path_.Append(relative).value()), error)) {
    names.push_back(UTF8ToWide(entry.path().filename().string()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<int64_t> QueryIntegers(DatabaseManager* manager,
                                   const std::wstring& sql) {
  // The closure shares ownership of the rows and the event, so both last as long as either side
  // needs them.
  auto rows = std::make_shared<std::vector<int64_t>>();
  auto done = std::make_shared<base::WaitableEvent>(true, false);
  bool posted = manager->Query(sql, [rows, done](sql::Statement* statement) {
    while (statement->Step())
      rows->push_back(statement->ColumnInt64(0));
    done->Signal();
  });
  // A query that wasn't posted would never signal, so there is no wait.
  if (!posted)
    return std::vector<int64_t>();
  done->Wait();
  return *rows;
}

bool WriteFileBytes(const FilePath& path, const std::string& bytes) {
  return test_support::WriteFileBytes(WideToUTF8(path.value()), bytes);
}

std::string ReadFileBytes(const FilePath& path) {
  return test_support::ReadFileString(WideToUTF8(path.value()));
}

}  // namespace database_test
