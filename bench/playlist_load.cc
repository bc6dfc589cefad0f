// Loading a stored playlist of 10,000 songs at start: the playlist manager
// reading table PlaylistItem (each item checked against the song center,
// appended, indexed and reported), next to plain sqlite3 reading the same
// rows into records. Both read a database that is already on disk; the
// song center is loaded before the clock starts. The two alternate for a
// few rounds (the machine's load changes meanwhile) and the medians are
// compared.
//
// Usage: playlist_load [songs] [rounds]

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "support/median.h"

namespace {

struct Row {
  int64_t list_id, song_id, sort_id, source_list_id, source_type, add_time;
};

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The rows as a plain reader takes them.
double PlainRead(const std::string& path, size_t* rows) {
  const Clock::time_point start = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "Select * From PlaylistItem", -1, &statement, nullptr);
  std::vector<Row> read;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    Row row;
    row.list_id = sqlite3_column_int64(statement, 0);
    row.song_id = sqlite3_column_int64(statement, 1);
    row.sort_id = sqlite3_column_int64(statement, 2);
    row.source_list_id = sqlite3_column_int64(statement, 3);
    row.source_type = sqlite3_column_int64(statement, 4);
    row.add_time = sqlite3_column_int64(statement, 5);
    read.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  *rows = read.size();
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int songs = argc > 1 ? atoi(argv[1]) : 10000;
  char folder_template[] = "/tmp/playlist_load_XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string path = folder + "/qirvo.db";
  MessageLoop main_loop;
  qirvo::SetMainMessageLoop(&main_loop);
  long list_id = -1;
  {
    base::AtExitManager exit_manager;
    DatabaseManager database;
    database.Init(UTF8ToWide(path));
    SongItemCenter center(&database, nullptr);
    center.LoadData();
    std::vector<long> ids;
    for (int i = 0; i < songs; ++i) {
      ids.push_back(center.AddSongItem([i](SongUpdateField field, void* value) {
        if (field == kSongFieldTitle)
          *static_cast<std::wstring*>(value) = L"song " + std::to_wstring(i);
      }));
    }
    PlaylistManager lists(&database, &center);
    lists.LoadPlaylists();
    list_id = lists.AddPlaylist(L"big");
    lists.AddSong(list_id, ids, SongSource());
    lists.WaitForIdle();
    center.WaitForIdle();
    main_loop.RunAllPending();
    database.Shutdown();
  }
  main_loop.RunAllPending();

  // The manager's load as the program starts: a fresh manager over the
  // stored database and a loaded song center.
  auto manager_load = [&](size_t* loaded) {
    double seconds = 0;
    {
      base::AtExitManager exit_manager;
      DatabaseManager database;
      database.Init(UTF8ToWide(path));
      SongItemCenter center(&database, nullptr);
      center.LoadData();
      center.WaitForIdle();
      PlaylistManager lists(&database, &center);
      const Clock::time_point start = Clock::now();
      lists.LoadPlaylists();
      lists.WaitForIdle();
      seconds = Seconds(start);
      if (PlaylistPtr playlist = lists.GetPlaylist(list_id))
        *loaded = playlist->GetItemCount();
      main_loop.RunAllPending();
      database.Shutdown();
    }
    main_loop.RunAllPending();
    return seconds;
  };

  const int kRounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  std::vector<double> manager_times, plain_times;
  size_t loaded = 0, plain_rows = 0;
  for (int round = 0; round < kRounds; ++round) {
    manager_times.push_back(manager_load(&loaded));
    plain_times.push_back(PlainRead(path, &plain_rows));
  }
  const double manager_seconds = bench::Median(manager_times);
  const double plain_seconds = bench::Median(plain_times);
  printf(
      "playlist of %d songs, median of %d rounds: manager %zu items in "
      "%.2f ms, plain sqlite3 %zu rows in %.2f ms, ratio %.2f\n",
      songs, kRounds, loaded, manager_seconds * 1000, plain_rows,
      plain_seconds * 1000, manager_seconds / plain_seconds);
  qirvo::SetMainMessageLoop(nullptr);
  std::filesystem::remove_all(folder);
  return loaded == static_cast<size_t>(songs) ? 0 : 1;
}
