/*
 * Passes binds, steps and column reads to SQLite through a StatementRef that the connection's
 * cache may share. Calls on an invalid statement return before touching SQLite. Binds and steps go
 * through CheckError, which keeps the outcome in succeeded_ and reports failures to the
 * connection; column reads skip it and need a row from a preceding Step. The order is bind, step,
 * read, then Reset before binding again.
 */
#include "sql/statement.h"

#include <sqlite3.h>

#include <utility>

#include "sql/connection.h"
#include "sql/stored_text.h"

namespace sql {

Statement::Statement() = default;

Statement::Statement(std::shared_ptr<StatementRef> ref)
    : ref_(std::move(ref)) {}

Statement::~Statement() {
  // Cached statements outlive this object; leave them clean for the next user.
  Reset();
}

void Statement::Assign(std::shared_ptr<StatementRef> ref) {
  // The old statement is reset while still held, since the cache may hand it out again.
  Reset();
  ref_ = std::move(ref);
}

bool Statement::Run() {
  if (!is_valid())
    return false;
  // A statement that yields a row makes this false, though Succeeded is then true.
  return CheckError(sqlite3_step(ref_->stmt())) == SQLITE_DONE;
}

bool Statement::Step() {
  if (!is_valid())
    return false;
  // SQLITE_DONE gives false too, but with succeeded_ true, which tells the end of the rows from an
  // error.
  return CheckError(sqlite3_step(ref_->stmt())) == SQLITE_ROW;
}

void Statement::Reset() {
  if (is_valid()) {
    sqlite3_clear_bindings(ref_->stmt());
    // The result would only repeat the last step's error, which CheckError has already reported.
    sqlite3_reset(ref_->stmt());
  }
  succeeded_ = false;
}

bool Statement::BindNull(int col) {
  if (!is_valid())
    return false;
  // SQLite numbers parameters from 1 but result columns from 0, so only the binds add one.
  return CheckError(sqlite3_bind_null(ref_->stmt(), col + 1)) == SQLITE_OK;
}

bool Statement::BindInt(int col, int value) {
  if (!is_valid())
    return false;
  return CheckError(sqlite3_bind_int(ref_->stmt(), col + 1, value)) ==
         SQLITE_OK;
}

bool Statement::BindInt64(int col, int64_t value) {
  if (!is_valid())
    return false;
  return CheckError(sqlite3_bind_int64(ref_->stmt(), col + 1, value)) ==
         SQLITE_OK;
}

bool Statement::BindDouble(int col, double value) {
  if (!is_valid())
    return false;
  return CheckError(sqlite3_bind_double(ref_->stmt(), col + 1, value)) ==
         SQLITE_OK;
}

bool Statement::BindString(int col, const std::string& value) {
  if (!is_valid())
    return false;
  // SQLITE_TRANSIENT makes SQLite copy the text, so value may go away before the step.
  return CheckError(sqlite3_bind_text(ref_->stmt(), col + 1, value.data(),
                                      static_cast<int>(value.size()),
                                      SQLITE_TRANSIENT)) == SQLITE_OK;
}

int Statement::ColumnCount() const {
  return is_valid() ? sqlite3_column_count(ref_->stmt()) : 0;
}

bool Statement::ColumnIsNull(int col) const {
  return !is_valid() || sqlite3_column_type(ref_->stmt(), col) == SQLITE_NULL;
}

int Statement::ColumnInt(int col) const {
  return is_valid() ? sqlite3_column_int(ref_->stmt(), col) : 0;
}

int64_t Statement::ColumnInt64(int col) const {
  return is_valid() ? sqlite3_column_int64(ref_->stmt(), col) : 0;
}

double Statement::ColumnDouble(int col) const {
  return is_valid() ? sqlite3_column_double(ref_->stmt(), col) : 0.0;
}

std::string Statement::ColumnString(int col) const {
  if (!is_valid())
    return std::string();
  const char* text =
      reinterpret_cast<const char*>(sqlite3_column_text(ref_->stmt(), col));
  // Asked after sqlite3_column_text, which may convert the value to UTF-8 and so change its
  // length.
  int length = sqlite3_column_bytes(ref_->stmt(), col);
  if (!text || length <= 0)
    return std::string();
  return std::string(text, length);
}

std::wstring Statement::ColumnString16(int col) const {
  std::string text = ColumnString(col);
  return StoredTextToWide(text.data(), text.size());
}

int Statement::CheckError(int err) {
  succeeded_ = (err == SQLITE_OK || err == SQLITE_ROW || err == SQLITE_DONE);
  if (!succeeded_ && is_valid() && ref_->connection())
    return ref_->connection()->OnSqliteError(err, this);
  return err;
}

}  // namespace sql
