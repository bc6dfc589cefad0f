// One SQLite database connection with a statement cache and nested
// transactions. Not thread-safe: the owner keeps it on one thread, and every
// statement must be released before the connection closes (a statement still
// held then is detached and becomes invalid).

#ifndef SQL_CONNECTION_H_
#define SQL_CONNECTION_H_

#include <stdint.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/threading/thread_checker.h"
#include "sql/statement_id.h"
#include "sql/statement_ref.h"

struct sqlite3;

namespace sql {

class Statement;

class Connection {
 public:
  Connection();
  ~Connection();

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Set before Open; 0 keeps SQLite's default.
  void set_page_size(int page_size) { page_size_ = page_size; }
  void set_cache_size(int cache_size) { cache_size_ = cache_size; }
  void set_exclusive_locking() { exclusive_locking_ = true; }

  // Opens (creating when missing) the database at |path_utf8|. False when
  // already open or when the file can't be opened.
  bool Open(const std::string& path_utf8);
  void Close();
  // Hands the connection to the next thread that uses it, once the thread
  // that opened it has ended.
  void DetachFromThread() { thread_checker_.DetachFromThread(); }
  bool is_open() const { return db_ != nullptr; }

  // Runs one or more statements that return no rows. Callers put values in
  // through bound parameters or QuoteString, never as raw user text.
  bool Execute(const char* sql);
  // Runs |sql| waiting up to |timeout| for a lock another connection
  // holds, then goes back to the connection's own busy time-out.
  bool ExecuteWithTimeout(const char* sql, std::chrono::milliseconds timeout);
  // How long every later statement waits for a lock another connection
  // holds before it fails as busy (0, the default: not at all).
  void SetBusyTimeout(std::chrono::milliseconds timeout);

  // Transactions nest by count; one SQLite transaction spans the outermost
  // begin to its commit. A rolled-back inner level dooms the whole
  // transaction: the outer commit rolls back and returns false.
  bool BeginTransaction();
  void RollbackTransaction();
  bool CommitTransaction();
  int transaction_nesting() const { return transaction_nesting_; }

  // Returns the statement prepared for |id|, reset with its bindings kept,
  // preparing it on first use. The result may be invalid.
  std::shared_ptr<StatementRef> GetCachedStatement(const StatementID& id,
                                                   const char* sql);
  // A fresh prepared statement (possibly invalid).
  std::shared_ptr<StatementRef> GetUniqueStatement(const char* sql);

  bool DoesTableExist(const char* table_name);
  int64_t GetLastInsertRowId() const;
  int GetLastChangeCount() const;

  const char* GetErrorMessage() const;
  int GetErrorCode() const;

  // Called with every SQLite failure; returns |err| unchanged.
  int OnSqliteError(int err, Statement* stmt);

 private:
  friend class StatementRef;

  void StatementRefCreated(StatementRef* ref);
  void StatementRefDeleted(StatementRef* ref);
  bool DoRollback();

  // The thread that opened the connection: every statement runs there.
  base::ThreadChecker thread_checker_;
  sqlite3* db_ = nullptr;
  int page_size_ = 0;
  int cache_size_ = 0;
  bool exclusive_locking_ = false;
  std::chrono::milliseconds busy_timeout_{0};

  std::map<StatementID, std::shared_ptr<StatementRef>> statement_cache_;
  std::set<StatementRef*> open_statements_;

  int transaction_nesting_ = 0;
  bool needs_rollback_ = false;
};

// The text as an SQL string literal: single quotes doubled, enclosed in
// single quotes. NUL characters are dropped, since statement text ends there.
std::string QuoteString(const std::string& text);
// The name as an SQL identifier in double quotes (embedded ones doubled).
std::string QuoteIdentifier(const std::string& name);

}  // namespace sql

#endif  // SQL_CONNECTION_H_
