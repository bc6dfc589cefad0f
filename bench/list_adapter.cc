// Showing the local music grouped by singer: the grouped adapter reading a
// library of 100,000 songs (the local list and one visit to the song
// center for all its songs) and grouping it, until the panel has every
// group; next to plain sqlite3 reading the same songs' singers and
// std::sort ordering them by the same group-name key. The song center and
// the playlists are loaded before the clock starts, as at the program's
// start.
//
// Usage: list_adapter [songs]

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/group_name_order.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_services.h"
#include "AppUI/ListPanelBase/ListAdapter/local_classifylist_data_adapter.h"
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_observer.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"

namespace {

constexpr int kSingers = 3000;

double Seconds(base::TimeTicks since) {
  return (base::TimeTicks::Now() - since).InSecondsF();
}

// The CPU time of every thread of the process: on a busy machine the wall
// time says more about the neighbours than about the code.
double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Latin names in both cases, ideographic names and songs without a singer.
std::wstring SingerOf(int song) {
  const int singer = song % kSingers;
  switch (singer % 4) {
    case 0:
      return L"Singer " + std::to_wstring(singer);
    case 1:
      return L"singer " + std::to_wstring(singer) + L" band";
    case 2: {
      std::wstring name;
      for (int n = singer; name.size() < 3; n /= 7)
        name += static_cast<wchar_t>(0x4E00 + (n * 37 + name.size()) % 8000);
      return name;
    }
    default:
      return singer % 8 == 3 ? std::wstring()
                             : L"The " + std::to_wstring(singer);
  }
}

// Stands for the panel: stops the main loop once every group arrived.
class GroupsArrived : public PlaylistDataObserver {
 public:
  void OnSongItemLoaded(const std::vector<Group>& groups) override {
    for (const Group& group : groups)
      songs += group.second.size();
    group_count = groups.size();
    MessageLoop::current()->Quit();
  }
  void OnSongItemAdd(const std::vector<long>& song_ids,
                     int position,
                     int group) override {}
  void OnSongItemDelete(std::vector<int> positions, int group) override {}
  void OnSongItemUpdate(long song_id,
                        int index,
                        int group,
                        SongUpdateField field) override {}
  void OnSongItemClear() override {}

  size_t songs = 0;
  size_t group_count = 0;
};

// The local list's songs with their singers, read and sorted by the
// group-name order (songs of one singer in list order).
double PlainSort(const std::string& path, size_t* rows, double* cpu) {
  const base::TimeTicks start = base::TimeTicks::Now();
  const double cpu_start = CpuSeconds();
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db,
                     "Select s.SongId, s.Singer From PlaylistItem p Join "
                     "SongItem s On p.SongId = s.SongId Where p.ListId = 1",
                     -1, &statement, nullptr);
  std::vector<std::pair<GroupName, long>> songs;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const char* singer =
        reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    songs.emplace_back(GroupName(UTF8ToWide(singer ? singer : "")),
                       static_cast<long>(sqlite3_column_int64(statement, 0)));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  std::stable_sort(songs.begin(), songs.end(),
                   [](const auto& a, const auto& b) {
                     return CompareGroupNames(a.first, b.first) < 0;
                   });
  *rows = songs.size();
  *cpu = CpuSeconds() - cpu_start;
  return Seconds(start);
}

// The program makes its tables; the songs go in with plain sqlite3, in one
// transaction, as an import of that size would take minutes song by song.
void MakeLibrary(const std::string& path, int songs, MessageLoop* main_loop) {
  {
    base::AtExitManager exit_manager;
    DatabaseManager database;
    database.Init(UTF8ToWide(path));
    SongItemCenter center(&database, nullptr);
    center.LoadData();
    center.WaitForIdle();
    PlaylistManager lists(&database, &center);
    lists.LoadPlaylists();
    lists.WaitForIdle();
    main_loop->RunAllPending();
    database.Shutdown();
  }
  main_loop->RunAllPending();
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "Begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* song = nullptr;
  sqlite3_prepare_v2(db,
                     "Insert Into SongItem(SongId, MusicId, Title, Singer) "
                     "Values(?, 0, ?, ?)",
                     -1, &song, nullptr);
  sqlite3_stmt* item = nullptr;
  sqlite3_prepare_v2(db,
                     "Insert Into PlaylistItem(ListId, SongId, SortId, "
                     "SourceListId, SourceType, AddTime) "
                     "Values(1, ?, ?, 0, 0, ?)",
                     -1, &item, nullptr);
  for (int i = 0; i < songs; ++i) {
    const std::string title = "song " + std::to_string(i);
    const std::string singer = WideToUTF8(SingerOf(i));
    sqlite3_bind_int(song, 1, i + 1);
    sqlite3_bind_text(song, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(song, 3, singer.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(song);
    sqlite3_reset(song);
    sqlite3_bind_int(item, 1, i + 1);
    sqlite3_bind_int(item, 2, i);
    // Stamped, as the program stamps every row it adds: unstamped rows are
    // stamped and written back at the next start, which is a one-time
    // upgrade, not the cost of showing the list.
    sqlite3_bind_int(item, 3, i + 1);
    sqlite3_step(item);
    sqlite3_reset(item);
  }
  sqlite3_finalize(song);
  sqlite3_finalize(item);
  sqlite3_exec(db, "Commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const int songs = argc > 1 ? atoi(argv[1]) : 100000;
  char folder_template[] = "/tmp/list_adapter_XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string path = folder + "/qirvo.db";
  MessageLoop main_loop;
  qirvo::SetMainMessageLoop(&main_loop);
  MakeLibrary(path, songs, &main_loop);
  main_loop.RunAllPending();

  double adapter_seconds = 0;
  double adapter_cpu = 0;
  GroupsArrived panel;
  {
    base::AtExitManager exit_manager;
    DatabaseManager database;
    database.Init(UTF8ToWide(path));
    SongItemCenter center(&database, nullptr);
    center.LoadData();
    PlaylistManager lists(&database, &center);
    lists.LoadPlaylists();
    lists.WaitForIdle();
    center.WaitForIdle();
    main_loop.RunAllPending();
    ListAdapterServices services;
    services.lists = &lists;
    services.songs = &center;
    {
      LocalClassifylistDataAdapter adapter(
          LocalClassifylistDataAdapter::kBySinger, services);
      adapter.AddObserver(&panel);
      static char view;
      const base::TimeTicks start = base::TimeTicks::Now();
      const double cpu_start = CpuSeconds();
      adapter.SetActive(reinterpret_cast<velk_ui::ExtTreeView*>(&view));
      main_loop.Run();
      adapter_seconds = Seconds(start);
      adapter_cpu = CpuSeconds() - cpu_start;
      adapter.RemoveObserver(&panel);
    }
    main_loop.RunAllPending();
    database.Shutdown();
  }
  main_loop.RunAllPending();

  size_t plain_rows = 0;
  double plain_cpu = 0;
  const double plain_seconds = PlainSort(path, &plain_rows, &plain_cpu);
  printf(
      "local music of %d songs by singer: adapter %zu songs in %zu groups in "
      "%.1f ms (cpu %.1f ms), sqlite3 + std::sort %zu songs in %.1f ms "
      "(cpu %.1f ms), ratio %.2f (cpu %.2f)\n",
      songs, panel.songs, panel.group_count, adapter_seconds * 1000,
      adapter_cpu * 1000, plain_rows, plain_seconds * 1000, plain_cpu * 1000,
      adapter_seconds / plain_seconds, adapter_cpu / plain_cpu);
  qirvo::SetMainMessageLoop(nullptr);
  std::filesystem::remove_all(folder);
  return panel.songs == static_cast<size_t>(songs) ? 0 : 1;
}
