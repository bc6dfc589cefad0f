// A writer killed with SIGKILL in the middle of its work must leave a
// database that opens, passes the integrity check and holds every
// transaction whose commit had returned.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/database/database_files.h"
#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "gtest/gtest.h"
#include "sql/statement.h"
#include "support/reporting_child.h"

namespace {

using database_test::QueryIntegers;
using database_test::ScopedTempFolder;

const int kDatabaseRounds = 5;
// Commits to see before the kill; more of them follow while the pipe is read.
const int kCommitsBeforeKill = 5;
// The kill comes this long after the last awaited report, a different
// moment each round, so that some land inside a commit.
const int kDatabaseKillDelayMs[kDatabaseRounds] = {3, 7, 11, 17, 29};

class Writer {
 public:
  // Starts the writer on |database|, numbering its rows from |first_id|.
  bool Start(const std::string& database, int64_t first_id) {
    return child_.Start(
        {QIRVO_BINARY_DIR "/bin/db_child", database, std::to_string(first_id)});
  }

  // Reads reports until |commits| more have come; false on time-out or end.
  bool WaitForCommits(int commits) {
    return child_.ReadUntil([&] { return commits_ >= commits; }, 30000);
  }

  // Goes on reading reports for |delay_ms|, then SIGKILL, then reads
  // every report the writer got out before it died.
  void KillAfterAndDrain(int delay_ms) { child_.KillAfterAndDrain(delay_ms); }

  int64_t last_committed_id() const { return last_committed_id_; }

 private:
  void OnLine(const std::string& line) {
    if (line.rfind("committed ", 0) == 0) {
      last_committed_id_ =
          std::max<int64_t>(last_committed_id_, std::stoll(line.substr(10)));
      ++commits_;
    }
  }

  int commits_ = 0;
  int64_t last_committed_id_ = 0;
  test_support::ReportingChild child_{
      [this](const std::string& line) { OnLine(line); }};
};

std::wstring IntegrityCheck(DatabaseManager* manager) {
  auto answer = std::make_shared<std::wstring>();
  auto done = std::make_shared<base::WaitableEvent>(true, false);
  manager->Query(L"PRAGMA integrity_check",
                 [answer, done](sql::Statement* statement) {
                   if (statement->Step())
                     *answer = statement->ColumnString16(0);
                   done->Signal();
                 });
  done->Wait();
  return *answer;
}

TEST(DatabaseKillTest, AKilledWriterKeepsEveryCommittedTransaction) {
  ScopedTempFolder temp;
  const FilePath database = temp.path().Append(L"qirvo.db");
  int64_t next_id = 1;
  int killed_with_journal = 0;

  for (int round = 0; round < kDatabaseRounds; ++round) {
    SCOPED_TRACE(round);
    int64_t reported;
    {
      Writer writer;
      ASSERT_TRUE(writer.Start(WideToUTF8(database.value()), next_id));
      ASSERT_TRUE(writer.WaitForCommits(kCommitsBeforeKill));
      writer.KillAfterAndDrain(kDatabaseKillDelayMs[round]);
      reported = writer.last_committed_id();
    }
    ASSERT_GE(reported, next_id);
    if (database_files::FileSize(database_files::JournalPathFor(database)) > 0)
      ++killed_with_journal;

    DatabaseManager manager(base::TimeDelta::FromHours(1));
    ASSERT_TRUE(manager.Init(database.value()));
    for (const std::wstring& name : temp.List(L""))
      ASSERT_EQ(std::wstring::npos, name.find(L".corrupt-")) << name;
    EXPECT_EQ(L"ok", IntegrityCheck(&manager));
    // Every id up to the last reported one, each once.
    EXPECT_EQ(std::vector<int64_t>{reported},
              QueryIntegers(&manager,
                            L"Select count(distinct Id) From KillTest "
                            L"Where Id Between 1 And " +
                                std::to_wstring(reported)));
    std::vector<int64_t> highest =
        QueryIntegers(&manager, L"Select max(Id) From KillTest");
    ASSERT_EQ(1u, highest.size());
    EXPECT_GE(highest[0], reported);
    next_id = highest[0] + 1;
  }
  RecordProperty("KilledWithJournal", killed_with_journal);
}

}  // namespace
