// A prepared statement: bind parameters by 0-based index, then Step through
// rows or Run a command. An invalid statement (preparing failed) answers
// false to every step and bind and 0 or empty text to every column read.

#ifndef SQL_STATEMENT_H_
#define SQL_STATEMENT_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "sql/statement_ref.h"

namespace sql {

class Statement {
 public:
  Statement();
  explicit Statement(std::shared_ptr<StatementRef> ref);
  ~Statement();

  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Resets the current statement and takes |ref| instead.
  void Assign(std::shared_ptr<StatementRef> ref);

  bool is_valid() const { return ref_ && ref_->is_valid(); }
  bool Succeeded() const { return succeeded_; }

  // For statements without rows: true when SQLite answered "done".
  bool Run();
  // True when a row was produced.
  bool Step();
  // Clears the bindings and rewinds the statement.
  void Reset();

  bool BindNull(int col);
  bool BindInt(int col, int value);
  bool BindInt64(int col, int64_t value);
  bool BindDouble(int col, double value);
  bool BindString(int col, const std::string& value);

  int ColumnCount() const;
  bool ColumnIsNull(int col) const;
  int ColumnInt(int col) const;
  int64_t ColumnInt64(int col) const;
  double ColumnDouble(int col) const;
  std::string ColumnString(int col) const;
  std::wstring ColumnString16(int col) const;

 private:
  int CheckError(int err);

  std::shared_ptr<StatementRef> ref_;
  bool succeeded_ = false;
};

}  // namespace sql

#endif  // SQL_STATEMENT_H_
