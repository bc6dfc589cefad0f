// An import killed with SIGKILL in the middle leaves a song table that
// opens, passes the integrity check and holds every song whose save the
// importer saw committed.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "support/temp_folder.h"

extern char** environ;

namespace {

const int kRounds = 3;
const int kReportsBeforeKill = 20;
// A different moment each round, so that some kills land in a commit.
const int kKillDelayMs[kRounds] = {5, 13, 31};

// Starts the importer, reads its reports, kills it.
class Importer {
 public:
  bool Start(const std::string& database,
             const std::string& folder,
             long first) {
    int fds[2];
    if (pipe(fds) != 0)
      return false;
    read_fd_ = fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string program = QIRVO_BINARY_DIR "/bin/song_import_child";
    const std::string first_text = std::to_string(first);
    char* argv[] = {const_cast<char*>(program.c_str()),
                    const_cast<char*>(database.c_str()),
                    const_cast<char*>(folder.c_str()),
                    const_cast<char*>(first_text.c_str()), nullptr};
    int error =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    return error == 0;
  }

  ~Importer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (read_fd_ >= 0)
      close(read_fd_);
  }

  bool WaitForReports(int count) {
    while (reports_ < count) {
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

  long saved() const { return saved_; }

 private:
  bool ReadSome() {
    char buffer[4096];
    ssize_t got = read(read_fd_, buffer, sizeof(buffer));
    if (got <= 0)
      return false;
    pending_.append(buffer, got);
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (line.rfind("saved ", 0) == 0) {
        saved_ = std::max(saved_, std::stol(line.substr(6)));
        ++reports_;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int read_fd_ = -1;
  std::string pending_;
  int reports_ = 0;
  long saved_ = 0;
};

// Column 0 of the first row of |sql|.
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

TEST(SongImportKillTest, AKilledImportKeepsEverySavedSong) {
  test_support::TempFolder folder;
  const std::string database = folder.Path("qirvo.db");
  const std::string music = folder.Path("music");
  ASSERT_EQ(0, mkdir(music.c_str(), 0755));
  long next = 1;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    long saved;
    {
      Importer importer;
      ASSERT_TRUE(importer.Start(database, music, next));
      ASSERT_TRUE(importer.WaitForReports(kReportsBeforeKill));
      importer.KillAfter(kKillDelayMs[round]);
      saved = importer.saved();
    }
    ASSERT_GE(saved, next);

    base::AtExitManager exit_manager;
    DatabaseManager manager(base::TimeDelta::FromHours(1));
    ASSERT_TRUE(manager.Init(folder.WidePath("qirvo.db")));
    EXPECT_EQ(L"ok", QueryText(&manager, L"PRAGMA integrity_check"));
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
    next =
        std::stol(QueryText(&manager, L"Select max(SongId) From SongItem")) + 1;
  }
}

}  // namespace
