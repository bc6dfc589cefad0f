// Qirvo beside the desktop players Debian packages, all under one Xvfb with
// a window manager in the same run, each start a fresh process with a fresh
// home. The players' starts are interleaved: each round starts every column
// once (beginning one column further each round), so a change in the
// machine's load falls on every column alike; each figure is the median of
// the rounds. Columns: Qirvo with the services' stand-in serving its
// example catalogue, Qirvo with no services (nothing answers its hosts),
// Qirvo with the stand-in started from a copy of its folder without the
// web module (its first page, a web page, is not made: the program as it
// is with no web page shown), and the peers installed. Per round and
// column:
//   - exec to the main window mapped; then, the window open and idle, the
//     resident memory (RSS) and threads of every process the player
//     started, and their wake-ups a second (voluntary and involuntary
//     context switches of every thread, from /proc);
//   - exec with a file on the command line to its first output (its first
//     audible sample, support/audible.h), heard on the benchmark's own
//     sound server, a null sink recorded as it plays (every player reaches
//     it through its default output); then, playing, the same figures.
// Each figure is printed with its ratio to Audacious and the goal. With
// --library N, the time to a library of N songs shown follows:
//   a peer given a folder of that many songs on its command line, until its
//   window is up and it went quiet; Qirvo (which takes no folder on its
//   command line) started over a database holding those songs as its local
//   music, its local music clicked as soon as its window is up, until the
//   list's rows are drawn.
// Build Release (build/release with QIRVO_BUILD_TESTS=ON for the
// test-support library, and the targets Qirvo, service_standin_tool and
// program), and install the peers to compare with
// (scripts/install-deps.sh --bench):
//
//   program [--runs N] [--seconds S] [--library SONGS] [--threads]
//           [--only NAME]...
//
// A peer that is not installed is left out; without pulseaudio only Qirvo
// is measured, its sound in a capture file. --threads prints each
// measured stretch's threads of the last round, busiest waker first.
// --only, once or more, keeps the columns named (Qirvo: all of Qirvo's)
// and Audacious, whose figures the ratios and goals are to: a goal is only
// judged against a peer measured in the same run.

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/audible.h"
#include "support/median.h"
#include "support/player_launch.h"
#include "support/process_tree.h"
#include "support/sound_sink.h"
#include "support/temp_folder.h"
#include "support/tone_file.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using bench::MonotonicMs;

// Past this a start counts as failed.
const double kGiveUpMs = 30000;
// A tone longer than any measured stretch of playing.
const int kToneSeconds = 120;
// From the window up (or the first output) to the stretch measured: what a
// start does just after is not its idle or its playing.
const useconds_t kSettleUs = 4000000;
// Qirvo's main window (1000 x 680): its local music node, and where the
// song list draws its first row's number and title (light on dark).
const int kLocalMusicX = 110, kLocalMusicY = 218;
const int kFirstRowLeft = 240, kFirstRowTop = 186;
const int kFirstRowWidth = 460, kFirstRowHeight = 24;
// Qirvo's database and settings, in its home.
const char kQirvoData[] = "/.local/share/qirvo";

struct PlayerKind {
  const char* label;
  const char* program;  // On PATH; empty for Qirvo, beside this program.
  const char* window;   // Its main window's class hint.
  std::vector<std::string> before_file;    // Arguments before a file.
  std::vector<std::string> before_folder;  // Before a folder to list only.
  bool ours;
  bool standin;     // Qirvo's hosts answered by the services' stand-in.
  bool web = true;  // Qirvo with its web module.
};

// The first peer is the one the ratios are to.
const size_t kReferencePeer = 3;  // Audacious.
const PlayerKind kPlayers[] = {
    {"Qirvo+stand-in", "", "qirvo_wnd_main", {"--open"}, {}, true, true},
    {"Qirvo,no svc", "", "qirvo_wnd_main", {"--open"}, {}, true, false},
    {"Qirvo,no web", "", "qirvo_wnd_main", {"--open"}, {}, true, true, false},
    {"Audacious", "audacious", "audacious", {}, {"-e"}, false, false},
    {"qmmp", "qmmp", "player", {}, {"-e"}, false, false},
    {"strawberry",
     "strawberry",
     "strawberry",
     {"-l", "-p"},
     {"-a"},
     false,
     false},
};

enum class Mode { kIdle, kPlaying, kLibrary };

// Each round's figure, in the order of the rounds.
struct Figures {
  std::vector<double> window_ms, sound_ms;
  std::vector<double> idle_rss_mb, playing_rss_mb;
  // Less the web view's processes (a web page the window shows).
  std::vector<double> idle_own_rss_mb;
  std::vector<double> idle_wakeups, playing_wakeups;
  std::vector<double> idle_threads, playing_threads;
  double library_ms = -1;
};

bool Installed(const PlayerKind& kind) {
  if (kind.ours)
    return access((bench::OwnFolder() + "Qirvo").c_str(), X_OK) == 0;
  const std::string command =
      std::string("command -v ") + kind.program + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// A running player and the processes it started.
struct Running {
  pid_t pid = -1;
  double started_ms = 0;
  std::string home;
};

// The value of NAME=value in |text|'s lines; empty when none.
std::string ValueOf(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + "=");
  if (at == std::string::npos)
    return std::string();
  const size_t from = at + name.size() + 1;
  return text.substr(from, text.find('\n', from) - from);
}

class ProgramBench {
 public:
  bool Start(std::string* why) {
    xvfb_ = test_support::Xvfb::Start(1280, 800, why);
    if (!xvfb_ || !xvfb_->StartWindowManager(why))
      return false;
    display_ = XOpenDisplay(xvfb_->display().c_str());
    if (!display_) {
      *why = "cannot open " + xvfb_->display();
      return false;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const std::string sound_folder = folder_.Path("sound");
    mkdir(sound_folder.c_str(), 0700);
    std::string no_sink;
    sink_ = bench::SoundSink::Start(sound_folder, &no_sink);
    if (!sink_)
      printf("program: no sound server (%s): peers' sound not measured\n",
             no_sink.c_str());
    tone_ = folder_.Path("tone.wav");
    without_web_ = folder_.Path("without_web");
    if (!bench::CopyProgramFolder(
            bench::OwnFolder(), without_web_,
            {"Qirvo", "qirvo.bin", "qirvo_crash_reporter", "qirvo_tag_reader"},
            "webbrowser.so")) {
      printf("program: no copy without the web module: left out\n");
      without_web_.clear();
    }
    if (!StartStandin())
      printf("program: the services' stand-in did not start\n");
    return test_support::WriteTone(tone_, kToneSeconds);
  }
  ~ProgramBench() {
    if (standin_pid_ > 0)
      bench::KillTree(standin_pid_);
    if (display_)
      XCloseDisplay(display_);
  }
  bool has_sink() const { return sink_ != nullptr; }
  bool has_standin() const { return !connect_to_.empty(); }
  bool has_without_web() const { return !without_web_.empty(); }

  Running Launch(const PlayerKind& kind,
                 Mode mode,
                 const std::vector<std::string>& files) {
    Running running;
    running.home = folder_.Path("home" + std::to_string(next_home_++));
    bench::MakeHome(running.home);
    bench::Launch launch;
    launch.home = running.home;
    launch.display = xvfb_->display();
    launch.argv = {kind.program};
    if (kind.ours)
      launch.argv[0] =
          (kind.web ? bench::OwnFolder() : without_web_ + "/") + "Qirvo";
    if (!files.empty()) {
      const std::vector<std::string>& before =
          mode == Mode::kLibrary ? kind.before_folder : kind.before_file;
      launch.argv.insert(launch.argv.end(), before.begin(), before.end());
      launch.argv.insert(launch.argv.end(), files.begin(), files.end());
    }
    if (sink_) {
      bench::SoundSink::WriteAlsaConfig(running.home);
      launch.environment.push_back({"PULSE_SERVER", sink_->server()});
    }
    if (kind.ours) {
      WriteQirvoSettings(running.home);
      if (mode == Mode::kLibrary && !qirvo_database_.empty())
        CopyFile(qirvo_database_, running.home + kQirvoData + "/qirvo.db");
      capture_ = running.home + "/capture.wav";
      launch.environment.push_back(
          {"QIRVO_AUDIO_OUTPUT", sink_ ? "" : "wav:" + capture_});
      if (kind.standin && has_standin()) {
        launch.environment.push_back({"QIRVO_CONNECT_TO", connect_to_});
        launch.environment.push_back({"QIRVO_CA_FILE", ca_file_});
      }
    }
    running.started_ms = MonotonicMs();
    running.pid = bench::SpawnProgram(launch);
    return running;
  }

  // Exec to |done|, in ms; -1 when it never came or the player ended.
  double WaitFor(const Running& running, const std::function<bool()>& done) {
    while (MonotonicMs() - running.started_ms < kGiveUpMs) {
      if (done())
        return MonotonicMs() - running.started_ms;
      if (waitpid(running.pid, nullptr, WNOHANG) == running.pid)
        return -1;
      usleep(1000);
    }
    return -1;
  }
  std::function<bool()> Mapped(const PlayerKind& kind) {
    return [this, &kind] {
      return bench::HasViewableWindow(display_, DefaultRootWindow(display_),
                                      kind.window);
    };
  }
  std::function<bool()> Heard(const PlayerKind& kind, double since) {
    if (sink_)
      return [this, since] { return sink_->HeardSince(since); };
    if (!kind.ours)
      return [] { return false; };
    const std::string capture = capture_;
    return [capture] { return bench::CaptureHoldsSound(capture); };
  }

  void End(const Running& running) {
    bench::KillTree(running.pid);
    bench::RemoveNamedObjects(running.pid);
    if (sink_)
      sink_->WaitQuiet(300, 5000);
  }

  // One round of |kind|: a start to its window, idle, then a start to its
  // first output, playing.
  void MeasureRound(const PlayerKind& kind,
                    double seconds,
                    bool last,
                    Figures* figures);
  void MeasureLibrary(const PlayerKind& kind, int songs, Figures* figures);

 private:
  static void WriteQirvoSettings(const std::string& home) {
    const std::string folder = home + "/.local/share/qirvo";
    mkdir(folder.c_str(), 0700);
    std::ofstream ini(folder + "/qirvo.ini");
    ini << "[QirvoConfig]\nDesktopLyricVisible=0\n";
  }
  bool StartStandin();
  // The figures of |running| after |seconds| of it: every process it
  // started (|own_rss_mb|, when given: less the web view's).
  void Sample(const PlayerKind& kind,
              const Running& running,
              double seconds,
              const char* what,
              bool print,
              std::vector<double>* rss_mb,
              std::vector<double>* own_rss_mb,
              std::vector<double>* wakeups,
              std::vector<double>* threads);
  static bool CopyFile(const std::string& from, const std::string& to);
  bool MakeLibrary(int songs, std::string* folder);
  // A database of Qirvo's whose local music is the library's songs, tags
  // read (as after an import).
  bool MakeQirvoDatabase(const PlayerKind& kind, int songs);
  // Clicks Qirvo's local music until its first row is drawn; ms from the
  // start, -1 when never.
  double ShowQirvoRows(const PlayerKind& kind, const Running& running);
  bool RowDrawn(unsigned long window);

  test_support::TempFolder folder_;
  std::unique_ptr<test_support::Xvfb> xvfb_;
  Display* display_ = nullptr;
  std::unique_ptr<bench::SoundSink> sink_;
  pid_t standin_pid_ = -1;
  std::string connect_to_, ca_file_;
  std::string tone_;
  std::string without_web_;
  std::string capture_;
  std::string library_;
  std::string qirvo_database_;
  int next_home_ = 0;

 public:
  bool print_threads = false;
};

// The stand-in serves on a free loopback port for the whole run; it prints
// where once it listens.
bool ProgramBench::StartStandin() {
  const std::string program = bench::OwnFolder() + "service_standin";
  if (access(program.c_str(), X_OK) != 0)
    return false;
  bench::Launch launch;
  launch.home = folder_.Path("standin");
  bench::MakeHome(launch.home);
  launch.display = xvfb_->display();
  launch.argv = {program, QIRVO_SOURCE_DIR "/tools/service_standin/example"};
  standin_pid_ = bench::SpawnProgram(launch);
  const double started = MonotonicMs();
  while (MonotonicMs() - started < kGiveUpMs) {
    std::ifstream log(launch.home + "/output.log");
    const std::string text((std::istreambuf_iterator<char>(log)),
                           std::istreambuf_iterator<char>());
    connect_to_ = ValueOf(text, "QIRVO_CONNECT_TO");
    ca_file_ = ValueOf(text, "QIRVO_CA_FILE");
    if (!connect_to_.empty() && !ca_file_.empty())
      return true;
    if (waitpid(standin_pid_, nullptr, WNOHANG) == standin_pid_)
      break;
    usleep(10000);
  }
  connect_to_.clear();
  return false;
}

void PrintThreads(const std::string& what, const bench::Usage& usage) {
  printf("  %s: %.3f %% CPU, %.2f wake-ups/s\n", what.c_str(),
         usage.cpu_percent, usage.wakeups_per_second);
  for (const bench::ThreadUsage& thread : usage.threads) {
    if (thread.switches_per_second <= 0 && thread.cpu_percent < 0.001)
      continue;
    printf("    %-40s %8.3f %%  %8.2f /s\n", thread.name.c_str(),
           thread.cpu_percent, thread.switches_per_second);
  }
}

// Every process of the player over |seconds|.
bench::Usage UsageOver(const Running& running, double seconds) {
  const bench::ThreadSample before =
      bench::SampleThreads(bench::ProcessTree(running.pid));
  const double start = MonotonicMs();
  usleep(static_cast<useconds_t>(seconds * 1e6));
  const bench::ThreadSample after =
      bench::SampleThreads(bench::ProcessTree(running.pid));
  return bench::UsageBetween(before, after, (MonotonicMs() - start) / 1e3);
}

void ProgramBench::Sample(const PlayerKind& kind,
                          const Running& running,
                          double seconds,
                          const char* what,
                          bool print,
                          std::vector<double>* rss_mb,
                          std::vector<double>* own_rss_mb,
                          std::vector<double>* wakeups,
                          std::vector<double>* threads) {
  usleep(kSettleUs);
  const std::vector<pid_t> tree = bench::ProcessTree(running.pid);
  rss_mb->push_back(bench::RssKb(tree) / 1024.0);
  if (own_rss_mb) {
    std::vector<pid_t> own;
    for (pid_t pid : tree) {
      if (bench::ProcessName(pid).compare(0, 6, "WebKit") != 0)
        own.push_back(pid);
    }
    own_rss_mb->push_back(bench::RssKb(own) / 1024.0);
  }
  threads->push_back(bench::SampleThreads(tree).size());
  const bench::Usage usage = UsageOver(running, seconds);
  wakeups->push_back(usage.wakeups_per_second);
  if (print)
    PrintThreads(std::string(kind.label) + " " + what, usage);
}

void ProgramBench::MeasureRound(const PlayerKind& kind,
                                double seconds,
                                bool last,
                                Figures* figures) {
  const bool print = last && print_threads;
  Running idle = Launch(kind, Mode::kIdle, {});
  const double window = WaitFor(idle, Mapped(kind));
  if (window >= 0) {
    figures->window_ms.push_back(window);
    Sample(kind, idle, seconds, "idle", print, &figures->idle_rss_mb,
           &figures->idle_own_rss_mb, &figures->idle_wakeups,
           &figures->idle_threads);
  }
  End(idle);
  Running playing = Launch(kind, Mode::kPlaying, {tone_});
  const double sound = WaitFor(playing, Heard(kind, playing.started_ms));
  if (sound >= 0) {
    figures->sound_ms.push_back(sound);
    Sample(kind, playing, seconds, "playing", print, &figures->playing_rss_mb,
           nullptr, &figures->playing_wakeups, &figures->playing_threads);
  }
  End(playing);
}

// |songs| names of short tones, a thousand to a folder, each folder's the
// hard links of one tone (no room taken; a file system limits the links of
// one file to some tens of thousands).
bool ProgramBench::MakeLibrary(int songs, std::string* folder) {
  if (!library_.empty()) {
    *folder = library_;
    return true;
  }
  const std::string root = folder_.Path("library");
  if (mkdir(root.c_str(), 0700) != 0)
    return false;
  std::string song;
  for (int i = 0; i < songs; ++i) {
    const std::string sub = root + "/" + std::to_string(i / 1000);
    if (i % 1000 == 0) {
      song = sub + ".wav";
      if (mkdir(sub.c_str(), 0700) != 0 || !test_support::WriteTone(song, 1))
        return false;
    }
    const std::string name = sub + "/song " + std::to_string(i) + ".wav";
    if (link(song.c_str(), name.c_str()) != 0)
      return false;
  }
  library_ = *folder = root;
  return true;
}

bool ProgramBench::CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

bool ProgramBench::MakeQirvoDatabase(const PlayerKind& kind, int songs) {
  std::string folder;
  if (!MakeLibrary(songs, &folder))
    return false;
  // The program makes its tables at its first start.
  Running first = Launch(kind, Mode::kIdle, {});
  const bool up = WaitFor(first, Mapped(kind)) >= 0;
  End(first);
  const std::string path = first.home + kQirvoData + "/qirvo.db";
  sqlite3* db = nullptr;
  if (!up || sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE,
                             nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  // One transaction: an import of that size would take minutes.
  bool ok = sqlite3_exec(db, "Begin", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* song = nullptr;
  sqlite3_stmt* item = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db,
                          "Insert Into SongItem(SongId, MusicId, Title, "
                          "Singer, Album, FileName, FileFormat, FileSize, "
                          "EndTime, UpdateStatus) "
                          "Values(?, 0, ?, ?, ?, ?, 'wav', 8044, 1000, 1)",
                          -1, &song, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db,
                          "Insert Into PlaylistItem(ListId, SongId, SortId, "
                          "SourceListId, SourceType, AddTime) "
                          "Values(1, ?, ?, 0, 0, ?)",
                          -1, &item, nullptr) == SQLITE_OK;
  for (int i = 0; ok && i < songs; ++i) {
    const std::string title = "song " + std::to_string(i);
    const std::string singer = "singer " + std::to_string(i % 997);
    const std::string album = "album " + std::to_string(i % 4999);
    const std::string file = folder + "/" + std::to_string(i / 1000) +
                             "/song " + std::to_string(i) + ".wav";
    sqlite3_bind_int(song, 1, i + 1);
    sqlite3_bind_text(song, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(song, 3, singer.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(song, 4, album.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(song, 5, file.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(song) == SQLITE_DONE;
    sqlite3_reset(song);
    sqlite3_bind_int(item, 1, i + 1);
    sqlite3_bind_int(item, 2, i);
    sqlite3_bind_int(item, 3, i + 1);
    ok = ok && sqlite3_step(item) == SQLITE_DONE;
    sqlite3_reset(item);
  }
  sqlite3_finalize(song);
  sqlite3_finalize(item);
  ok = ok && sqlite3_exec(db, "Commit", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  if (ok)
    qirvo_database_ = path;
  return ok;
}

bool ProgramBench::RowDrawn(unsigned long window) {
  int x = 0, y = 0;
  Window child;
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0,
                             0, &x, &y, &child)) {
    return false;
  }
  XImage* image = XGetImage(display_, DefaultRootWindow(display_),
                            x + kFirstRowLeft, y + kFirstRowTop, kFirstRowWidth,
                            kFirstRowHeight, AllPlanes, ZPixmap);
  if (!image)
    return false;
  bool light = false;
  for (int row = 0; row < kFirstRowHeight && !light; ++row) {
    for (int column = 0; column < kFirstRowWidth && !light; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      light = (pixel >> 16 & 0xFF) > 0x90 && (pixel >> 8 & 0xFF) > 0x90 &&
              (pixel & 0xFF) > 0x90;
    }
  }
  XDestroyImage(image);
  return light;
}

double ProgramBench::ShowQirvoRows(const PlayerKind& kind,
                                   const Running& running) {
  if (WaitFor(running, Mapped(kind)) < 0)
    return -1;
  const unsigned long window = bench::FindViewableWindow(
      display_, DefaultRootWindow(display_), kind.window);
  double clicked = -1e9;
  return WaitFor(running, [&] {
    if (RowDrawn(window))
      return true;
    // A click the window took before it was ready is asked again.
    if (MonotonicMs() - clicked > 2000) {
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0,
                            &x, &y, &child);
      XTestFakeMotionEvent(display_, -1, x + kLocalMusicX, y + kLocalMusicY, 0);
      XTestFakeButtonEvent(display_, 1, True, 0);
      XTestFakeButtonEvent(display_, 1, False, 0);
      XFlush(display_);
      clicked = MonotonicMs();
    }
    return false;
  });
}

// Window up, then no more than 2 % of a core over half a second: the
// folder is read and its rows shown.
void ProgramBench::MeasureLibrary(const PlayerKind& kind,
                                  int songs,
                                  Figures* figures) {
  std::string folder;
  if (kind.ours) {
    if (!MakeQirvoDatabase(kind, songs))
      return;
    Running running = Launch(kind, Mode::kLibrary, {});
    figures->library_ms = ShowQirvoRows(kind, running);
    End(running);
    return;
  }
  if (!MakeLibrary(songs, &folder))
    return;
  Running running = Launch(kind, Mode::kLibrary, {folder});
  if (WaitFor(running, Mapped(kind)) >= 0) {
    const double limit = running.started_ms + 10 * kGiveUpMs;
    while (MonotonicMs() < limit) {
      const double at = MonotonicMs();
      if (UsageOver(running, 0.5).cpu_percent < 2) {
        figures->library_ms = at - running.started_ms;
        break;
      }
    }
  }
  End(running);
}

// One line of the table.
struct Row {
  const char* what;
  const char* unit;
  std::vector<double> Figures::*rounds;
  // Ours against Audacious: at or below it, below it, or no goal.
  enum Goal { kNone, kAtOrBelow, kAhead } goal;
};

const Row kRows[] = {
    {"exec to window", "ms", &Figures::window_ms, Row::kAhead},
    {"exec to first output", "ms", &Figures::sound_ms, Row::kAhead},
    {"RSS idle", "MiB", &Figures::idle_rss_mb, Row::kAtOrBelow},
    {"RSS idle, web view aside", "MiB", &Figures::idle_own_rss_mb,
     Row::kAtOrBelow},
    {"RSS playing", "MiB", &Figures::playing_rss_mb, Row::kNone},
    {"wake-ups idle", "/s", &Figures::idle_wakeups, Row::kNone},
    {"wake-ups playing", "/s", &Figures::playing_wakeups, Row::kAtOrBelow},
    {"threads idle", "", &Figures::idle_threads, Row::kNone},
    {"threads playing", "", &Figures::playing_threads, Row::kNone},
};

double MedianOr(const std::vector<double>& values) {
  return values.empty() ? -1 : bench::Median(values);
}

void PrintCell(double value) {
  if (value < 0)
    printf(" %14s", "-");
  else
    printf(" %14.*f", value < 10 ? 2 : 0, value);
}

const char* Verdict(const Row& row, double ratio) {
  if (row.goal == Row::kNone)
    return "";
  if (ratio < 0)
    return "not measured";
  const bool met = row.goal == Row::kAhead ? ratio < 1 : ratio <= 1;
  return met ? "met" : "missed";
}

// Ratios and goals are ours to the first peer's (Audacious when installed).
void PrintTable(const std::vector<const PlayerKind*>& kinds,
                const std::vector<Figures>& figures) {
  size_t peer = kinds.size();
  for (size_t i = 0; i < kinds.size() && peer == kinds.size(); ++i) {
    if (!kinds[i]->ours)
      peer = i;
  }
  printf("\n%-24s %-3s", "figure (median)", "");
  for (const PlayerKind* kind : kinds)
    printf(" %14s", kind->label);
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i]->ours && peer < kinds.size()) {
      printf(" %16s",
             (std::string(kinds[i]->label).substr(6) + "/" + kinds[peer]->label)
                 .c_str());
    }
  }
  printf("  goal\n");
  for (const Row& row : kRows) {
    printf("%-24s %-3s", row.what, row.unit);
    for (const Figures& figure : figures)
      PrintCell(MedianOr(figure.*row.rounds));
    const double theirs =
        peer < kinds.size() ? MedianOr(figures[peer].*row.rounds) : -1;
    std::string verdicts;
    for (size_t i = 0; i < kinds.size() && peer < kinds.size(); ++i) {
      if (!kinds[i]->ours)
        continue;
      const double ours = MedianOr(figures[i].*row.rounds);
      const double ratio = ours >= 0 && theirs > 0 ? ours / theirs : -1;
      if (ratio < 0)
        printf(" %16s", "-");
      else
        printf(" %16.2f", ratio);
      if (row.goal != Row::kNone)
        verdicts +=
            std::string(verdicts.empty() ? "" : " / ") + Verdict(row, ratio);
    }
    if (row.goal != Row::kNone) {
      printf("  %s: %s", row.goal == Row::kAhead ? "below" : "at or below",
             verdicts.c_str());
    }
    printf("\n");
  }
}

void PrintLoad(const char* when) {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  printf("program: load %s: %s %s %s (%ld processors)\n", when, one.c_str(),
         five.c_str(), fifteen.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

int main(int argc, char** argv) {
  // Line by line: a long run shows its progress as it goes.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 7, songs = 0;
  double seconds = 5;
  std::vector<std::string> only;
  bool threads = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::max(1.0, atof(argv[++i]));
    else if (!strcmp(argv[i], "--library") && i + 1 < argc)
      songs = std::max(0, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--only") && i + 1 < argc)
      only.push_back(argv[++i]);
    else if (!strcmp(argv[i], "--threads"))
      threads = true;
  }
  ProgramBench bench;
  bench.print_threads = threads;
  std::string why;
  if (!bench.Start(&why)) {
    fprintf(stderr, "program: %s\n", why.c_str());
    return 1;
  }
  std::vector<const PlayerKind*> kinds;
  for (const PlayerKind& kind : kPlayers) {
    bool wanted = only.empty() || &kind == &kPlayers[kReferencePeer];
    for (const std::string& name : only)
      wanted = wanted || name == kind.label || (kind.ours && name == "Qirvo");
    if (!wanted || (kind.standin && !bench.has_standin()) ||
        (!kind.web && !bench.has_without_web()))
      continue;
    if (!Installed(kind)) {
      printf("program: %s is not installed: left out\n", kind.label);
      if (kind.ours)
        return 1;
      continue;
    }
    if (!kind.ours && !bench.has_sink())
      continue;
    kinds.push_back(&kind);
  }
  PrintLoad("at the start");
  std::vector<Figures> figures(kinds.size());
  for (int run = 0; run < runs; ++run) {
    for (size_t n = 0; n < kinds.size(); ++n) {
      const size_t i = (run + n) % kinds.size();
      bench.MeasureRound(*kinds[i], seconds, run == runs - 1, &figures[i]);
    }
    printf("program: round %d of %d done\n", run + 1, runs);
  }
  PrintLoad("at the end");
  printf("program: %d interleaved rounds (medians), %g s stretches measured\n",
         runs, seconds);
  PrintTable(kinds, figures);
  printf(
      "\nRSS, threads and wake-ups (voluntary and involuntary context "
      "switches) are summed over\nevery process the player started, %g s "
      "after its window came up (idle) or its first\noutput (playing).\n",
      kSettleUs / 1e6);
  if (songs > 0) {
    printf("\nlibrary of %d songs shown (ms):\n", songs);
    for (size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i]->standin)
        continue;
      bench.MeasureLibrary(*kinds[i], songs, &figures[i]);
      printf("  %-16s %10.0f\n", kinds[i]->label, figures[i].library_ms);
    }
  }
  return 0;
}
