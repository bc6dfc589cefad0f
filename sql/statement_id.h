// Identifies the place in the source that asks for a cached statement, so two
// requests from the same place share one prepared statement.

#ifndef SQL_STATEMENT_ID_H_
#define SQL_STATEMENT_ID_H_

#include <cstring>

namespace sql {

class StatementID {
 public:
  StatementID(const char* file, int line) : file_(file), line_(line) {}

  bool operator<(const StatementID& other) const {
    if (line_ != other.line_)
      return line_ < other.line_;
    return std::strcmp(file_, other.file_) < 0;
  }

 private:
  const char* file_;
  int line_;
};

}  // namespace sql

#define SQL_FROM_HERE sql::StatementID(__FILE__, __LINE__)

#endif  // SQL_STATEMENT_ID_H_
