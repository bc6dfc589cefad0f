// Writes rows, and rewrites older ones, through the database manager as
// fast as it commits them, until it is killed. After each commit has returned
// it prints "committed <id>\n" on stdout, <id> being the highest row id that
// commit made durable, so a test that kills it knows which rows must survive.
//
// Usage: db_child <database path> <first id>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/database/dao_base_template_item.h"
#include "core/database/database_manager.h"

namespace {

// Statements posted but not yet committed; the writer waits above this.
const int64_t kMaxPending = 20000;
// Stops on its own if nobody kills it, after the suite's limit for a test:
// a loaded machine may stretch the work its test waits for over minutes.
const int kMaxSeconds = 600;
// Each new row is followed by this many rewrites of random older rows.
const int kUpdatesPerInsert = 2;
const size_t kPayloadLength = 1000;

struct Row {
  int64_t id = 0;
  std::wstring payload;
};

class RowDao : public DaoBaseTemplateItem<Row> {
 public:
  std::wstring GetTableName() const override { return L"KillTest"; }
  bool GetColumns(ColumnList* columns) override {
    columns->emplace_back(L"Id", L"integer NOT NULL");
    columns->emplace_back(L"Payload", L"nvarchar(512) NOT NULL DEFAULT''");
    return true;
  }
  void GetKeyColumns(KeyColumnList* key_columns) override {
    key_columns->push_back(L"Id");
  }
  ValueList ItemToValues(const Row& row) override {
    return {{L"Id", row.id}, {L"Payload", row.payload}};
  }
  ItemPtr RowToItem(sql::Statement* statement) override { return nullptr; }
};

class Progress {
 public:
  explicit Progress(int64_t first_id) : first_id_(first_id) {}

  // On the database thread, after a commit returned.
  void OnCommitted(size_t statements) {
    int64_t last_id;
    {
      base::AutoLock lock(lock_);
      committed_ += static_cast<int64_t>(statements);
      // Statements commit in the order they were posted: each row's insert
      // and then its updates.
      const int64_t rows =
          (committed_ + kUpdatesPerInsert) / (kUpdatesPerInsert + 1);
      last_id = first_id_ + rows - 1;
    }
    char line[64];
    int length = snprintf(line, sizeof(line), "committed %lld\n",
                          static_cast<long long>(last_id));
    // Straight to the pipe: nothing is left in a buffer when the kill comes.
    if (write(STDOUT_FILENO, line, length) != length)
      _exit(3);
    changed_.Broadcast();
  }

  void WaitForRoom(int64_t posted) {
    base::AutoLock lock(lock_);
    while (posted - committed_ >= kMaxPending)
      changed_.Wait();
  }

 private:
  const int64_t first_id_;
  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  int64_t committed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // Ends with the test that started it, killed or not.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 3) {
    fprintf(stderr, "usage: db_child <database path> <first id>\n");
    return 2;
  }
  const int64_t first_id = strtoll(argv[2], nullptr, 10);

  Progress progress(first_id);  // Outlives the manager's last commit.
  DatabaseManager manager(base::TimeDelta::FromMilliseconds(2));
  manager.SetCommitObserver(
      [&progress](size_t statements) { progress.OnCommitted(statements); });
  auto dao = std::make_shared<RowDao>();
  manager.InitTable(dao);
  if (!manager.Init(UTF8ToWide(argv[1]))) {
    fprintf(stderr, "db_child: the database did not open\n");
    return 1;
  }

  const base::TimeTicks end =
      base::TimeTicks::Now() + base::TimeDelta::FromSeconds(kMaxSeconds);
  const std::wstring filler(kPayloadLength, L'x');
  std::mt19937_64 random(first_id);
  int64_t posted = 0;
  for (int64_t id = first_id; base::TimeTicks::Now() < end; ++id) {
    progress.WaitForRoom(posted);
    Row row;
    row.id = id;
    row.payload = std::to_wstring(id) + filler;
    if (!dao->InsertItem(row))
      return 1;
    ++posted;
    // Rewrites of older rows all over the table: a commit then changes far
    // more pages than the cache holds, and SQLite writes some of them into
    // the file before the commit, which only the journal can undo.
    for (int i = 0; i < kUpdatesPerInsert; ++i) {
      row.id = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(id));
      row.payload =
          std::to_wstring(row.id) + L"-" + std::to_wstring(id) + filler;
      if (!dao->UpdateItem(row))
        return 1;
      ++posted;
    }
  }
  return 0;
}
