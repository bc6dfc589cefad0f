/*
 * Ties a prepared statement to its connection: construction registers it, destruction deregisters
 * it before finalizing, and Detach clears both pointers so that a later destruction does nothing
 * more.
 */
#include "sql/statement_ref.h"

#include <sqlite3.h>

#include "sql/connection.h"

namespace sql {

StatementRef::StatementRef(Connection* connection, sqlite3_stmt* stmt)
    : connection_(connection), stmt_(stmt) {
  if (connection_)
    connection_->StatementRefCreated(this);
}

StatementRef::~StatementRef() {
  if (connection_)
    connection_->StatementRefDeleted(this);
  Detach();
}

void StatementRef::Detach() {
  connection_ = nullptr;
  if (stmt_) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

}  // namespace sql
