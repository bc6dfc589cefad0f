// An import killed with SIGKILL in the middle leaves a song table that
// opens, passes the integrity check and holds every song whose save the
// importer saw committed.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/at_exit.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "core/database/database_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "sql/statement.h"
#include "support/reporting_child.h"
#include "support/temp_folder.h"

namespace {

const int kImportRounds = 3;
const int kImportReportsBeforeKill = 20;
// A different moment each round, so that some kills land in a commit.
const int kImportKillDelayMs[kImportRounds] = {5, 13, 31};

// Starts the importer, reads its reports, kills it.
class Importer {
 public:
  bool Start(const std::string& database,
             const std::string& folder,
             long first) {
    return child_.Start({QIRVO_BINARY_DIR "/bin/song_import_child", database,
                         folder, std::to_string(first)});
  }

  bool WaitForReports(int count) {
    return child_.ReadUntil([&] { return reports_ >= count; }, 60000);
  }

  void KillAfter(int delay_ms) { child_.KillAfterAndDrain(delay_ms); }

  long saved() const { return saved_; }
  int reports() const { return reports_; }

 private:
  void OnLine(const std::string& line) {
    if (line.rfind("saved ", 0) == 0) {
      saved_ = std::max(saved_, std::stol(line.substr(6)));
      ++reports_;
    }
  }

  int reports_ = 0;
  long saved_ = 0;
  test_support::ReportingChild child_{
      [this](const std::string& line) { OnLine(line); }};
};

// Column 0 of the first row of |sql|.
std::wstring ImportQueryText(DatabaseManager* manager,
                             const std::wstring& sql) {
  auto answer = std::make_shared<std::wstring>();
  auto done = std::make_shared<base::WaitableEvent>(true, false);
  manager->Query(sql, [answer, done](sql::Statement* statement) {
    if (statement->Step())
      *answer = statement->ColumnString16(0);
    done->Signal();
  });
  done->Wait();
  return *answer;
}

TEST(SongImportKillTest, AKilledImportKeepsEverySavedSong) {
  test_support::TempFolder folder;
  const std::string database = folder.Path("qirvo.db");
  const std::string music = folder.Path("music");
  ASSERT_EQ(0, mkdir(music.c_str(), 0755));
  long next = 1;
  for (int round = 0; round < kImportRounds; ++round) {
    SCOPED_TRACE(round);
    long saved;
    {
      Importer importer;
      ASSERT_TRUE(importer.Start(database, music, next));
      ASSERT_TRUE(importer.WaitForReports(kImportReportsBeforeKill))
          << importer.reports() << " reports came";
      importer.KillAfter(kImportKillDelayMs[round]);
      saved = importer.saved();
    }
    ASSERT_GE(saved, next);

    base::AtExitManager exit_manager;
    DatabaseManager manager(base::TimeDelta::FromHours(1));
    ASSERT_TRUE(manager.Init(folder.WidePath("qirvo.db")));
    EXPECT_EQ(L"ok", ImportQueryText(&manager, L"PRAGMA integrity_check"));
    SongItemCenter center(&manager, nullptr);
    for (long id = 1; id <= saved; ++id) {
      SongItem song;
      ASSERT_TRUE(center.GetSongItemCopy(id, &song)) << id;
      // Song n is the file numbered n: no id was lost or given twice.
      EXPECT_EQ(
          test_support::Wide(music + "/song" + std::to_string(id) + ".mp3"),
          song.FileName);
    }
    // The next round goes on after the last song that made it.
    next = std::stol(
               ImportQueryText(&manager, L"Select max(SongId) From SongItem")) +
           1;
  }
}

}  // namespace
