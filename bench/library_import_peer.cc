// A music library of 10,000 small tagged files (support/music_library.h)
// imported by Qirvo and by Audacious in one run, rounds interleaved, and
// the medians printed side by side with their ratio (Qirvo's time over
// Audacious's: below 1 is faster):
//   - rows: from the add of the folder until every file is a song of the
//     list (Qirvo: the local music panel's add-folder: the folder scan, its
//     files handed to the playlist manager's local music list in the
//     panel's batches, until the list reported every song added;
//     Audacious: until its playlist holds every file);
//   - tags: until every file's tags are read as well (Qirvo: in its tag
//     reading helpers, applied to the songs; Audacious: until its scanner
//     goes quiet, checked afterwards against the playlist it saves: every
//     entry must carry the files' title).
// Audacious runs headless with a home and a message bus of its own. Build
// Release (with QIRVO_BUILD_TESTS=ON for the encoders' helpers) and
//   apt-get install audacious dbus
//
// Usage: library_import_peer [--runs N] [--files N] [--row]
// --row prints one line for a table of the program's figures:
//   | 10,000 files: rows / tags | <Qirvo> | <Audacious> | <ratios> |

#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/found_files_hand_over.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "base/observer_list.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "common/path_util.h"
#include "core/database/database_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "core/songcenter/tag_reader_process.h"
#include "median.h"
#include "music_library.h"
#include "process_meter.h"

extern char** environ;

namespace {

using bench::MonotonicSeconds;

// Past this a round counts as failed.
const double kGiveUpSeconds = 120;
// The peer's scanner counts as done once it used less than this share of
// one processor over a window, for kQuietSeconds.
const double kQuietShare = 0.2;
const double kWindowSeconds = 0.1;
const double kQuietSeconds = 1.5;

struct Figures {
  double rows = -1;
  double tags = -1;
};

// The files a scan finds, given to the hand-over the local music panel
// uses, and the scan's end.
class ScanToHandOver : public ScanLocalFileNotify {
 public:
  explicit ScanToHandOver(std::function<void(const std::wstring&)> sink)
      : sink_(std::move(sink)) {}
  void OnFileFound(const std::wstring& path) override { sink_(path); }
  void OnScanEnd() override { done.Signal(); }
  base::WaitableEvent done{true, false};

 private:
  const std::function<void(const std::wstring&)> sink_;
};

// Counts the songs added to the local music list, on the main loop, and
// ends its run once |files| are there.
class ListFill : public SongItemChangedObserver {
 public:
  ListFill(MessageLoop* loop, size_t files) : loop_(loop), files_(files) {}
  void OnSongItemAdded(long list_id,
                       long song_id,
                       OperationStep step) override {
    if (list_id != PlaylistManager::kLocalMusicListId || step != kOperationItem)
      return;
    ids.push_back(song_id);
    if (++added == files_)
      loop_->Quit();
  }
  size_t added = 0;
  std::vector<long> ids;

 private:
  MessageLoop* const loop_;
  const size_t files_;
};

// As a person's add-folder of the local music panel: the scan's files go
// to the playlist manager's local music list in the panel's hand-over
// batches, each after the last was reported added.
Figures QirvoImport(const std::string& root, size_t files) {
  const std::string database = root + "-peer-db";
  unlink(database.c_str());
  unlink((database + ".bak").c_str());
  Figures figures;
  {
    MessageLoop main_loop;
    qirvo::SetMainMessageLoop(&main_loop);
    auto db = std::make_unique<DatabaseManager>();
    if (!db->Init(UTF8ToWide(database)))
      return figures;
    auto center = std::make_unique<SongItemCenter>(
        db.get(), std::make_unique<TagReaderProcess>(GetModuleDirectory() +
                                                     L"/qirvo_tag_reader"));
    center->LoadData();
    center->WaitForIdle();
    auto lists = std::make_unique<PlaylistManager>(db.get(), center.get());
    lists->LoadPlaylists();
    lists->WaitForIdle();
    main_loop.RunAllPending();
    LocalMusicFileTool tool({}, center.get(),
                            std::make_shared<ScriptedFileDialogs>());
    ObserverList<SongItemChangedObserver>* adds =
        &lists->GetObserverWrapper()->song_item_observers();
    ListFill fill(&main_loop, files);
    adds->AddObserver(&fill);
    {
      FoundFilesHandOver hand_over(
          &main_loop, adds, PlaylistManager::kLocalMusicListId,
          [&](const std::vector<std::wstring>& paths) {
            lists->AddSong(PlaylistManager::kLocalMusicListId, paths, false);
            return true;
          });
      auto scan = std::make_shared<ScanToHandOver>(hand_over.Sink());
      const double start = MonotonicSeconds();
      tool.ScanDirectories(UTF8ToWide(root), scan);
      main_loop.Run();
      figures.rows = MonotonicSeconds() - start;
      scan->done.Wait();
      center->WaitForIdle();
      figures.tags = MonotonicSeconds() - start;
    }
    lists->WaitForIdle();
    main_loop.RunAllPending();
    adds->RemoveObserver(&fill);
    if (fill.added != files) {
      fprintf(stderr, "Qirvo's list holds %zu songs of %zu files\n", fill.added,
              files);
      figures = Figures();
    }
    // The tags' time counts only when every song carries its file's title
    // by then.
    const std::wstring title = UTF8ToWide(bench::kLibraryTitle);
    size_t titled = 0;
    for (long id : fill.ids) {
      SongItem song;
      if (center->GetSongItemCopy(id, &song) && song.Title == title)
        ++titled;
    }
    if (titled != files) {
      fprintf(stderr, "Qirvo's songs carry their title in %zu of %zu files\n",
              titled, files);
      figures.tags = -1;
    }
    lists.reset();
    main_loop.RunAllPending();
    center.reset();
    db->Shutdown();
    qirvo::SetMainMessageLoop(nullptr);
  }
  unlink(database.c_str());
  unlink((database + ".bak").c_str());
  return figures;
}

pid_t Spawn(const std::vector<std::string>& argv,
            const std::vector<std::string>& environment,
            int out_fd) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> owned = environment;
  for (char** entry = environ; *entry; ++entry)
    owned.push_back(*entry);
  std::vector<char*> env;
  for (const std::string& entry : owned)
    env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  if (out_fd < 0) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
  }
  // The core's threads leave signals blocked or ignored that a started
  // program expects as a fresh process has them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, &attributes, args.data(),
                   env.data()) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void End(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// CPU seconds a process used so far.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)),
                   std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  if (end == std::string::npos)
    return -1;
  // After the name: state is field 3; utime and stime are 14 and 15.
  std::vector<std::string> fields;
  size_t at = end + 2;
  while (at < text.size() && fields.size() < 13) {
    size_t space = text.find(' ', at);
    fields.push_back(text.substr(at, space - at));
    at = space == std::string::npos ? text.size() : space + 1;
  }
  if (fields.size() < 13)
    return -1;
  return (atof(fields[11].c_str()) + atof(fields[12].c_str())) /
         sysconf(_SC_CLK_TCK);
}

// A call without arguments to Audacious's interface; null when it failed.
GVariant* Call(GDBusConnection* bus, const char* method, GVariant* args) {
  return g_dbus_connection_call_sync(
      bus, "org.atheme.audacious", "/org/atheme/audacious",
      "org.atheme.audacious", method, args, nullptr, G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, nullptr);
}

int PlaylistLength(GDBusConnection* bus) {
  GVariant* reply = Call(bus, "Length", nullptr);
  if (!reply)
    return -1;
  int length = -1;
  g_variant_get(reply, "(i)", &length);
  g_variant_unref(reply);
  return length;
}

// How many entries of the playlists saved in |home| carry the library's
// title.
size_t SavedTitles(const std::string& home) {
  std::string title = "title=";
  for (const unsigned char* c =
           reinterpret_cast<const unsigned char*>(bench::kLibraryTitle);
       *c; ++c) {
    char escaped[4];
    if (isalnum(*c)) {
      title.push_back(static_cast<char>(*c));
    } else {
      snprintf(escaped, sizeof(escaped), "%%%02X", *c);
      title += escaped;
    }
  }
  const std::string folder = home + "/config/audacious/playlists";
  size_t count = 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 6 || name.compare(name.size() - 6, 6, ".audpl") != 0)
      continue;
    std::ifstream list(folder + "/" + name);
    std::string line;
    while (std::getline(list, line))
      count += line == title;
  }
  closedir(dir);
  return count;
}

Figures AudaciousImport(const std::string& root, size_t files) {
  Figures figures;
  char home_template[] = "/tmp/library_import_peer_XXXXXX";
  if (!mkdtemp(home_template))
    return figures;
  const std::string home = home_template;
  const std::vector<std::string> environment = {
      "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
      "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache"};
  // A bus of its own: its address is the daemon's first line.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0)
    return figures;
  const pid_t daemon =
      Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"},
            environment, pipe_fds[1]);
  close(pipe_fds[1]);
  std::string address;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n')
    address.push_back(c);
  close(pipe_fds[0]);
  GDBusConnection* bus = nullptr;
  if (!address.empty()) {
    bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  std::vector<std::string> peer_environment = environment;
  peer_environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  const pid_t peer =
      bus ? Spawn({"audacious", "-H"}, peer_environment, -1) : -1;
  const double begun = MonotonicSeconds();
  while (peer > 0 && PlaylistLength(bus) < 0 &&
         MonotonicSeconds() - begun < kGiveUpSeconds) {
    usleep(20000);
  }
  // Its start is done once it is quiet: the add alone is measured.
  double last_busy = MonotonicSeconds();
  double cpu = CpuSeconds(peer);
  while (peer > 0 && MonotonicSeconds() - last_busy < 0.5) {
    usleep(static_cast<useconds_t>(kWindowSeconds * 1e6));
    const double now_cpu = CpuSeconds(peer);
    if (now_cpu - cpu > kQuietShare * kWindowSeconds)
      last_busy = MonotonicSeconds();
    cpu = now_cpu;
  }
  const double start = MonotonicSeconds();
  GVariant* added = peer > 0
                        ? Call(bus, "AddUrl",
                               g_variant_new("(s)", ("file://" + root).c_str()))
                        : nullptr;
  if (added) {
    g_variant_unref(added);
    while (PlaylistLength(bus) < static_cast<int>(files) &&
           MonotonicSeconds() - start < kGiveUpSeconds) {
      usleep(1000);
    }
    figures.rows = MonotonicSeconds() - start;
    last_busy = MonotonicSeconds();
    cpu = CpuSeconds(peer);
    while (MonotonicSeconds() - last_busy < kQuietSeconds &&
           MonotonicSeconds() - start < kGiveUpSeconds) {
      usleep(static_cast<useconds_t>(kWindowSeconds * 1e6));
      const double now_cpu = CpuSeconds(peer);
      if (now_cpu - cpu > kQuietShare * kWindowSeconds)
        last_busy = MonotonicSeconds();
      cpu = now_cpu;
    }
    figures.tags = last_busy - start;
    // It saves its playlist as it quits.
    GVariant* quit = Call(bus, "Quit", nullptr);
    if (quit)
      g_variant_unref(quit);
    waitpid(peer, nullptr, 0);
    const size_t titled = SavedTitles(home);
    if (titled != files) {
      fprintf(stderr, "Audacious had read the tags of %zu files of %zu\n",
              titled, files);
      figures.tags = -1;
    }
  } else {
    End(peer);
  }
  if (bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  End(daemon);
  audio_files::Run({"rm", "-rf", home});
  return figures;
}

// A round of ours that failed leaves no figure; the peer's rounds that
// failed (its scanner or its message bus) are left out of its median.
double MedianOf(const std::vector<Figures>& rounds,
                double Figures::*field,
                bool any_failure_counts) {
  std::vector<double> values;
  for (const Figures& round : rounds) {
    if (round.*field < 0 && any_failure_counts)
      return -1;
    if (round.*field >= 0)
      values.push_back(round.*field);
  }
  return values.empty() ? -1 : bench::Median(values);
}

std::string Seconds(double seconds) {
  char text[32];
  if (seconds < 0)
    return "-";
  snprintf(text, sizeof(text), seconds < 10 ? "%.2f s" : "%.1f s", seconds);
  return text;
}

std::string Ratio(double ours, double peer) {
  char text[32];
  if (ours < 0 || peer <= 0)
    return "-";
  snprintf(text, sizeof(text), "%.2fx", ours / peer);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int files = 10000;
  bool row = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--files") && i + 1 < argc)
      files = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--row"))
      row = true;
  }
  const std::string root = bench::MusicLibraryFolder();
  if (runs <= 0 || files <= 0 || !bench::MakeMusicLibrary(root, files))
    return 1;
  // The library may hold more files than asked for from an earlier run.
  audio_files::Run(
      {"sh", "-c",
       "[ \"$(find \"$0\" -type f ! -name '.*' | wc -l)\" = \"$1\" ]", root,
       std::to_string(files)}) ||
      fprintf(stderr, "%s holds other files than these %d\n", root.c_str(),
              files);

  base::AtExitManager exit_manager;
  const bool have_peer = audio_files::HaveProgram("audacious") &&
                         audio_files::HaveProgram("dbus-daemon");
  std::vector<Figures> ours, peer;
  for (int run = 0; run < runs; ++run) {
    ours.push_back(QirvoImport(root, files));
    if (have_peer)
      peer.push_back(AudaciousImport(root, files));
    fprintf(stderr, "round %d: Qirvo %s / %s, Audacious %s / %s\n", run + 1,
            Seconds(ours.back().rows).c_str(),
            Seconds(ours.back().tags).c_str(),
            have_peer ? Seconds(peer.back().rows).c_str() : "-",
            have_peer ? Seconds(peer.back().tags).c_str() : "-");
  }
  const double rows = MedianOf(ours, &Figures::rows, true);
  const double tags = MedianOf(ours, &Figures::tags, true);
  const double peer_rows =
      have_peer ? MedianOf(peer, &Figures::rows, false) : -1;
  const double peer_tags =
      have_peer ? MedianOf(peer, &Figures::tags, false) : -1;
  char files_text[32];
  snprintf(files_text, sizeof(files_text), "%d,%03d", files / 1000,
           files % 1000);
  if (files < 1000)
    snprintf(files_text, sizeof(files_text), "%d", files);
  if (row) {
    printf("| %s files: rows / tags | %s / %s | %s / %s | %s / %s |\n",
           files_text, Seconds(rows).c_str(), Seconds(tags).c_str(),
           Seconds(peer_rows).c_str(), Seconds(peer_tags).c_str(),
           Ratio(rows, peer_rows).c_str(), Ratio(tags, peer_tags).c_str());
    return rows < 0 ? 2 : 0;
  }
  printf("library_import_peer: %s files, median of %d rounds\n", files_text,
         runs);
  printf("                 %12s %12s %8s\n", "Qirvo", "Audacious", "ratio");
  printf("  rows           %12s %12s %8s\n", Seconds(rows).c_str(),
         Seconds(peer_rows).c_str(), Ratio(rows, peer_rows).c_str());
  printf("  rows and tags  %12s %12s %8s\n", Seconds(tags).c_str(),
         Seconds(peer_tags).c_str(), Ratio(tags, peer_tags).c_str());
  if (!have_peer)
    printf("  Audacious (or dbus-daemon) is not installed\n");
  return rows < 0 ? 2 : 0;
}
