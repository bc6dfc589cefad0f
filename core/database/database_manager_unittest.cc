#include "core/database/database_manager.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/database/database_files.h"
#include "core/database/database_test_util.h"
#include "gtest/gtest.h"
#include "sql/connection.h"
#include "sql/statement.h"
#include "support/no_hang.h"

namespace {

using database_test::DownloadTaskDao;
using database_test::QueryIntegers;
using database_test::ReadFileBytes;
using database_test::ScopedTempFolder;
using database_test::WriteFileBytes;

const wchar_t kSelectIds[] = L"Select SongId From DownloadTask Order By SongId";
const base::TimeDelta kLongPeriod = base::TimeDelta::FromHours(1);
const base::TimeDelta kShortPeriod = base::TimeDelta::FromMilliseconds(20);

std::vector<int64_t> IdsOf(std::initializer_list<int64_t> ids) {
  return std::vector<int64_t>(ids);
}

// Writes a database holding DownloadTask rows with the given song ids.
void MakeDatabase(const FilePath& path, const std::vector<int64_t>& ids) {
  std::filesystem::create_directories(WideToUTF8(path.DirName().value()));
  sql::Connection connection;
  ASSERT_TRUE(connection.Open(WideToUTF8(path.value())));
  ASSERT_TRUE(connection.Execute(
      "Create TABLE DownloadTask(SongId integer NOT NULL,FilePath "
      "nvarchar(512) NOT NULL DEFAULT'',Constraint PK_DownloadTask Primary "
      "Key (SongId))"));
  ASSERT_TRUE(connection.BeginTransaction());
  for (int64_t id : ids) {
    ASSERT_TRUE(connection.Execute(
        ("Insert  Into DownloadTask(SongId,FilePath) values(" +
         std::to_string(id) + ",'x');")
            .c_str()));
  }
  ASSERT_TRUE(connection.CommitTransaction());
}

// Song ids read from a database file, outside any manager.
std::vector<int64_t> IdsInFile(const FilePath& path) {
  sql::Connection connection;
  std::vector<int64_t> ids;
  if (!connection.Open(WideToUTF8(path.value())))
    return ids;
  sql::Statement select(
      connection.GetUniqueStatement(WideToUTF8(kSelectIds).c_str()));
  while (select.Step())
    ids.push_back(select.ColumnInt64(0));
  return ids;
}

// Records the manager's commits and lets a test wait for the next one. The
// manager's thread may still be inside the observer when a waiting test
// ends, so what the observer touches lives as long as the observer.
class CommitRecorder {
 public:
  explicit CommitRecorder(DatabaseManager* manager) {
    std::shared_ptr<State> state = state_;
    manager->SetCommitObserver([state](size_t statements) {
      base::AutoLock lock(state->lock);
      state->batches.push_back(statements);
      state->times.push_back(base::TimeTicks::Now());
      state->committed.Signal();
    });
  }

  // Waits for a commit not yet waited for.
  bool WaitForCommit() {
    if (!state_->committed.TimedWait(
            base::TimeDelta::FromMilliseconds(test_support::kNoHangMs)))
      return false;
    state_->committed.Reset();
    return true;
  }
  std::vector<size_t> batches() {
    base::AutoLock lock(state_->lock);
    return state_->batches;
  }
  std::vector<base::TimeTicks> times() {
    base::AutoLock lock(state_->lock);
    return state_->times;
  }

 private:
  struct State {
    base::Lock lock;
    std::vector<size_t> batches;
    std::vector<base::TimeTicks> times;
    base::WaitableEvent committed{true, false};
  };
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

class DatabaseManagerTest : public testing::Test {
 protected:
  FilePath folder() const { return temp_.path().Append(L"data"); }
  FilePath database() const { return folder().Append(L"qirvo.db"); }
  FilePath backup() const { return folder().Append(L"qirvo.bak"); }
  FilePath journal() const {
    return database_files::JournalPathFor(database());
  }

  ScopedTempFolder temp_;
};

// What Init makes of the files it finds. Data is set aside only when SQLite
// calls it damaged, and the backup always ends up a copy of what opened.
TEST(DatabaseManagerOpenTest, OpensRestoresOrStartsOver) {
  enum Content { kMissing, kEmpty, kGarbage, kGood };
  struct Case {
    const char* what;
    Content database;
    Content backup;
    std::vector<int64_t> expected_ids;
    size_t set_aside;
  } cases[] = {
      {"neither file", kMissing, kMissing, IdsOf({}), 0},
      {"empty database, good backup", kEmpty, kGood, IdsOf({3}), 0},
      {"damaged database, good backup", kGarbage, kGood, IdsOf({3}), 1},
      {"both damaged", kGarbage, kGarbage, IdsOf({}), 2},
      {"good database, damaged backup", kGood, kGarbage, IdsOf({1, 2}), 0},
      {"good database, older backup", kGood, kGood, IdsOf({1, 2}), 0},
  };
  const std::string garbage(8192, '\x5a');

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempFolder temp;
    const FilePath folder = temp.path().Append(L"data");
    const FilePath database = folder.Append(L"qirvo.db");
    const FilePath backup = folder.Append(L"qirvo.bak");
    if (c.database != kMissing || c.backup != kMissing)
      std::filesystem::create_directories(WideToUTF8(folder.value()));
    if (c.database == kEmpty) {
      ASSERT_TRUE(WriteFileBytes(database, ""));
    }
    if (c.database == kGarbage) {
      ASSERT_TRUE(WriteFileBytes(database, garbage));
    }
    if (c.database == kGood)
      MakeDatabase(database, IdsOf({1, 2}));
    if (c.backup == kGarbage) {
      ASSERT_TRUE(WriteFileBytes(backup, garbage));
    }
    if (c.backup == kGood)
      MakeDatabase(backup, IdsOf({3}));

    {
      DatabaseManager manager(kLongPeriod);
      ASSERT_TRUE(manager.Init(database.value()));
      EXPECT_FALSE(manager.Init(database.value())) << "already open";
      EXPECT_EQ(c.expected_ids, QueryIntegers(&manager, kSelectIds));
    }
    EXPECT_EQ(c.expected_ids, IdsInFile(backup));

    size_t set_aside = 0;
    for (const std::wstring& name : temp.List(L"data")) {
      if (name.find(L".corrupt-") == std::wstring::npos)
        continue;
      ++set_aside;
      EXPECT_EQ(garbage, ReadFileBytes(folder.Append(name))) << "kept whole";
    }
    EXPECT_EQ(c.set_aside, set_aside);
  }
}

TEST_F(DatabaseManagerTest, LeavesABusyDatabaseAlone) {
  MakeDatabase(database(), IdsOf({1}));
  MakeDatabase(backup(), IdsOf({2}));
  const std::string database_bytes = ReadFileBytes(database());
  const std::string backup_bytes = ReadFileBytes(backup());

  sql::Connection holder;
  ASSERT_TRUE(holder.Open(WideToUTF8(database().value())));
  ASSERT_TRUE(holder.Execute("BEGIN EXCLUSIVE"));
  {
    DatabaseManager manager(kLongPeriod);
    EXPECT_FALSE(manager.Init(database().value()));
  }
  EXPECT_EQ(database_bytes, ReadFileBytes(database()));
  EXPECT_EQ(backup_bytes, ReadFileBytes(backup()));
  EXPECT_EQ((std::vector<std::wstring>{L"qirvo.bak", L"qirvo.db"}),
            temp_.List(L"data"));

  // Once the other side lets go, the same files open.
  ASSERT_TRUE(holder.Execute("ROLLBACK"));
  holder.Close();
  DatabaseManager manager(kLongPeriod);
  ASSERT_TRUE(manager.Init(database().value()));
  EXPECT_EQ(IdsOf({1}), QueryIntegers(&manager, kSelectIds));
}

// A crash in the middle of a commit leaves pages of the unfinished
// transaction in the file and the old pages in the journal; opening must
// play the journal back, not throw it away.
TEST_F(DatabaseManagerTest, RollsBackAnInterruptedTransactionFromItsJournal) {
  const FilePath live_folder = temp_.path().Append(L"live");
  const FilePath live = live_folder.Append(L"qirvo.db");
  std::vector<int64_t> ids;
  for (int64_t id = 1; id <= 2000; ++id)
    ids.push_back(id);
  MakeDatabase(live, ids);
  const std::string committed = ReadFileBytes(live);

  sql::Connection writer;
  writer.set_cache_size(5);  // Spills changed pages into the file early.
  ASSERT_TRUE(writer.Open(WideToUTF8(live.value())));
  ASSERT_TRUE(writer.Execute("BEGIN"));
  ASSERT_TRUE(writer.Execute(
      "Update DownloadTask Set FilePath=hex(randomblob(200)), SongId=-SongId"));
  // The state a crash at this moment leaves on disk.
  std::filesystem::create_directories(WideToUTF8(folder().value()));
  std::filesystem::copy_file(WideToUTF8(live.value()),
                             WideToUTF8(database().value()));
  std::filesystem::copy_file(
      WideToUTF8(database_files::JournalPathFor(live).value()),
      WideToUTF8(journal().value()));
  ASSERT_TRUE(writer.Execute("ROLLBACK"));
  writer.Close();
  ASSERT_NE(committed, ReadFileBytes(database()))
      << "the file must hold uncommitted pages for this test to mean anything";
  ASSERT_GT(database_files::FileSize(journal()), 0);

  DatabaseManager manager(kLongPeriod);
  ASSERT_TRUE(manager.Init(database().value()));
  EXPECT_EQ(ids, QueryIntegers(&manager, kSelectIds));
  EXPECT_FALSE(std::filesystem::exists(WideToUTF8(journal().value())));
  for (const std::wstring& name : temp_.List(L"data"))
    EXPECT_EQ(std::wstring::npos, name.find(L".corrupt-")) << name;
}

// The one test that runs at the shipped period: both writes wait for the
// tick one second after the open and commit together. They are queued
// before the open, so that a loaded machine's pause between them cannot
// put a tick between them.
TEST_F(DatabaseManagerTest, CommitsQueuedWritesEverySecondInOneTransaction) {
  DatabaseManager manager;
  CommitRecorder recorder(&manager);
  auto dao = std::make_shared<DownloadTaskDao>();
  manager.InitTable(dao);
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{1, L"a", 0}));
  // A bad statement is logged and dropped; it undoes nothing else.
  ASSERT_TRUE(manager.PostCommand(L"Insert  Into NoSuchTable(a) values(1);"));
  const base::TimeTicks start = base::TimeTicks::Now();
  ASSERT_TRUE(manager.Init(database().value()));
  ASSERT_TRUE(recorder.WaitForCommit());

  EXPECT_EQ(std::vector<size_t>{2}, recorder.batches());
  EXPECT_GE((recorder.times()[0] - start).InMilliseconds(), 950);
  EXPECT_EQ(IdsOf({1}), QueryIntegers(&manager, kSelectIds));
}

// An idle program's database thread sleeps: the commit timer runs only
// from a queued write until the commit that empties the queue; writes
// queued before the open start it once the database is open.
TEST_F(DatabaseManagerTest, TheCommitTimerRunsOnlyWhileWritesWait) {
  DatabaseManager manager(kShortPeriod);
  CommitRecorder recorder(&manager);
  auto dao = std::make_shared<DownloadTaskDao>();
  manager.InitTable(dao);
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{1, L"a", 0}));
  EXPECT_FALSE(manager.IsCommitTimerRunning());  // Nothing open to commit to.
  ASSERT_TRUE(manager.Init(database().value()));
  ASSERT_TRUE(recorder.WaitForCommit());
  EXPECT_FALSE(manager.IsCommitTimerRunning());

  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{2, L"b", 0}));
  // The question goes after the write on the database thread; a loaded
  // machine may let the short period end first, and then the commit the
  // timer waited for has already been recorded.
  EXPECT_TRUE(manager.IsCommitTimerRunning() || recorder.batches().size() == 2);
  ASSERT_TRUE(recorder.WaitForCommit());
  EXPECT_FALSE(manager.IsCommitTimerRunning());
  EXPECT_EQ((std::vector<size_t>{1, 1}), recorder.batches());
  EXPECT_EQ(IdsOf({1, 2}), QueryIntegers(&manager, kSelectIds));
}

TEST_F(DatabaseManagerTest, QueriesSeeQueuedWritesAndReturnRows) {
  DatabaseManager manager(kLongPeriod);
  ASSERT_TRUE(manager.Init(database().value()));
  auto dao = std::make_shared<DownloadTaskDao>();
  manager.InitTable(dao);

  // An empty table: no record, an empty list.
  EXPECT_TRUE(dao->LoadAllItems(
      [](const DownloadTaskDao::ItemPtr&) { ADD_FAILURE(); }));
  size_t lists = 0;
  EXPECT_TRUE(dao->LoadAllItems([&lists](const DownloadTaskDao::ItemList& all) {
    EXPECT_TRUE(all.empty());
    ++lists;
  }));
  EXPECT_EQ(1u, lists);

  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{1, L"O'Brien", 1}));
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{2, L"b", 1}));
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{3, L"c", 1}));
  ASSERT_TRUE(dao->UpdateItem(database_test::DownloadTask{2, L"b2", 5}));
  ASSERT_TRUE(dao->DeleteItem(3));

  std::vector<database_test::DownloadTask> seen;
  ASSERT_TRUE(dao->LoadAllItems([&seen](const DownloadTaskDao::ItemPtr& item) {
    seen.push_back(*item);
  }));
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(1, seen[0].song_id);
  EXPECT_EQ(L"O'Brien", seen[0].file_path);
  EXPECT_EQ(2, seen[1].song_id);
  EXPECT_EQ(L"b2", seen[1].file_path);
  EXPECT_EQ(5, seen[1].quality);

  base::WaitableEvent loaded(true, false);
  size_t later = 0;
  ASSERT_TRUE(dao->LoadAllItems(
      [&](const DownloadTaskDao::ItemPtr&) {
        if (++later == 2)
          loaded.Signal();
      },
      DownloadTaskDao::kDontWait));
  EXPECT_TRUE(loaded.TimedWait(
      base::TimeDelta::FromMilliseconds(test_support::kNoHangMs)));
}

// SQLite counts the file's committed write transactions in its header.
uint32_t FileChangeCounter(const FilePath& path) {
  const std::string bytes = ReadFileBytes(path);
  if (bytes.size() < 28)
    return 0;
  uint32_t counter = 0;
  for (size_t i = 24; i < 28; ++i)
    counter = counter << 8 | static_cast<unsigned char>(bytes[i]);
  return counter;
}

class NamedRadioDao : public database_test::RadioChannelDao {
 public:
  NamedRadioDao(const wchar_t* name, bool broken)
      : name_(name), broken_(broken) {}
  std::wstring GetTableName() const override { return name_; }
  bool GetColumns(ColumnList* columns) override {
    RadioChannelDao::GetColumns(columns);
    if (broken_)
      columns->emplace_back(L"Bad", L"integer CHECK(");
    return true;
  }

 private:
  const wchar_t* name_;
  bool broken_;
};

// A new database's tables, registered together at a start, cost one write
// to the disk, not one each; a table that cannot be made keeps the others.
TEST_F(DatabaseManagerTest, TablesRegisteredTogetherAreMadeInOneWrite) {
  DatabaseManager manager(kLongPeriod);
  ASSERT_TRUE(manager.Init(database().value()));
  const uint32_t before = FileChangeCounter(database());
  auto downloads = std::make_shared<DownloadTaskDao>();
  auto radio = std::make_shared<NamedRadioDao>(L"RadioA", false);
  auto more = std::make_shared<NamedRadioDao>(L"RadioB", false);
  manager.InitTable(downloads);
  manager.InitTable(radio);
  manager.InitTable(more);
  const auto none = [](const DownloadTaskDao::ItemList&) {};
  ASSERT_TRUE(downloads->LoadAllItems(DownloadTaskDao::ItemListCallback(none)));
  EXPECT_EQ(before + 1, FileChangeCounter(database()));

  auto broken = std::make_shared<NamedRadioDao>(L"Broken", true);
  auto after_broken = std::make_shared<NamedRadioDao>(L"RadioC", false);
  manager.InitTable(broken);
  manager.InitTable(after_broken);
  const auto no_radio = [](const NamedRadioDao::ItemList&) {};
  EXPECT_FALSE(broken->LoadAllItems(NamedRadioDao::ItemListCallback(no_radio)));
  EXPECT_TRUE(
      after_broken->LoadAllItems(NamedRadioDao::ItemListCallback(no_radio)));
  EXPECT_TRUE(radio->LoadAllItems(NamedRadioDao::ItemListCallback(no_radio)));
}

TEST_F(DatabaseManagerTest, AStatementThatThrowsIsDroppedAndTheRestCommit) {
  const std::wstring bad = L"Insert  Into DownloadTask(SongId) values(2);";
  DatabaseManager manager(kShortPeriod);
  CommitRecorder recorder(&manager);
  auto runs_of_bad = std::make_shared<std::atomic<int>>(0);
  manager.SetStatementHookForTesting(
      [bad, runs_of_bad](const std::wstring& sql) {
        if (sql == bad) {
          ++*runs_of_bad;
          throw std::runtime_error("fault inside a statement");
        }
      });
  auto dao = std::make_shared<DownloadTaskDao>();
  manager.InitTable(dao);
  ASSERT_TRUE(manager.Init(database().value()));

  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{1, L"a", 0}));
  ASSERT_TRUE(manager.PostCommand(bad));
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{3, L"c", 0}));
  ASSERT_TRUE(recorder.WaitForCommit());
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{4, L"d", 0}));
  ASSERT_TRUE(recorder.WaitForCommit());

  EXPECT_EQ(IdsOf({1, 3, 4}), QueryIntegers(&manager, kSelectIds));
  EXPECT_EQ(1, runs_of_bad->load());
}

TEST_F(DatabaseManagerTest, WritesQueuedAtExitAreCommitted) {
  {
    DatabaseManager manager(kLongPeriod);
    auto dao = std::make_shared<DownloadTaskDao>();
    manager.InitTable(dao);
    ASSERT_TRUE(manager.Init(database().value()));
    ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{1, L"a", 0}));
    ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{2, L"b", 0}));
  }
  EXPECT_EQ(IdsOf({1, 2}), IdsInFile(database()));
}

// Another connection reading the file (a tool, a backup) holds its lock
// for a moment: a write waits for it rather than failing as locked, so the
// writes queued at exit are kept; a reader that never lets go costs them,
// but never the exit nor what was committed before.
TEST_F(DatabaseManagerTest, AReaderOfTheFileDelaysWritesButNeverTheExit) {
  MakeDatabase(database(), IdsOf({1}));
  const std::string path = WideToUTF8(database().value());
  for (const bool reader_lets_go : {true, false}) {
    SCOPED_TRACE(reader_lets_go ? "a moment's read" : "a read that stays");
    DatabaseManager manager(kLongPeriod);
    auto dao = std::make_shared<DownloadTaskDao>();
    manager.InitTable(dao);
    ASSERT_TRUE(manager.Init(database().value()));
    const int64_t id = reader_lets_go ? 2 : 3;
    ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{id, L"b", 0}));

    // The reader holds the file's shared lock on a thread of its own, for
    // 300 ms or until the exit is over.
    base::WaitableEvent holding(true, false), exit_over(true, false);
    std::thread reader([&] {
      sql::Connection connection;
      EXPECT_TRUE(connection.Open(path));
      EXPECT_TRUE(connection.Execute("BEGIN"));
      sql::Statement reading(
          connection.GetUniqueStatement(WideToUTF8(kSelectIds).c_str()));
      EXPECT_TRUE(reading.Step());
      holding.Signal();
      if (reader_lets_go)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      else
        exit_over.Wait();
      reading.Reset();
      connection.Execute("COMMIT");
    });
    holding.Wait();
    const auto start = std::chrono::steady_clock::now();
    manager.Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(10));
    exit_over.Signal();
    reader.join();
  }
  EXPECT_EQ(IdsOf({1, 2}), IdsInFile(database()));
}

// A caller waiting for rows is let go when its query can't run or its
// reader stops early, and hears that the load did not finish.
TEST_F(DatabaseManagerTest, WaitingLoadsEndWhenTheRowsNeverCome) {
  DatabaseManager manager(kLongPeriod);
  auto dao = std::make_shared<DownloadTaskDao>();
  manager.InitTable(dao);
  ASSERT_TRUE(manager.Init(database().value()));
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{1, L"a", 0}));
  ASSERT_TRUE(dao->InsertItem(database_test::DownloadTask{2, L"b", 0}));

  dao->set_throw_on_song(2);
  size_t rows = 0;
  EXPECT_FALSE(
      dao->LoadAllItems([&rows](const DownloadTaskDao::ItemPtr&) { ++rows; }));
  EXPECT_EQ(1u, rows);
  EXPECT_FALSE(dao->LoadAllItems(
      [](const DownloadTaskDao::ItemList&) { ADD_FAILURE(); }));

  // The thread still serves the next query.
  dao->set_throw_on_song(-1);
  EXPECT_TRUE(dao->LoadAllItems([](const DownloadTaskDao::ItemPtr&) {}));

  manager.Shutdown();
  EXPECT_FALSE(dao->LoadAllItems([](const DownloadTaskDao::ItemPtr&) {}));
  EXPECT_FALSE(dao->InsertItem(database_test::DownloadTask{5, L"e", 0}));
  EXPECT_EQ(IdsOf({1, 2}), IdsInFile(database()));
}

}  // namespace
