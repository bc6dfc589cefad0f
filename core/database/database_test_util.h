// Tables and helpers shared by the database tests.

#ifndef CORE_DATABASE_DATABASE_TEST_UTIL_H_
#define CORE_DATABASE_DATABASE_TEST_UTIL_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "core/database/dao_base_template_item.h"
#include "support/temp_folder.h"

class DatabaseManager;

namespace database_test {

// A download-queue record: the song is the key.
struct DownloadTask {
  int64_t song_id = 0;
  std::wstring file_path;
  int quality = 0;
};

class DownloadTaskDao : public DaoBaseTemplateItem<DownloadTask> {
 public:
  // |with_quality| false declares the table as an older version did.
  explicit DownloadTaskDao(bool with_quality = true);

  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  void GetKeyColumns(KeyColumnList* key_columns) override;
  ValueList ItemToValues(const DownloadTask& item) override;
  ItemPtr RowToItem(sql::Statement* statement) override;

  // Reading a row with this song id throws, as a faulting reader would.
  void set_throw_on_song(int64_t song_id) { throw_on_song_ = song_id; }

 private:
  bool with_quality_;
  int64_t throw_on_song_ = -1;
};

// A table numbered by the database ("_id") with no key columns.
struct RadioChannel {
  std::wstring name;
};

class RadioChannelDao : public DaoBaseTemplateItem<RadioChannel> {
 public:
  std::wstring GetTableName() const override;
  bool GetColumns(ColumnList* columns) override;
  ValueList ItemToValues(const RadioChannel& item) override;
  ItemPtr RowToItem(sql::Statement* statement) override;
};

// The shared temporary folder, seen as a FilePath.
class ScopedTempFolder {
 public:
  ScopedTempFolder();
  ScopedTempFolder(const ScopedTempFolder&) = delete;
  ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

  const FilePath& path() const { return path_; }
  // The names of the entries of the folder |relative| below it, sorted.
  std::vector<std::wstring> List(const std::wstring& relative) const;

 private:
  test_support::TempFolder folder_;
  const FilePath path_;
};

// Runs |sql| through the manager's query path and returns column 0 of
// every row as an integer; waits for the rows.
std::vector<int64_t> QueryIntegers(DatabaseManager* manager,
                                   const std::wstring& sql);

// Writes |bytes| to |path|, replacing it.
bool WriteFileBytes(const FilePath& path, const std::string& bytes);
std::string ReadFileBytes(const FilePath& path);

}  // namespace database_test

#endif  // CORE_DATABASE_DATABASE_TEST_UTIL_H_
