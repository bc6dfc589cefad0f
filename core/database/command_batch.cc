/*
 * Gathers writes and hands them to the database manager together when the batch is full, on
 * request, or at destruction.
 */
#include "core/database/command_batch.h"

#include <utility>

#include "core/database/database_manager.h"

CommandBatch::CommandBatch(DatabaseManager* database, size_t capacity)
    : database_(database), capacity_(capacity > 0 ? capacity : 1) {}

CommandBatch::~CommandBatch() {
  Post();
}

bool CommandBatch::Add(BoundWrite write) {
  if (write.empty() || !database_)
    return false;
  writes_.push_back(std::move(write));
  if (writes_.size() >= capacity_)
    Post();
  return true;
}

void CommandBatch::Post() {
  if (writes_.empty())
    return;
  std::vector<BoundWrite> batch;
  // |writes_| is emptied before the hand-over, so the destructor cannot post the same writes
  // again. |database_| is set here, because Add keeps nothing without one.
  batch.swap(writes_);
  database_->PostWrites(std::move(batch));
}
