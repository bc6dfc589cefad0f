// One prepared SQLite statement shared between the connection's cache and
// the statements that use it. The last reference finalizes it.

#ifndef SQL_STATEMENT_REF_H_
#define SQL_STATEMENT_REF_H_

struct sqlite3_stmt;

namespace sql {

class Connection;

class StatementRef {
 public:
  // An invalid reference (preparing failed) has a null |stmt|. Registers
  // itself with |connection| when one is given.
  StatementRef(Connection* connection, sqlite3_stmt* stmt);
  ~StatementRef();

  StatementRef(const StatementRef&) = delete;
  StatementRef& operator=(const StatementRef&) = delete;

  bool is_valid() const { return stmt_ != nullptr; }
  Connection* connection() const { return connection_; }
  sqlite3_stmt* stmt() const { return stmt_; }

  // Finalizes the statement and forgets the connection; used when the
  // connection closes while a statement is still held somewhere.
  void Detach();

 private:
  Connection* connection_;
  sqlite3_stmt* stmt_;
};

}  // namespace sql

#endif  // SQL_STATEMENT_REF_H_
