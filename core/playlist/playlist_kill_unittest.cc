// Lists changed in a burst by a process killed with SIGKILL: the database
// opens, passes the integrity check, and every list whose changes the
// process saw committed is there as it left it.

#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/database/database_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "sql/statement.h"
#include "support/reporting_child.h"
#include "support/temp_folder.h"

namespace {

const int kPlaylistRounds = 3;
const int kPlaylistReportsBeforeKill = 10;
// A different moment each round, so that some kills land in a commit.
const int kPlaylistKillDelayMs[kPlaylistRounds] = {3, 11, 29};

// A reported list: its name and (song id, sort id) in list order.
struct ReportedList {
  std::string name;
  std::vector<std::pair<long, long>> items;
};

class BurstChild {
 public:
  bool Start(const std::string& database, int round) {
    return child_.Start({QIRVO_BINARY_DIR "/bin/playlist_burst_child", database,
                         std::to_string(round)});
  }

  // Counts distinct list ids, not lines: a list reported twice is one entry in the map.
  bool WaitForReports(size_t count) {
    return child_.ReadUntil([&] { return lists_.size() >= count; }, 60000);
  }

  void KillAfter(int delay_ms) { child_.KillAfterAndDrain(delay_ms); }

  const std::map<long, ReportedList>& lists() const { return lists_; }

 private:
  // Reads a line such as "list 7 mix 5:0 6:1" as list 7, named mix, with song 5 at sort id 0 and
  // song 6 at sort id 1. Extraction stops at blanks, so a name must not contain any. A line that
  // does not begin in this form is ignored.
  void OnLine(const std::string& text) {
    std::istringstream line(text);
    std::string word;
    long list_id;
    ReportedList reported;
    if (!(line >> word >> list_id >> reported.name) || word != "list")
      return;
    while (line >> word) {
      size_t colon = word.find(':');
      reported.items.emplace_back(std::stol(word.substr(0, colon)),
                                  std::stol(word.substr(colon + 1)));
    }
    // A later report of the same list replaces the earlier one, so the last reported state is what
    // counts.
    lists_[list_id] = reported;
  }

  // Declared before |child_|, whose callback writes to it, so that it is destroyed after it.
  std::map<long, ReportedList> lists_;
  test_support::ReportingChild child_{
      [this](const std::string& line) { OnLine(line); }};
};

// Turns the callback query into a blocking one. It returns the first column of the first row, or
// empty text when there is no row.
std::wstring PlaylistQueryText(DatabaseManager* manager,
                               const std::wstring& sql) {
  // Held by the callback as well as by this function, so both objects last until the later of the
  // two is finished with them.
  auto answer = std::make_shared<std::wstring>();
  auto done = std::make_shared<base::WaitableEvent>(true, false);
  manager->Query(sql, [answer, done](sql::Statement* statement) {
    if (statement->Step())
      *answer = statement->ColumnString16(0);
    // Signalled with or without a row, otherwise the wait below would not end.
    done->Signal();
  });
  done->Wait();
  return *answer;
}

TEST(PlaylistKillTest, AKilledBurstKeepsEveryReportedList) {
  test_support::TempFolder folder;
  const std::string database = folder.Path("qirvo.db");
  // Carried over the rounds along with the database, so a list from the first round must also
  // survive the later kills.
  std::map<long, ReportedList> reported;
  for (int round = 0; round < kPlaylistRounds; ++round) {
    SCOPED_TRACE(round);
    {
      BurstChild child;
      ASSERT_TRUE(child.Start(database, round));
      ASSERT_TRUE(child.WaitForReports(kPlaylistReportsBeforeKill));
      child.KillAfter(kPlaylistKillDelayMs[round]);
      // Copied after the kill, so that lists reported during the delay are checked too.
      for (const auto& list : child.lists())
        reported[list.first] = list.second;
    }

    base::AtExitManager exit_manager;
    DatabaseManager manager(base::TimeDelta::FromHours(1));
    ASSERT_TRUE(manager.Init(folder.WidePath("qirvo.db")));
    EXPECT_EQ(L"ok", PlaylistQueryText(&manager, L"PRAGMA integrity_check"));
    // Both centers are given |manager|, which is declared before them and so is destroyed after
    // them.
    SongItemCenter songs(&manager, nullptr);
    PlaylistManager lists(&manager, &songs);
    lists.LoadPlaylists();
    // The built-in lists were made by the first round and kept.
    EXPECT_TRUE(lists.GetPlaylist(PlaylistManager::kFavouritesListId));
    for (const auto& expected : reported) {
      SCOPED_TRACE(expected.second.name);
      PlaylistPtr playlist = lists.GetPlaylist(expected.first);
      ASSERT_TRUE(playlist);
      EXPECT_EQ(UTF8ToWide(expected.second.name), playlist->GetName());
      std::vector<std::pair<long, long>> items;
      auto it = playlist->CreateIterator();
      for (it->First(); !it->IsDone(); it->Next())
        items.emplace_back(it->CurrentItem()->SongId,
                           it->CurrentItem()->SortId);
      // Equal only with the same songs in the same order and with the same sort ids.
      EXPECT_EQ(expected.second.items, items);
    }
  }
}

}  // namespace
