// Writes gathered on one thread and handed to the database thread in one
// task: a task per row kept the writer posting, and the database thread
// waking, once for every song of an import. The writes keep their order
// and join the queue as separate statements, so they commit in the database's
// next transaction together and a statement the database refuses costs
// only itself.
//
//   CommandBatch rows(dao->database_manager());
//   for (const SongItem& song : songs)
//     dao->UpdateItem(song, &rows);
//   // Posted when full and when |rows| goes out of scope.

#ifndef CORE_DATABASE_COMMAND_BATCH_H_
#define CORE_DATABASE_COMMAND_BATCH_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "core/database/bound_write.h"

class DatabaseManager;

class CommandBatch {
 public:
  // Rows a batch holds before it posts them: enough that the tasks are
  // few, few enough that the database thread starts on them early.
  static constexpr size_t kDefaultCapacity = 256;

  // A null |database| drops what is added (a table never registered).
  explicit CommandBatch(DatabaseManager* database,
                        size_t capacity = kDefaultCapacity);
  CommandBatch(const CommandBatch&) = delete;
  CommandBatch& operator=(const CommandBatch&) = delete;
  // Posts what is left.
  ~CommandBatch();

  // False for an empty write or without a database; posts the batch once
  // it holds |capacity| writes.
  bool Add(BoundWrite write);
  bool Add(const std::wstring& sql) { return Add(BoundWrite(sql)); }
  // Hands the writes added so far to the database thread, in one task.
  void Post();

  size_t size() const { return writes_.size(); }

 private:
  DatabaseManager* const database_;
  const size_t capacity_;
  std::vector<BoundWrite> writes_;
};

#endif  // CORE_DATABASE_COMMAND_BATCH_H_
