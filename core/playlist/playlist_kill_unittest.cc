// Lists changed in a burst by a process killed with SIGKILL: the database
// opens, passes the integrity check, and every list whose changes the
// process saw committed is there as it left it.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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
#include "support/temp_folder.h"

extern char** environ;

namespace {

const int kRounds = 3;
const int kReportsBeforeKill = 10;
// A different moment each round, so that some kills land in a commit.
const int kKillDelayMs[kRounds] = {3, 11, 29};

// A reported list: its name and (song id, sort id) in list order.
struct ReportedList {
  std::string name;
  std::vector<std::pair<long, long>> items;
};

class BurstChild {
 public:
  bool Start(const std::string& database, int round) {
    int fds[2];
    if (pipe(fds) != 0)
      return false;
    read_fd_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string program = QIRVO_BINARY_DIR "/bin/playlist_burst_child";
    const std::string round_text = std::to_string(round);
    char* argv[] = {const_cast<char*>(program.c_str()),
                    const_cast<char*>(database.c_str()),
                    const_cast<char*>(round_text.c_str()), nullptr};
    int error =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    return error == 0;
  }

  ~BurstChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_fd_ >= 0)
      close(read_fd_);
  }

  bool WaitForReports(size_t count) {
    while (lists_.size() < count) {
      pollfd poll_fd = {read_fd_, POLLIN, 0};
      if (poll(&poll_fd, 1, 60000) != 1 || !ReadSome())
        return false;
    }
    return true;
  }

  void KillAfter(int delay_ms) {
    const base::TimeTicks kill_time =
        base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(delay_ms);
    for (base::TimeTicks now = base::TimeTicks::Now(); now < kill_time;
         now = base::TimeTicks::Now()) {
      pollfd poll_fd = {read_fd_, POLLIN, 0};
      int wait_ms = static_cast<int>((kill_time - now).InMilliseconds()) + 1;
      if (poll(&poll_fd, 1, wait_ms) == 1 && !ReadSome())
        break;
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    while (ReadSome()) {
    }
  }

  const std::map<long, ReportedList>& lists() const { return lists_; }

 private:
  bool ReadSome() {
    char buffer[4096];
    ssize_t got = read(read_fd_, buffer, sizeof(buffer));
    if (got <= 0)
      return false;
    pending_.append(buffer, got);
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      std::istringstream line(pending_.substr(0, end));
      pending_.erase(0, end + 1);
      std::string word;
      long list_id;
      ReportedList reported;
      if (!(line >> word >> list_id >> reported.name) || word != "list")
        continue;
      while (line >> word) {
        size_t colon = word.find(':');
        reported.items.emplace_back(std::stol(word.substr(0, colon)),
                                    std::stol(word.substr(colon + 1)));
      }
      lists_[list_id] = reported;
    }
    return true;
  }

  pid_t pid_ = -1;
  int read_fd_ = -1;
  std::string pending_;
  std::map<long, ReportedList> lists_;
};

std::wstring QueryText(DatabaseManager* manager, const std::wstring& sql) {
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

TEST(PlaylistKillTest, AKilledBurstKeepsEveryReportedList) {
  test_support::TempFolder folder;
  const std::string database = folder.Path("qirvo.db");
  std::map<long, ReportedList> reported;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    {
      BurstChild child;
      ASSERT_TRUE(child.Start(database, round));
      ASSERT_TRUE(child.WaitForReports(kReportsBeforeKill));
      child.KillAfter(kKillDelayMs[round]);
      for (const auto& list : child.lists())
        reported[list.first] = list.second;
    }

    base::AtExitManager exit_manager;
    DatabaseManager manager(base::TimeDelta::FromHours(1));
    ASSERT_TRUE(manager.Init(folder.WidePath("qirvo.db")));
    EXPECT_EQ(L"ok", QueryText(&manager, L"PRAGMA integrity_check"));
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
      EXPECT_EQ(expected.second.items, items);
    }
  }
}

}  // namespace
