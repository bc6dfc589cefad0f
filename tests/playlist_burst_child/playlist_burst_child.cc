// Makes lists one after another and gives each its final shape through a
// burst of changes: made, renamed, filled, reordered, partly emptied, and
// every third one emptied. Once a list is done and the database has
// answered a query posted after its changes (so they were committed), it
// prints "list <id> <name> <song id>:<sort id>..." on stdout, so a test
// that kills it knows what must survive. Lists it reported are never
// touched again.
//
// Usage: playlist_burst_child <database path> <round>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/database/database_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "sql/statement.h"

namespace {

const int kSongsPerList = 8;
// Stops on its own if nobody kills it, after the suite's limit for a test:
// a loaded machine may stretch the work its test waits for over minutes.
const int kMaxSeconds = 600;

void Report(const std::string& line) {
  const std::string text = line + "\n";
  // Straight to the pipe: nothing waits in a buffer.
  if (write(STDOUT_FILENO, text.data(), text.size()) !=
      static_cast<ssize_t>(text.size()))
    _exit(5);
}

}  // namespace

int main(int argc, char** argv) {
  // Ends with the test that started it, killed or not.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 3)
    return 2;
  base::AtExitManager exit_manager;
  DatabaseManager database(base::TimeDelta::FromMilliseconds(20));
  if (!database.Init(UTF8ToWide(argv[1])))
    return 3;
  SongItemCenter songs(&database, nullptr);
  songs.LoadData();
  PlaylistManager lists(&database, &songs);
  lists.LoadPlaylists();
  lists.WaitForIdle();

  std::vector<long> song_ids;
  for (int i = 0; i < kSongsPerList + 2; ++i) {
    song_ids.push_back(
        songs.AddSongItem([](SongUpdateField field, void* value) {
          if (field == kSongFieldTitle)
            *static_cast<std::wstring*>(value) = L"歌";
        }));
  }
  const base::TimeTicks end =
      base::TimeTicks::Now() + base::TimeDelta::FromSeconds(kMaxSeconds);
  for (int number = 0; base::TimeTicks::Now() < end; ++number) {
    const std::string name =
        std::string("r") + argv[2] + "-" + std::to_string(number);
    const long list = lists.AddPlaylist(L"draft");
    lists.ReplacePlaylistName(list, UTF8ToWide(name));
    lists.AddSong(list, song_ids, SongSource());
    // The first and the last go again; the rest take new places.
    lists.DeleteSong(list, {song_ids.front(), song_ids.back()}, false);
    std::vector<long> kept(song_ids.begin() + 1, song_ids.end() - 1);
    std::string line = "list " + std::to_string(list) + " " + name;
    if (number % 3 == 2) {
      lists.ClearPlaylist(list);
    } else {
      for (size_t i = 0; i < kept.size(); ++i) {
        const int sort_id = static_cast<int>(kept.size() - i);
        lists.UpdateSortId(list, kept[i], sort_id);
        line += " " + std::to_string(kept[i]) + ":" + std::to_string(sort_id);
      }
    }
    lists.WaitForIdle();
    // Answered after the queue holding those changes was committed.
    base::WaitableEvent answered(true, false);
    database.Query(L"Select 1", [&answered](sql::Statement* statement) {
      statement->Step();
      answered.Signal();
    });
    answered.Wait();
    Report(line);
  }
  return 0;
}
