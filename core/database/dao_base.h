// The base of every data-access object: one table of the database, declared
// by the derived class (name, columns with their SQL definitions, key
// columns) and turned here into SQL text. Writes and reads go through the
// DatabaseManager, which runs them on its own thread.

#ifndef CORE_DATABASE_DAO_BASE_H_
#define CORE_DATABASE_DAO_BASE_H_

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/synchronization/lock.h"
#include "core/database/bound_write.h"
#include "core/database/sql_value.h"

namespace sql {
class Connection;
class Statement;
}  // namespace sql

class DatabaseManager;

class DAOBase : public std::enable_shared_from_this<DAOBase> {
 public:
  // (column name, definition such as "integer NOT NULL DEFAULT 0").
  typedef std::vector<std::pair<std::wstring, std::wstring>> ColumnList;
  typedef std::vector<std::wstring> KeyColumnList;
  // (column name, value) in column order.
  typedef std::vector<std::pair<std::wstring, SqlValue>> ValueList;

  DAOBase();
  DAOBase(const DAOBase&) = delete;
  DAOBase& operator=(const DAOBase&) = delete;
  virtual ~DAOBase();

  virtual std::wstring GetTableName() const = 0;
  // Appends the table's columns in table order. The base appends nothing.
  virtual bool GetColumns(ColumnList* columns);
  // Appends the primary-key columns. The base appends nothing: a table
  // without key columns is never updated.
  virtual void GetKeyColumns(KeyColumnList* key_columns);

  // "Select a, b From T".
  std::wstring BuildSelectSql() const;
  // "Insert  Into T(a,b) values(1,'x');" without the "_id" column, which
  // the database numbers itself. Empty for an empty list or one longer than
  // the column list.
  std::wstring BuildInsertSql(const ValueList& values) const;
  // "Update T Set b='x' where a=1": key columns become the condition. Empty
  // for an empty or too long list, or when no key column is among it.
  std::wstring BuildUpdateSql(const ValueList& values) const;
  // " where a=1 And b=2".
  std::wstring BuildWhereClause(const ValueList& conditions) const;
  std::wstring BuildDeleteSql(const ValueList& conditions) const;
  // "Create TABLE T(a integer NOT NULL,...,Constraint PK_T Primary Key (a))".
  std::wstring BuildCreateTableSql() const;
  // The value as it is written into a statement (quoted when it is text).
  static std::wstring EscapeSqlValue(const SqlValue& value);
  // The writes of BuildInsertSql and BuildUpdateSql with the values bound
  // instead of written in (ToText gives those texts); the same columns give
  // the same shared statement. Empty where those texts are.
  BoundWrite BindInsert(ValueList values) const;
  BoundWrite BindUpdate(ValueList values) const;

  // Creates the table, or adds the declared columns it lacks. On the
  // database thread, inside a transaction.
  bool EnsureTable(sql::Connection* connection);

  DatabaseManager* database_manager() const { return database_manager_; }
  const ColumnList& columns() const { return columns_; }
  const KeyColumnList& key_columns() const { return key_columns_; }

 protected:
  // Reads the rows of the table's SELECT; true when every row was read.
  typedef std::function<bool(sql::Statement*)> RowLoader;

  // Queues |sql| on the database thread. False when it is empty or the
  // table is not registered.
  bool PostCommand(const std::wstring& sql);
  // Runs the table's SELECT with |loader| on the database thread. With
  // |wait| blocks until the loader finished or was dropped unrun, and
  // answers whether every row was read; never waits on the database thread
  // itself (that would never end).
  bool RunLoad(RowLoader loader, bool wait);

 private:
  friend class DatabaseManager;

  // Writes a value into a statement's text.
  typedef std::wstring (*Literal)(const SqlValue& value);
  // The last statement bound for a list of columns.
  struct CachedText {
    std::vector<std::wstring> columns;
    std::shared_ptr<const std::string> statement;
  };

  std::wstring InsertText(const ValueList& values, Literal literal) const;
  std::wstring UpdateText(const ValueList& values, Literal literal) const;
  std::wstring WhereText(const ValueList& conditions, Literal literal) const;
  bool IsKeyColumn(const std::wstring& name) const;
  std::shared_ptr<const std::string> CachedStatement(const ValueList& values,
                                                     CachedText* cached) const;

  // Set once by DatabaseManager::InitTable, on the registering thread,
  // before other threads can reach the object.
  DatabaseManager* database_manager_ = nullptr;
  ColumnList columns_;
  KeyColumnList key_columns_;
  // Writes are bound on any thread that writes the table.
  mutable base::Lock cached_lock_;
  mutable CachedText insert_;  // Under |cached_lock_|.
  mutable CachedText update_;  // Under |cached_lock_|.
};

#endif  // CORE_DATABASE_DAO_BASE_H_
