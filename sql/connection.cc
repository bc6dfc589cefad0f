/*
 * Wraps one SQLite database handle: opens and tunes it, runs SQL, hands out compiled statements
 * and lets transactions nest. A non-null db_ marks the connection as open. Statements are shared
 * references, either cached by StatementID or made afresh; raw pointers to live ones sit in
 * open_statements_, so that closing can detach those still held elsewhere. SQLite sees only the
 * outermost transaction level; the inner ones are a counter plus a flag that dooms the whole. The
 * two quoting helpers at the end build SQL text without needing a connection.
 */
#include "sql/connection.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

#include "sql/statement.h"

namespace sql {

namespace {

// Busy time-out of the pragmas run while opening.
constexpr std::chrono::milliseconds kOpenPragmaTimeout(1000);

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
  Close();
}

bool Connection::Open(const std::string& path_utf8) {
  if (db_)
    return false;  // Already open; the open connection stays as it is.
  // Binds the checker to the thread that opens, so the object may be constructed on one thread and
  // used on another.
  thread_checker_.DetachFromThread();
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);

  // One thread uses the connection (the checker above): SQLite's own lock
  // around every call, a column read included, buys nothing.
  int err = sqlite3_open_v2(
      path_utf8.c_str(), &db_,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
      nullptr);
  if (err != SQLITE_OK) {
    OnSqliteError(err, nullptr);
    // SQLite hands out a handle even when opening fails; it must be closed.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // Result codes now carry detail in their upper bits, so comparing one with a primary code such
  // as SQLITE_BUSY needs a mask of 0xff.
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout_.count()));

  if (exclusive_locking_)
    Execute("PRAGMA locking_mode=EXCLUSIVE");

  char pragma[64];
  // Comes before anything that could create the database, because SQLite fixes the page size of a
  // new file when it first writes it.
  if (page_size_ > 0) {
    std::snprintf(pragma, sizeof(pragma), "PRAGMA page_size=%d", page_size_);
    ExecuteWithTimeout(pragma, kOpenPragmaTimeout);
  }
  // Negative sizes are let through: SQLite reads -2000 as about 2000 KiB, and 2000 as that many
  // pages.
  if (cache_size_ != 0) {
    std::snprintf(pragma, sizeof(pragma), "PRAGMA cache_size=%d", cache_size_);
    ExecuteWithTimeout(pragma, kOpenPragmaTimeout);
  }
  if (!ExecuteWithTimeout("PRAGMA secure_delete=ON", kOpenPragmaTimeout)) {
    Close();
    return false;
  }
  return true;
}

void Connection::Close() {
  statement_cache_.clear();
  // Statements still held elsewhere would keep SQLite from closing the file
  // and would later reach a freed handle: finalize them now.
  std::vector<StatementRef*> leftovers(open_statements_.begin(),
                                       open_statements_.end());
  // Emptied before the loop, which walks a copy, so a reference that unregisters itself while
  // detaching cannot invalidate the iteration.
  open_statements_.clear();
  for (StatementRef* ref : leftovers)
    ref->Detach();
  if (db_) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  transaction_nesting_ = 0;
  needs_rollback_ = false;
}

bool Connection::Execute(const char* sql) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!db_)
    return false;
  // Runs each statement in the text up to the first error and discards any rows.
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Connection::ExecuteWithTimeout(const char* sql,
                                    std::chrono::milliseconds timeout) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!db_)
    return false;
  sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
  bool ok = Execute(sql);
  sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout_.count()));
  return ok;
}

// May be called before Open, which applies the stored value.
void Connection::SetBusyTimeout(std::chrono::milliseconds timeout) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  busy_timeout_ = timeout;
  if (db_)
    sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout_.count()));
}

bool Connection::BeginTransaction() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (needs_rollback_)
    return false;  // An inner level was rolled back; the outer must end first.
  if (transaction_nesting_ == 0) {
    needs_rollback_ = false;
    Statement begin(GetCachedStatement(SQL_FROM_HERE, "BEGIN TRANSACTION"));
    if (!begin.Run())
      return false;
  }
  // Counted only once BEGIN has succeeded, so a failed call needs no matching commit or rollback.
  ++transaction_nesting_;
  return true;
}

void Connection::RollbackTransaction() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (transaction_nesting_ == 0)
    return;
  --transaction_nesting_;
  // An inner level cannot be undone alone. Begin, Begin, Rollback, Commit takes the count 1, 2, 1,
  // 0: the rollback sets the flag, and the last commit sends ROLLBACK and returns false.
  if (transaction_nesting_ > 0) {
    needs_rollback_ = true;
    return;
  }
  DoRollback();
}

bool Connection::CommitTransaction() {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (transaction_nesting_ == 0)
    return false;
  --transaction_nesting_;
  if (transaction_nesting_ > 0)
    return !needs_rollback_;
  if (needs_rollback_) {
    DoRollback();
    return false;
  }
  Statement commit(GetCachedStatement(SQL_FROM_HERE, "COMMIT"));
  return commit.Run();
}

bool Connection::DoRollback() {
  needs_rollback_ = false;
  Statement rollback(GetCachedStatement(SQL_FROM_HERE, "ROLLBACK"));
  if (!rollback.is_valid())
    return false;
  return rollback.Run();
}

std::shared_ptr<StatementRef> Connection::GetCachedStatement(
    const StatementID& id,
    const char* sql) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  // The lookup ignores the SQL text, so an id must always stand for the same statement. Holders of
  // one id share one statement, and asking again rewinds it for all of them.
  auto it = statement_cache_.find(id);
  if (it != statement_cache_.end()) {
    // Rewound for the new user; its bindings stay in place.
    if (it->second->is_valid())
      sqlite3_reset(it->second->stmt());
    return it->second;
  }
  std::shared_ptr<StatementRef> ref = GetUniqueStatement(sql);
  // A statement that failed to compile is not kept, so the next request compiles it again.
  if (ref->is_valid())
    statement_cache_[id] = ref;
  return ref;
}

// Never returns a null pointer: when closed or on an SQL error, the reference holds a null
// statement, which callers detect with is_valid().
std::shared_ptr<StatementRef> Connection::GetUniqueStatement(const char* sql) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!db_)
    return std::make_shared<StatementRef>(nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  int err = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (err != SQLITE_OK) {
    OnSqliteError(err, nullptr);
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  return std::make_shared<StatementRef>(this, stmt);
}

// The name is compared case-sensitively, although SQLite's own table lookup is not: a table
// created as "Songs" is not found as "songs". Views and temporary tables are not found either.
bool Connection::DoesTableExist(const char* table_name) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  Statement statement(GetUniqueStatement(
      "SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
  if (!statement.BindString(0, table_name))
    return false;
  return statement.Step();
}

int64_t Connection::GetLastInsertRowId() const {
  return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int Connection::GetLastChangeCount() const {
  return db_ ? sqlite3_changes(db_) : 0;
}

const char* Connection::GetErrorMessage() const {
  if (!db_)
    return "sql::Connection has no connection.";
  // SQLite owns this text and may overwrite it on the next call on the handle; copy it to keep it.
  return sqlite3_errmsg(db_);
}

int Connection::GetErrorCode() const {
  return db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
}

int Connection::OnSqliteError(int err, Statement* stmt) {
  return err;
}

void Connection::StatementRefCreated(StatementRef* ref) {
  open_statements_.insert(ref);
}

// Must run before the reference is destroyed, or Close would call Detach on a dangling pointer.
void Connection::StatementRefDeleted(StatementRef* ref) {
  open_statements_.erase(ref);
}

std::string QuoteString(const std::string& text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back('\'');
  for (char c : text) {
    // SQLite would stop reading the SQL text at a NUL, losing the closing quote.
    if (c == '\0')
      continue;
    // Doubling escapes the quote: it's becomes 'it''s'.
    if (c == '\'')
      quoted.push_back('\'');
    quoted.push_back(c);
  }
  quoted.push_back('\'');
  return quoted;
}

std::string QuoteIdentifier(const std::string& name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.push_back('"');
  for (char c : name) {
    if (c == '\0')
      continue;
    // Here the double quote is the one doubled: a"b becomes "a""b", while single quotes pass
    // unchanged.
    if (c == '"')
      quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace sql
