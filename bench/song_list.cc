// The local music panel over a library of 100,000 songs, on a headless
// window skinned from the skin package: the time from switching to the
// panel (made, attached to its adapter, the list read and its rows built)
// until its first page is painted, a page of scrolling repainted, and the
// panel torn down; against a tree view alone with plain two-column rows of the
// same songs (rows appended under one update lock, then painted) in the same
// run. Goals: first rows under 100 ms, a scroll step under 4 ms.
//
// Usage: song_list [songs] [seconds per scroll measurement]

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/local_music_panel.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "support/median.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace {

typedef std::chrono::steady_clock Clock;

const int kWidth = 779;
const int kHeight = 552;

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start)
      .count();
}

// CPU time of this thread or of the whole process, in ms: on a loaded
// machine the wall time mostly tells how long the threads waited for a core.
double CpuMs(clockid_t clock) {
  timespec now = {};
  clock_gettime(clock, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

double MillisecondsPerStep(double seconds, const std::function<void()>& step) {
  step();
  int steps = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    step();
    ++steps;
    elapsed = Since(start) / 1000;
  } while (elapsed < seconds);
  return elapsed * 1000 / steps;
}

std::string Title(int i) {
  return "夏夜的歌 Song title " + std::to_string(i);
}

std::string Singer(int i) {
  return "歌手 Singer " + std::to_string(i % 997);
}

// The program makes its tables; the songs go in with plain sqlite3 in one
// transaction (an import of that size would take minutes song by song).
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
                     "Insert Into SongItem(SongId, MusicId, Title, Singer, "
                     "EndTime, FileSize) Values(?, 0, ?, ?, 215000, 5200000)",
                     -1, &song, nullptr);
  sqlite3_stmt* item = nullptr;
  sqlite3_prepare_v2(db,
                     "Insert Into PlaylistItem(ListId, SongId, SortId, "
                     "SourceListId, SourceType, AddTime) "
                     "Values(1, ?, ?, 0, 0, ?)",
                     -1, &item, nullptr);
  for (int i = 0; i < songs; ++i) {
    sqlite3_bind_int(song, 1, i + 1);
    sqlite3_bind_text(song, 2, Title(i).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(song, 3, Singer(i).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(song);
    sqlite3_reset(song);
    sqlite3_bind_int(item, 1, i + 1);
    sqlite3_bind_int(item, 2, i);
    sqlite3_bind_int(item, 3, i + 1);
    sqlite3_step(item);
    sqlite3_reset(item);
  }
  sqlite3_finalize(song);
  sqlite3_finalize(item);
  sqlite3_exec(db, "Commit", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void Paint(velk_ui::Form* form, velk_ui::DIBCanvas* canvas) {
  canvas->Save();
  form->PaintWindow(canvas);
  canvas->Restore();
  canvas->Flush();
}

// Page after page, back to the top at the end.
std::function<void()> ScrollStep(velk_ui::ExtTreeView* view,
                                 velk_ui::Form* form,
                                 velk_ui::DIBCanvas* canvas) {
  auto offset = std::make_shared<int>(0);
  return [view, form, canvas, offset] {
    const int page = view->GetHeight();
    const int last = view->GetContentHeight() - page;
    *offset = *offset + page > last ? 0 : *offset + page;
    view->SetScrollOffset(*offset);
    Paint(form, canvas);
  };
}

// What one run measured.
struct Figures {
  size_t panel_rows = 0, panel_nodes = 0;
  double panel_first_ms = 0, plain_first_ms = 0;
  double panel_ui_cpu_ms = 0, panel_all_cpu_ms = 0;
  double panel_scroll_ms = 0, plain_scroll_ms = 0;
  double panel_gone_ms = 0, plain_gone_ms = 0;
};

void PrintFigures(int songs, const Figures& f) {
  printf("song_list: local music of %d songs, %dx%d, skin package rows\n",
         songs, kWidth, kHeight);
  printf("%-44s %9.1f ms (%zu rows, %zu nodes)\n",
         "switch to the panel, first rows shown", f.panel_first_ms,
         f.panel_rows, f.panel_nodes);
  printf("%-44s %9.1f ms (all threads %.1f ms)\n",
         "  of it CPU of the window's thread", f.panel_ui_cpu_ms,
         f.panel_all_cpu_ms);
  printf("%-44s %9.1f ms\n", "plain tree view, rows built and shown",
         f.plain_first_ms);
  printf("ratio panel / plain %.2f; goal under 100 ms: %s\n",
         f.panel_first_ms / f.plain_first_ms,
         f.panel_first_ms < 100 ? "met" : "missed");
  printf("%-44s %9.3f ms/step\n", "panel page scroll + repaint",
         f.panel_scroll_ms);
  printf("%-44s %9.3f ms/step\n", "plain tree view page scroll + repaint",
         f.plain_scroll_ms);
  printf("ratio panel / plain %.2f; goal under 4 ms a step: %s\n",
         f.panel_scroll_ms / f.plain_scroll_ms,
         f.panel_scroll_ms < 4 ? "met" : "missed");
  printf("%-44s %9.1f ms\n", "panel torn down", f.panel_gone_ms);
  printf("%-44s %9.1f ms (%d nodes)\n", "plain tree view torn down",
         f.plain_gone_ms, songs);
  printf("ratio panel / plain %.2f\n", f.panel_gone_ms / f.plain_gone_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int songs = argc > 1 ? atoi(argv[1]) : 100000;
  double seconds = argc > 2 ? atof(argv[2]) : 2.0;
  if (seconds <= 0)
    seconds = 2.0;
  char folder_template[] = "/tmp/song_list_XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  const std::string path = folder + "/qirvo.db";
  MessageLoop main_loop;
  qirvo::SetMainMessageLoop(&main_loop);
  MakeLibrary(path, songs, &main_loop);

  Figures figures;
  velk_ui::SkinManager skins;
  velk_ui::SkinManager::SetGlobal(&skins);
  {
    base::AtExitManager exit_manager;
    skins.Load(L"" QIRVO_SKIN_PACKAGE);
    skins.ApplyRootAttributes();
    DatabaseManager database;
    database.Init(UTF8ToWide(path));
    SongItemCenter center(&database, nullptr);
    center.LoadData();
    PlaylistManager lists(&database, &center);
    lists.LoadPlaylists();
    lists.WaitForIdle();
    center.WaitForIdle();
    main_loop.RunAllPending();
    SongCenterLookup lookup(&center);
    PlayManager::Setup setup;
    setup.songs = &lookup;
    setup.make_player = [](ICorePlayEventSink*) -> ICorePlayer* {
      return nullptr;
    };
    PlayManager player(setup);
    PlayStateHelper::Services state_services;
    state_services.player = &player;
    state_services.songs = &lookup;
    PlayStateHelper state(state_services);
    SongListServices services;
    services.adapters.lists = &lists;
    services.adapters.songs = &center;
    services.adapters.player = &player;
    services.state = &state;

    velk_ui::Form form;
    form.set_element_name("SongListGallery");
    form.Create(nullptr);
    form.ShowWindow(true, false);
    RECT bounds = {0, 0, kWidth, kHeight};
    form.SetBounds(&bounds);
    velk_ui::DIBCanvas canvas(kWidth, kHeight);

    // Switching to local music: the panel is made, skinned, attached; the
    // adapter reads the list on its thread and the rows are built.
    Clock::time_point start = Clock::now();
    const double ui_cpu_start = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double all_cpu_start = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    auto* panel = new LocalMusicPanel(services);
    form.AddChild(panel);
    skins.ApplySkinToControl(panel, true);
    velk_ui::ExtTreeView* tree = panel->GetTreeView();
    while (tree->roots().size() < static_cast<size_t>(songs)) {
      main_loop.RunAllPending();
      if (tree->roots().empty())
        usleep(100);
    }
    Paint(&form, &canvas);
    figures.panel_first_ms = Since(start);
    figures.panel_ui_cpu_ms = CpuMs(CLOCK_THREAD_CPUTIME_ID) - ui_cpu_start;
    figures.panel_all_cpu_ms = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - all_cpu_start;
    figures.panel_rows = tree->roots().size();
    figures.panel_nodes = tree->made_root_count();

    // The peer: the same songs as plain rows of a bare tree view.
    panel->SetVisible(false);
    velk_ui::DefaultExtTreeNodeFactory factory;
    start = Clock::now();
    auto* plain = new velk_ui::ExtTreeView(&factory);
    form.AddChild(plain);
    plain->SetBounds(&bounds);
    plain->SetDefaultRowHeight(tree->default_row_height());
    std::vector<SongItem> copies;
    plain->BeginUpdate();
    for (int i = 0; i < songs; ++i) {
      SongItem song;
      center.GetSongItemCopy(i + 1, &song);
      velk_ui::ExtTreeNode* row = plain->AppendNode(nullptr);
      row->set_column_text(0, song.Title);
      row->set_column_text(1, song.Singer);
    }
    plain->EndUpdate();
    Paint(&form, &canvas);
    figures.plain_first_ms = Since(start);

    // Scrolling, the sides taking turns.
    const int kRounds = 5;
    std::vector<double> panel_times, plain_times;
    auto plain_step = ScrollStep(plain, &form, &canvas);
    auto panel_step = ScrollStep(tree, &form, &canvas);
    for (int round = 0; round < kRounds; ++round) {
      plain->SetVisible(false);
      panel->SetVisible(true);
      panel_times.push_back(MillisecondsPerStep(seconds / kRounds, panel_step));
      panel->SetVisible(false);
      plain->SetVisible(true);
      plain_times.push_back(MillisecondsPerStep(seconds / kRounds, plain_step));
    }
    figures.panel_scroll_ms = bench::Median(panel_times);
    figures.plain_scroll_ms = bench::Median(plain_times);
    // Leaving: the plain view ends a node object per row, the panel only
    // the rows near the view it made.
    start = Clock::now();
    form.RemoveChild(plain);
    delete plain;
    figures.plain_gone_ms = Since(start);
    start = Clock::now();
    form.RemoveChild(panel);
    delete panel;
    main_loop.RunAllPending();
    figures.panel_gone_ms = Since(start);
    database.Shutdown();
  }
  main_loop.RunAllPending();
  velk_ui::SkinManager::SetGlobal(nullptr);
  velk_ui::UiShutdown();
  qirvo::SetMainMessageLoop(nullptr);
  std::filesystem::remove_all(folder);

  PrintFigures(songs, figures);
  return figures.panel_rows == static_cast<size_t>(songs) ? 0 : 1;
}
