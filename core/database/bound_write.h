// One queued write: a statement's text with a '?' for each value, and the
// values the database thread binds to it. A table's rows share one text,
// which the database thread prepares once and runs again for each row;
// parsing the same statement again for every row of an import was most of
// that thread's work. A plain text with no values runs as it is.

#ifndef CORE_DATABASE_BOUND_WRITE_H_
#define CORE_DATABASE_BOUND_WRITE_H_

#include <memory>
#include <string>
#include <vector>

#include "core/database/sql_value.h"

struct BoundWrite {
  BoundWrite();
  // A plain statement, stored text as the database reads it.
  explicit BoundWrite(const std::wstring& sql);
  BoundWrite(std::shared_ptr<const std::string> text,
             std::vector<SqlValue> bound);
  BoundWrite(BoundWrite&&);
  BoundWrite& operator=(BoundWrite&&);
  ~BoundWrite();

  bool empty() const { return !statement || statement->empty(); }
  // The same write as one text, each value written in as its literal: what
  // logs and the tests' statement hook see.
  std::wstring ToText() const;

  // UTF-8 (stored text), shared by the rows of a table; null when empty.
  std::shared_ptr<const std::string> statement;
  std::vector<SqlValue> values;
};

#endif  // CORE_DATABASE_BOUND_WRITE_H_
