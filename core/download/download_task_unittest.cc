// The task record: its two tables in a database file, completeness, and
// the pool that holds released tasks for a minute before reuse.

#include "core/download/download_task.h"

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/utf_string_conversions.h"
#include "core/database/database_manager.h"
#include "core/download/download_manager.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

// The callback fills a local captured by reference, so this relies on LoadAllItems running it
// before it returns. A failed load is recorded but does not stop the test, so callers assert the
// count before they index the result.
std::vector<DownloadTaskPtr> LoadAll(DAODownloadTask* table) {
  std::vector<DownloadTaskPtr> tasks;
  EXPECT_TRUE(table->LoadAllItems(
      [&tasks](const DAODownloadTask::ItemList& all) { tasks = all; }));
  return tasks;
}

// The inner block writes and shuts down; everything after it reads the same file through new
// objects, so only what reached the disk can pass. Song 12 goes into both tables, which shows that
// the rows of one do not leak into the other.
TEST(DownloadTaskTest, TasksOutliveARestartInTheirOwnTables) {
  base::AtExitManager exit_manager;
  test_support::TempFolder folder;
  const std::wstring path = UTF8ToWide(folder.Path("qirvo.db"));
  {
    DatabaseManager database;
    ASSERT_TRUE(database.Init(path));
    auto downloads = std::make_shared<DAODownloadTask>(nullptr);
    auto caches = std::make_shared<DAOCacheTask>(nullptr);
    database.InitTable(downloads);
    database.InitTable(caches);
    DownloadTask kept(12, kDownloadTaskDownload, downloads.get(), nullptr);
    // Both kinds of quote and non-ASCII letters: text that comes back changed if it is ever pasted
    // into a statement or narrowed to one byte per character.
    kept.FilePath = L"/music/O'Brien - \"it's\" 中文.mp3";
    kept.FileSize = 4000000000u;  // above the signed 32-bit range
    kept.Size = 3999999999u;
    kept.Quality = 4;
    // A value this large loses its last digits if it passes through a double, and most of itself
    // in 32 bits.
    kept.AddTime = std::numeric_limits<int64_t>::max() - 1;
    ASSERT_TRUE(downloads->InsertItem(kept));
    // Inserted and deleted again before the shutdown, so the single row expected after reopening
    // also proves that the deletion lasted.
    DownloadTask dropped(13, kDownloadTaskDownload, downloads.get(), nullptr);
    ASSERT_TRUE(downloads->InsertItem(dropped));
    ASSERT_TRUE(downloads->DeleteItem(13));
    DownloadTask cached(12, kDownloadTaskOnlineListen, caches.get(), nullptr);
    cached.FileSize = 10;
    cached.Size = 4;
    ASSERT_TRUE(caches->InsertItem(cached));
    // The insert stored 4 of 10 bytes. The reloaded row counts as complete only if this update
    // replaced that 4 with 10.
    cached.Size = 10;
    ASSERT_TRUE(caches->UpdateItem(cached));
    database.Shutdown();
  }
  DatabaseManager database;
  ASSERT_TRUE(database.Init(path));
  auto downloads = std::make_shared<DAODownloadTask>(nullptr);
  auto caches = std::make_shared<DAOCacheTask>(nullptr);
  database.InitTable(downloads);
  database.InitTable(caches);

  std::vector<DownloadTaskPtr> loaded = LoadAll(downloads.get());
  ASSERT_EQ(1u, loaded.size());
  // Refers into the loaded list, so it must not be used once the list is assigned again for the
  // cache table.
  const DownloadTask& task = *loaded[0];
  EXPECT_EQ(12, task.SongId);
  EXPECT_EQ(kDownloadTaskDownload, task.Type);
  EXPECT_EQ(L"/music/O'Brien - \"it's\" 中文.mp3", task.FilePath);
  EXPECT_EQ(4000000000u, task.FileSize);
  EXPECT_EQ(3999999999u, task.Size);
  EXPECT_EQ(4, task.Quality);
  EXPECT_EQ(std::numeric_limits<int64_t>::max() - 1, task.AddTime);
  EXPECT_EQ(downloads.get(), task.table);
  EXPECT_EQ(kDownloadPaused, task.State);
  EXPECT_FALSE(task.IsComplete());

  loaded = LoadAll(caches.get());
  ASSERT_EQ(1u, loaded.size());
  EXPECT_EQ(kDownloadTaskOnlineListen, loaded[0]->Type);
  EXPECT_TRUE(loaded[0]->IsComplete());
  EXPECT_EQ(100u, loaded[0]->Percent());
  database.Shutdown();
}

// Completeness is start offset plus held bytes against a known file size: 40 + 60 reaches 100,
// while 0 + 99 does not. A size of 0 means unknown and never counts as complete, though 0 + 0
// equals it. In the last case 0x80000000 + 0x7fffffff gives exactly 0xffffffff, the highest sum
// that 32 bits hold.
TEST(DownloadTaskTest, CompleteMeansAKnownSizeFullyHeld) {
  struct Case {
    const char* name;
    uint32_t file_size, start, size;
    bool complete;
  };
  const Case cases[] = {
      {"nothing known", 0, 0, 0, false},
      {"all held", 100, 0, 100, true},
      {"from a seek position", 100, 40, 60, true},
      {"short", 100, 0, 99, false},
      {"near 4 GiB", 0xffffffffu, 0x80000000u, 0x7fffffffu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadTask task(1, kDownloadTaskOnlineListen, nullptr, nullptr);
    task.FileSize = c.file_size;
    task.SetStream(c.start, nullptr);
    task.Size = c.size;
    EXPECT_EQ(c.complete, task.IsComplete());
  }
}

// The online-listen observer reads the stream on the main loop while the
// manager's thread hands the task a new one for a seek: every read must get
// a whole stream, never one being released.
TEST(DownloadTaskTest, TheStreamIsReadWhileAnotherThreadReplacesIt) {
  DownloadTask task(1, kDownloadTaskOnlineListen, nullptr, nullptr);
  // Set before the thread starts, so that even the first read finds a stream.
  task.SetStream(0, std::make_shared<DownloadStream>(1));
  std::atomic<bool> done{false};
  std::thread replacer([&task, &done] {
    for (int i = 0; i < 20000; ++i)
      task.SetStream(0, std::make_shared<DownloadStream>(i));
    done = true;
  });
  size_t reads = 0;
  while (!done) {
    DownloadStreamPtr stream = task.GetStream();
    ASSERT_TRUE(stream);
    // The local pointer keeps this stream alive even if the other thread has replaced it in the
    // task by now.
    stream->SetTotalSize(10);
    ++reads;
  }
  replacer.join();
  EXPECT_GT(reads, 0u);
}

TEST(DownloadTaskTest, AReleasedTaskReturnsAfterAMinuteAsIfNew) {
  int64_t now = 5000;
  // The pool reads the clock through this reference, so the test moves time by changing the
  // variable.
  DownloadTaskPool pool([&now] { return now; });
  DAOCacheTask table(nullptr);
  DownloadTaskPtr task = pool.Take(1, kDownloadTaskDownload, nullptr, nullptr);
  task->FilePath = L"/d/1.qirvo.dl!";
  task->FileSize = 9;
  task->Size = 5;
  task->State = kDownloadDownloading;
  task->SetStream(3, std::make_shared<DownloadStream>(1));
  pool.Put(task);
  // The stream and its offset are gone as soon as the task is put back, not only when it is taken
  // again.
  EXPECT_FALSE(task->GetStream());
  EXPECT_EQ(0u, task->StartOffset);

  now += 59;
  DownloadTaskPtr fresh =
      pool.Take(2, kDownloadTaskOnlineListen, &table, nullptr);
  // The test still holds the first task, so a new one cannot happen to get the same address.
  EXPECT_NE(task, fresh);
  EXPECT_EQ(1u, pool.size());

  now += 1;
  DownloadTaskPtr reused =
      pool.Take(3, kDownloadTaskOnlineListen, &table, nullptr);
  // 5060 - 5000 = 60 seconds: the first moment at which the old object may come back.
  ASSERT_EQ(task, reused);
  EXPECT_EQ(0u, pool.size());
  EXPECT_EQ(3, reused->SongId);
  EXPECT_EQ(kDownloadTaskOnlineListen, reused->Type);
  EXPECT_EQ(&table, reused->table);
  EXPECT_EQ(kDownloadPaused, reused->State);
  EXPECT_EQ(0u, reused->FileSize);
  EXPECT_EQ(0u, reused->Size);
  EXPECT_TRUE(reused->FilePath.empty());
}

}  // namespace
