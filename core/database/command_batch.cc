#include "core/database/command_batch.h"

#include <utility>

#include "core/database/database_manager.h"

CommandBatch::CommandBatch(DatabaseManager* database, size_t capacity)
    : database_(database), capacity_(capacity > 0 ? capacity : 1) {}

CommandBatch::~CommandBatch() {
  Post();
}

bool CommandBatch::Add(std::wstring sql) {
  if (sql.empty() || !database_)
    return false;
  sqls_.push_back(std::move(sql));
  if (sqls_.size() >= capacity_)
    Post();
  return true;
}

void CommandBatch::Post() {
  if (sqls_.empty())
    return;
  std::vector<std::wstring> batch;
  batch.swap(sqls_);
  database_->PostCommands(std::move(batch));
}
