// Rows per second through the database manager's write queue, with the
// shipped one-second commit: a burst of INSERTs, then a burst of UPDATEs of
// the same rows, posted from one thread through a data-access object. For
// each burst it reports how fast the caller could post (writes never block
// their caller) and the end-to-end rate up to the commit that made the last
// row durable, with the number of commits that took.
//
// Usage: database_queue_bench [rows]

#include <stdio.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/database/dao_base_template_item.h"
#include "core/database/database_manager.h"

namespace {

struct Song {
  int64_t id = 0;
  std::wstring title;
  int play_count = 0;
};

class SongDao : public DaoBaseTemplateItem<Song> {
 public:
  std::wstring GetTableName() const override { return L"BenchSong"; }
  bool GetColumns(ColumnList* columns) override {
    columns->emplace_back(L"SongId", L"integer NOT NULL");
    columns->emplace_back(L"Title", L"nvarchar(256) NOT NULL DEFAULT''");
    columns->emplace_back(L"PlayCount", L"integer NOT NULL DEFAULT 0");
    return true;
  }
  void GetKeyColumns(KeyColumnList* key_columns) override {
    key_columns->push_back(L"SongId");
  }
  ValueList ItemToValues(const Song& song) override {
    return {{L"SongId", song.id},
            {L"Title", song.title},
            {L"PlayCount", song.play_count}};
  }
  ItemPtr RowToItem(sql::Statement* statement) override { return nullptr; }
};

class CommitCounter {
 public:
  void OnCommitted(size_t statements) {
    std::lock_guard<std::mutex> lock(mutex_);
    statements_ += statements;
    ++commits_;
    changed_.notify_all();
  }
  // Waits until |statements| in all have been committed; the commits so far.
  int64_t WaitFor(int64_t statements) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return statements_ >= statements; });
    return commits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t statements_ = 0;
  int64_t commits_ = 0;
};

double Seconds(base::TimeTicks start, base::TimeTicks end) {
  return (end - start).InMicroseconds() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t rows = argc > 1 ? atoll(argv[1]) : 200000;
  char folder[] = "/tmp/database_queue_bench_XXXXXX";
  if (!mkdtemp(folder))
    return 1;
  const std::string database = std::string(folder) + "/qirvo.db";

  CommitCounter counter;  // Outlives the manager's last commit.
  {
    DatabaseManager manager;  // The shipped one-second commit.
    manager.SetCommitObserver(
        [&counter](size_t statements) { counter.OnCommitted(statements); });
    auto dao = std::make_shared<SongDao>();
    manager.InitTable(dao);
    if (!manager.Init(UTF8ToWide(database))) {
      fprintf(stderr, "the database did not open\n");
      return 1;
    }

    int64_t committed_before = 0;
    int64_t commits_before = 0;
    for (int pass = 0; pass < 2; ++pass) {
      const bool insert = pass == 0;
      const base::TimeTicks start = base::TimeTicks::HighResNow();
      for (int64_t id = 1; id <= rows; ++id) {
        Song song;
        song.id = id;
        song.title = L"Song title number " + std::to_wstring(id);
        song.play_count = pass;
        if (!(insert ? dao->InsertItem(song) : dao->UpdateItem(song)))
          return 1;
      }
      const base::TimeTicks posted = base::TimeTicks::HighResNow();
      const int64_t commits = counter.WaitFor(committed_before + rows);
      const base::TimeTicks done = base::TimeTicks::HighResNow();
      printf(
          "%s: %lld rows, posted at %.0f rows/s, committed at %.0f rows/s "
          "end to end (%.2f s, %lld commits)\n",
          insert ? "insert" : "update", static_cast<long long>(rows),
          rows / Seconds(start, posted), rows / Seconds(start, done),
          Seconds(start, done),
          static_cast<long long>(commits - commits_before));
      committed_before += rows;
      commits_before = commits;
    }
  }
  std::filesystem::remove_all(folder);
  return 0;
}
