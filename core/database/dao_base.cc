/*
 * Builds a table's SQL from its column and key lists, brings the stored table up to those lists,
 * and runs loads through the database manager. Insert, update and where texts each have one
 * builder, whose |literal| argument either spells a value out or writes '?' for it. BindInsert and
 * BindUpdate use the '?' form, take its text from a cache and list the values in the order of the
 * places. An empty text means that no usable statement could be built; PostCommand and
 * CommandBatch refuse it.
 */
#include "core/database/dao_base.h"

#include <algorithm>
#include <string>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "common/log_output.h"
#include "core/database/database_manager.h"
#include "core/database/query_completion.h"
#include "sql/connection.h"
#include "sql/statement.h"
#include "sql/stored_text.h"

namespace {

const qirvo::LogPosition kAddColumnFailed = {3, L"DaoBase", 271};

// Left to the database, which numbers the rows itself.
const wchar_t kAutoIdColumn[] = L"_id";

}  // namespace

DAOBase::DAOBase() = default;

DAOBase::~DAOBase() = default;

bool DAOBase::GetColumns(ColumnList* columns) {
  return true;
}

void DAOBase::GetKeyColumns(KeyColumnList* key_columns) {}

// Columns are named in the order of |columns_|, so a row loader finds them at those same indexes.
std::wstring DAOBase::BuildSelectSql() const {
  std::wstring sql = L"Select ";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0)
      sql += L", ";
    sql += columns_[i].first;
  }
  sql += L" From ";
  sql += GetTableName();
  return sql;
}

std::wstring DAOBase::BuildInsertSql(const ValueList& values) const {
  return InsertText(values, &DAOBase::EscapeSqlValue);
}

std::wstring DAOBase::InsertText(const ValueList& values,
                                 Literal literal) const {
  if (values.empty() || values.size() > columns_.size())
    return std::wstring();
  // Written into one text sized once: an import makes one per song.
  std::wstring sql = L"Insert  Into " + GetTableName() + L"(";
  // An estimate to avoid regrowth, not a limit. The 20 fits the longest 64-bit integer,
  // -9223372036854775808; a text with many quotes to escape may need more, and the string then
  // grows.
  size_t length = sql.size() + 16;
  for (const auto& value : values) {
    length += value.first.size() + 4;
    if (value.second.type() == SqlValue::Type::kText)
      length += value.second.text().size() + 2;
    else
      length += 20;
  }
  sql.reserve(length);
  bool any = false;
  for (const auto& value : values) {
    // The value loop below skips the same column, which keeps names and values paired.
    if (value.first == kAutoIdColumn)
      continue;
    if (any)
      sql += L',';
    sql += value.first;
    any = true;
  }
  // Only the automatic id was given, which leaves nothing to insert.
  if (!any)
    return std::wstring();
  sql += L") values(";
  bool first = true;
  for (const auto& value : values) {
    if (value.first == kAutoIdColumn)
      continue;
    if (!first)
      sql += L',';
    sql += literal(value.second);
    first = false;
  }
  sql += L");";
  return sql;
}

std::wstring DAOBase::BuildUpdateSql(const ValueList& values) const {
  return UpdateText(values, &DAOBase::EscapeSqlValue);
}

// Splits the values by role: key columns become the condition, the others the assignments. With
// SongId as the key, SongId 3 and Quality 7 give "Set Quality=7 where SongId=3". A key can
// therefore not be changed through this statement.
std::wstring DAOBase::UpdateText(const ValueList& values,
                                 Literal literal) const {
  if (values.empty() || values.size() > columns_.size())
    return std::wstring();
  std::wstring sql = L"Update " + GetTableName() + L" Set ";
  ValueList conditions;
  bool first_assignment = true;
  for (const auto& value : values) {
    if (IsKeyColumn(value.first)) {
      conditions.push_back(value);
      continue;
    }
    if (!first_assignment)
      sql += L",";
    first_assignment = false;
    sql += value.first + L"=" + literal(value.second);
  }
  // Without a condition the statement would rewrite every row; with only
  // key columns it would have nothing to set.
  if (conditions.empty() || first_assignment)
    return std::wstring();
  return sql + WhereText(conditions, literal);
}

std::wstring DAOBase::BuildWhereClause(const ValueList& conditions) const {
  return WhereText(conditions, &DAOBase::EscapeSqlValue);
}

std::wstring DAOBase::WhereText(const ValueList& conditions,
                                Literal literal) const {
  std::wstring clause = L" where ";
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (i > 0)
      clause += L" And ";
    clause += conditions[i].first + L"=" + literal(conditions[i].second);
  }
  return clause;
}

bool DAOBase::IsKeyColumn(const std::wstring& name) const {
  return std::find(key_columns_.begin(), key_columns_.end(), name) !=
         key_columns_.end();
}

// Takes the values by value so that long texts can be moved into the write. The statement is
// fetched first, because building it still reads the values that are moved out below.
BoundWrite DAOBase::BindInsert(ValueList values) const {
  std::shared_ptr<const std::string> statement =
      CachedStatement(values, &insert_);
  std::vector<SqlValue> bound;
  bound.reserve(values.size());
  for (auto& value : values) {
    // Must leave out the same column as InsertText. For _id, Name and Size the text has two
    // places; binding _id as well would shift Name and Size by one.
    if (value.first != kAutoIdColumn)
      bound.push_back(std::move(value.second));
  }
  return BoundWrite(std::move(statement), std::move(bound));
}

BoundWrite DAOBase::BindUpdate(ValueList values) const {
  std::shared_ptr<const std::string> statement =
      CachedStatement(values, &update_);
  // The set columns first, then the key's: the order of the text's places.
  std::vector<SqlValue> bound;
  bound.reserve(values.size());
  // Two passes over the same list: for the key SongId followed by Quality, the text reads "Set
  // Quality=? where SongId=?", so Quality is bound first and SongId second.
  for (bool key : {false, true}) {
    for (auto& value : values) {
      if (IsKeyColumn(value.first) == key)
        bound.push_back(std::move(value.second));
    }
  }
  return BoundWrite(std::move(statement), std::move(bound));
}

// Remembers one text for inserts and one for updates, each with the column names it was built
// from. Another set or order of columns replaces the text, while writes already queued keep the
// old one alive through their shared pointer.
std::shared_ptr<const std::string> DAOBase::CachedStatement(
    const ValueList& values,
    CachedText* cached) const {
  // Held over both the comparison and the rebuild, so that no thread can pair one list's names
  // with another list's text.
  base::AutoLock hold(cached_lock_);
  bool same = cached->statement && cached->columns.size() == values.size();
  for (size_t i = 0; same && i < values.size(); ++i)
    same = cached->columns[i] == values[i].first;
  if (same)
    return cached->statement;
  // With '?' for each value the text depends on the column names alone, which is why comparing
  // names is enough to reuse it.
  const Literal place = [](const SqlValue&) { return std::wstring(L"?"); };
  // The address of the cache slot tells which kind of statement is wanted, so callers must pass
  // |insert_| or |update_| itself.
  const std::wstring text = cached == &insert_ ? InsertText(values, place)
                                               : UpdateText(values, place);
  cached->columns.clear();
  for (const auto& value : values)
    cached->columns.push_back(value.first);
  // Null is stored when no text could be built. It does not count as a match above, so the next
  // call tries again.
  cached->statement =
      text.empty()
          ? nullptr
          : std::make_shared<const std::string>(sql::WideToStoredText(text));
  return cached->statement;
}

// With no conditions the text ends in a bare "where", which SQLite rejects, so the call cannot
// turn into a delete of the whole table.
std::wstring DAOBase::BuildDeleteSql(const ValueList& conditions) const {
  return L"Delete From " + GetTableName() + BuildWhereClause(conditions);
}

std::wstring DAOBase::BuildCreateTableSql() const {
  std::wstring sql = L"Create TABLE " + GetTableName() + L"(";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0)
      sql += L",";
    sql += columns_[i].first + L" " + columns_[i].second;
  }
  // A table without key columns gets no constraint; UpdateText then finds no condition and builds
  // no update for it.
  if (!key_columns_.empty()) {
    sql += L",Constraint PK_" + GetTableName() + L" Primary Key (";
    for (size_t i = 0; i < key_columns_.size(); ++i) {
      if (i > 0)
        sql += L",";
      sql += key_columns_[i];
    }
    sql += L")";
  }
  sql += L")";
  return sql;
}

// static
std::wstring DAOBase::EscapeSqlValue(const SqlValue& value) {
  return value.ToSqlLiteral();
}

// Creates a missing table whole; an existing one only gains the columns it lacks. Columns no
// longer declared stay, and a changed type or key is not applied to a table that already exists.
bool DAOBase::EnsureTable(sql::Connection* connection) {
  const std::string table = WideToUTF8(GetTableName());

  bool exists = false;
  {
    // The inner block ends this lookup before the schema is changed below.
    sql::Statement find(connection->GetUniqueStatement(
        "SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
    exists = find.BindString(0, table) && find.Step();
  }
  if (!exists)
    return connection->Execute(WideToUTF8(BuildCreateTableSql()).c_str());

  // Table and column names are the program's own declarations, never
  // user text.
  sql::Statement info(connection->GetUniqueStatement(
      ("PRAGMA TABLE_INFO(" + table + ")").c_str()));
  if (!info.is_valid())
    return false;
  std::vector<std::string> existing;
  // Field 1 of a TABLE_INFO row is the column's name; field 0 is its position.
  while (info.Step())
    existing.push_back(info.ColumnString(1));

  for (const auto& column : columns_) {
    const std::string name = WideToUTF8(column.first);
    if (std::find(existing.begin(), existing.end(), name) != existing.end())
      continue;
    const std::string alter = "ALTER TABLE " + table + " ADD COLUMN " + name +
                              " " + WideToUTF8(column.second) + ";";
    // A column that cannot be added is logged and the remaining ones are still tried; the result
    // stays true.
    if (!connection->Execute(alter.c_str())) {
      qirvo::WriteLog(kAddColumnFailed, L"检查表结构时添加列失败,SQL:%s",
                      UTF8ToWide(alter).c_str());
    }
  }
  return true;
}

bool DAOBase::PostCommand(const std::wstring& sql) {
  if (sql.empty() || !database_manager_)
    return false;
  return database_manager_->PostCommand(sql);
}

// Runs the table's select and gives the rows to |loader| on the database thread. Without |wait|
// the result tells only how handing over the query went, and the loader's own result is dropped;
// with |wait| the loader's result is passed through the completion.
bool DAOBase::RunLoad(RowLoader loader, bool wait) {
  if (!database_manager_)
    return false;
  if (!wait) {
    return database_manager_->Query(
        BuildSelectSql(),
        [loader = std::move(loader)](sql::Statement* statement) {
          loader(statement);
        });
  }
  // The query would be queued behind the very task that is waiting for it.
  if (database_manager_->IsDatabaseThread()) {
    LOG(ERROR) << "A waiting load of " << GetTableName()
               << " on the database thread would never end.";
    return false;
  }
  // The notifier lives only inside the reader: when the reader is dropped
  // without running (posting failed) or stops on an exception, the wait
  // still ends.
  auto completion = std::make_shared<QueryCompletion>();
  database_manager_->Query(
      BuildSelectSql(),
      [loader = std::move(loader), notifier = completion->NewNotifier()](
          sql::Statement* statement) { notifier->Finish(loader(statement)); });
  return completion->Wait();
}
