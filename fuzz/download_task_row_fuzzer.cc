// Rows of the download and cache task tables as a damaged or foreign
// database may hold them: every column of any type and value, read back
// into a task record.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/download/download_task.h"
#include "fuzz_input.h"
#include "fuzzed_row.h"
#include "sql/connection.h"
#include "sql/statement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  sql::Connection db;
  if (!db.Open(":memory:") ||
      !db.Execute("CREATE TABLE t(c0, c1, c2, c3, c4, c5, c6)")) {
    return 0;
  }
  sql::Statement insert(
      db.GetUniqueStatement("INSERT INTO t VALUES(?, ?, ?, ?, ?, ?, ?)"));
  fuzz::BindFuzzedValues(&in, &insert, 7, 600);
  if (!insert.Run())
    return 0;
  sql::Statement select(db.GetUniqueStatement("SELECT * FROM t"));
  if (!select.Step())
    return 0;
  DAODownloadTask table(nullptr);
  DAODownloadTask::ItemPtr task = table.RowToItem(&select);
  if (!task)
    return 0;
  if (task->SongId < 1)
    __builtin_trap();
  const bool complete = task->FileSize != 0 && task->FileSize == task->Size;
  if (task->IsComplete() != complete)
    __builtin_trap();
  const uint32_t percent = task->Percent();
  if (complete && percent != 100)
    __builtin_trap();
  return 0;
}
