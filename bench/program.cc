// Qirvo beside the desktop players Debian packages, all under one Xvfb with
// a window manager in the same run, each start a fresh process with a fresh
// home:
//   - exec to the main window mapped;
//   - exec with a file on the command line to its first sound (its first
//     audible sample, support/audible.h), heard on the
//     benchmark's own sound server (a PulseAudio null sink, recorded as it
//     plays; Qirvo and the peers reach it through their default outputs,
//     which speak to the server directly);
//   - memory (PSS) after start and after some seconds of playing, of every
//     process the player started; Qirvo's web view measured apart by the
//     same start from a copy of its folder without the web module, where
//     no page is ever made (the library page takes its failure path): its
//     processes and its share in Qirvo's own (the difference of the two
//     starts' own processes);
//   - CPU and wake-ups a second (voluntary and involuntary context
//     switches of every thread, from /proc) idle with the window open,
//     playing with the window open, and playing with the desktop lyric;
//   - time to a 100,000-song library shown: a peer given a folder of that
//     many songs on its command line, until its window is up and it went
//     quiet; Qirvo (which takes no folder on its command line) started over
//     a database holding those songs as its local music, its local music
//     clicked as soon as its window is up, until the list's rows are drawn.
// Each figure is printed beside the lowest peer's, with the ratio and the
// goal. Build Release (build/release with QIRVO_BUILD_TESTS=ON for the
// test-support library), and install the peers to compare with:
//
//   apt-get install audacious qmmp strawberry pulseaudio pulseaudio-utils
//                   libasound2-plugins
//   program [--runs N] [--seconds S] [--library SONGS] [--threads]
//           [--only NAME]
//
// A peer that is not installed is left out; without pulseaudio only Qirvo
// is measured, its sound in a capture file. --threads prints each
// measured stretch's threads, busiest waker first.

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
};

const PlayerKind kPlayers[] = {
    {"Qirvo", "", "qirvo_wnd_main", {"--open"}, {}, true},
    {"audacious", "audacious", "audacious", {}, {"-e"}, false},
    {"qmmp", "qmmp", "player", {}, {"-e"}, false},
    {"strawberry", "strawberry", "strawberry", {"-l", "-p"}, {"-a"}, false},
};

enum class Mode { kIdle, kPlaying, kLyric, kLibrary };

struct Figures {
  std::vector<double> window_ms, sound_ms;
  // Whole: every process; aside: the start without a web view (a peer's
  // whole); ours: the player's own process with its web view.
  long start_whole_kb = -1, start_aside_kb = -1, start_ours_kb = -1;
  long start_web_kb = -1;
  long playing_whole_kb = -1, playing_aside_kb = -1;
  bench::Usage idle, playing, lyric, web_idle;
  bool idle_done = false, playing_done = false, lyric_done = false;
  double library_ms = -1;
};

bool Installed(const PlayerKind& kind) {
  if (kind.ours)
    return access((bench::OwnFolder() + "Qirvo").c_str(), X_OK) == 0;
  const std::string command =
      std::string("command -v ") + kind.program + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

bool IsWebView(pid_t pid) {
  return bench::ProcessName(pid).compare(0, 6, "WebKit") == 0;
}

// A running player and the processes it started.
struct Running {
  pid_t pid = -1;
  double started_ms = 0;
  std::string home;
  std::vector<pid_t> Own() const {
    std::vector<pid_t> own;
    for (pid_t p : bench::ProcessTree(pid)) {
      if (!IsWebView(p))
        own.push_back(p);
    }
    return own;
  }
  std::vector<pid_t> Web() const {
    std::vector<pid_t> web;
    for (pid_t p : bench::ProcessTree(pid)) {
      if (IsWebView(p))
        web.push_back(p);
    }
    return web;
  }
};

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
      printf("program: no copy without the web module: web view not apart\n");
      without_web_.clear();
    }
    return test_support::WriteTone(tone_, kToneSeconds);
  }
  ~ProgramBench() {
    if (display_)
      XCloseDisplay(display_);
  }
  bool has_sink() const { return sink_ != nullptr; }

  Running Launch(const PlayerKind& kind,
                 Mode mode,
                 const std::vector<std::string>& files,
                 bool without_web = false) {
    Running running;
    running.home = folder_.Path("home" + std::to_string(next_home_++));
    bench::MakeHome(running.home);
    bench::Launch launch;
    launch.home = running.home;
    launch.display = xvfb_->display();
    launch.argv = {!kind.ours    ? kind.program
                   : without_web ? without_web_ + "/Qirvo"
                                 : bench::OwnFolder() + "Qirvo"};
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
      WriteQirvoSettings(running.home, mode == Mode::kLyric);
      if (mode == Mode::kLibrary && !qirvo_database_.empty())
        CopyFile(qirvo_database_, running.home + kQirvoData + "/qirvo.db");
      capture_ = running.home + "/capture.wav";
      launch.environment.push_back(
          {"QIRVO_AUDIO_OUTPUT", sink_ ? "" : "wav:" + capture_});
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

  void Measure(const PlayerKind& kind,
               int runs,
               double seconds,
               Figures* figures);
  // Qirvo's PSS, every process, |settle_ms| after the same start as
  // |mode|'s with no web view; -1 when not measured.
  long PssWithoutWebView(const PlayerKind& kind, Mode mode, double settle_ms);
  void MeasureLibrary(const PlayerKind& kind, int songs, Figures* figures);

 private:
  static void WriteQirvoSettings(const std::string& home, bool lyric) {
    const std::string folder = home + "/.local/share/qirvo";
    mkdir(folder.c_str(), 0700);
    std::ofstream ini(folder + "/qirvo.ini");
    ini << "[QirvoConfig]\nDesktopLyricVisible=" << (lyric ? 1 : 0) << "\n";
  }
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
  std::string tone_;
  std::string capture_;
  std::string without_web_;  // The program's folder less its web module.
  std::string library_;
  std::string qirvo_database_;
  int next_home_ = 0;

 public:
  bool print_threads = false;
};

void PrintThreads(const char* what, const bench::Usage& usage) {
  printf("  %s: %.3f %% CPU, %.2f wake-ups/s\n", what, usage.cpu_percent,
         usage.wakeups_per_second);
  for (const bench::ThreadUsage& thread : usage.threads) {
    if (thread.switches_per_second <= 0 && thread.cpu_percent < 0.001)
      continue;
    printf("    %-40s %8.3f %%  %8.2f /s\n", thread.name.c_str(),
           thread.cpu_percent, thread.switches_per_second);
  }
}

// The player's processes over |seconds|: its own (|own|) and its web view's
// (|web|), told apart by the thread names "process/thread".
void UsageOver(const Running& running,
               double seconds,
               bench::Usage* own,
               bench::Usage* web) {
  const bench::ThreadSample before =
      bench::SampleThreads(bench::ProcessTree(running.pid));
  const double start = MonotonicMs();
  usleep(static_cast<useconds_t>(seconds * 1e6));
  const bench::ThreadSample after =
      bench::SampleThreads(bench::ProcessTree(running.pid));
  const bench::Usage all =
      bench::UsageBetween(before, after, (MonotonicMs() - start) / 1e3);
  *own = bench::Usage();
  if (web)
    *web = bench::Usage();
  for (const bench::ThreadUsage& thread : all.threads) {
    bench::Usage* into = thread.name.compare(0, 6, "WebKit") == 0 ? web : own;
    if (!into)
      continue;
    into->cpu_percent += thread.cpu_percent;
    into->wakeups_per_second += thread.switches_per_second;
    into->threads.push_back(thread);
  }
}

void ProgramBench::Measure(const PlayerKind& kind,
                           int runs,
                           double seconds,
                           Figures* figures) {
  for (int run = 0; run < runs; ++run) {
    Running running = Launch(kind, Mode::kIdle, {});
    const double window = WaitFor(running, Mapped(kind));
    if (window >= 0)
      figures->window_ms.push_back(window);
    // The last start stays on, idle with its window open.
    if (run == runs - 1 && window >= 0) {
      usleep(5000000);
      figures->start_ours_kb = bench::PssKb(running.Own());
      figures->start_web_kb = bench::PssKb(running.Web());
      figures->start_whole_kb = figures->start_ours_kb + figures->start_web_kb;
      UsageOver(running, seconds, &figures->idle, &figures->web_idle);
      figures->idle_done = true;
      if (print_threads) {
        PrintThreads((std::string(kind.label) + " idle").c_str(),
                     figures->idle);
        if (kind.ours)
          PrintThreads("Qirvo's web view idle", figures->web_idle);
      }
    }
    End(running);
  }
  for (int run = 0; run < runs; ++run) {
    Running running = Launch(kind, Mode::kPlaying, {tone_});
    const double sound = WaitFor(running, Heard(kind, running.started_ms));
    if (sound >= 0)
      figures->sound_ms.push_back(sound);
    if (run == runs - 1 && sound >= 0) {
      usleep(2000000);
      UsageOver(running, seconds, &figures->playing, nullptr);
      figures->playing_whole_kb = bench::PssKb(bench::ProcessTree(running.pid));
      figures->playing_done = true;
      if (print_threads)
        PrintThreads((std::string(kind.label) + " playing").c_str(),
                     figures->playing);
    }
    End(running);
  }
  if (!kind.ours) {
    figures->start_aside_kb = figures->start_whole_kb;
    figures->playing_aside_kb = figures->playing_whole_kb;
    return;
  }
  figures->start_aside_kb = PssWithoutWebView(kind, Mode::kIdle, 5000);
  figures->playing_aside_kb =
      PssWithoutWebView(kind, Mode::kPlaying, 2000 + seconds * 1000);
  Running running = Launch(kind, Mode::kLyric, {tone_});
  if (WaitFor(running, Heard(kind, running.started_ms)) >= 0) {
    usleep(2000000);
    UsageOver(running, seconds, &figures->lyric, nullptr);
    figures->lyric_done = true;
    if (print_threads)
      PrintThreads("Qirvo playing with the desktop lyric", figures->lyric);
  }
  End(running);
}

long ProgramBench::PssWithoutWebView(const PlayerKind& kind,
                                     Mode mode,
                                     double settle_ms) {
  if (without_web_.empty())
    return -1;
  const bool playing = mode == Mode::kPlaying;
  Running running = Launch(
      kind, mode,
      playing ? std::vector<std::string>{tone_} : std::vector<std::string>{},
      true);
  long kb = -1;
  if (WaitFor(running,
              playing ? Heard(kind, running.started_ms) : Mapped(kind)) >= 0) {
    usleep(static_cast<useconds_t>(settle_ms * 1000));
    if (running.Web().empty())
      kb = bench::PssKb(bench::ProcessTree(running.pid));
    else
      printf("program: a web view came up without the web module\n");
  }
  End(running);
  return kb;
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
      bench::Usage usage;
      UsageOver(running, 0.5, &usage, nullptr);
      if (usage.cpu_percent < 2) {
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
  double (*value)(const Figures&);  // Below 0: not measured.
  double goal;                      // Below it; 0: ahead of every peer;
                                    // -1: no goal.
  bool peers_too;
};

double MedianOr(const std::vector<double>& values) {
  return values.empty() ? -1 : bench::Median(values);
}
double Mb(long kb) {
  return kb < 0 ? -1 : kb / 1024.0;
}

const Row kRows[] = {
    {"start to window mapped", "ms",
     [](const Figures& f) { return MedianOr(f.window_ms); }, 0, true},
    {"start to first sound", "ms",
     [](const Figures& f) { return MedianOr(f.sound_ms); }, 0, true},
    {"memory after start, whole (PSS)", "MB",
     [](const Figures& f) { return Mb(f.start_whole_kb); }, -1, true},
    {"memory after start, web view aside", "MB",
     [](const Figures& f) { return Mb(f.start_aside_kb); }, 0, true},
    {"  web view's own processes", "MB",
     [](const Figures& f) { return Mb(f.start_web_kb); }, -1, false},
    {"  web view's share in Qirvo's", "MB",
     [](const Figures& f) {
       return f.start_ours_kb < 0 || f.start_aside_kb < 0
                  ? -1
                  : Mb(f.start_ours_kb - f.start_aside_kb);
     },
     -1, false},
    {"memory after playing, whole (PSS)", "MB",
     [](const Figures& f) { return Mb(f.playing_whole_kb); }, -1, true},
    {"memory after playing, web view aside", "MB",
     [](const Figures& f) { return Mb(f.playing_aside_kb); }, 0, true},
    {"idle, window open: CPU", "%",
     [](const Figures& f) { return f.idle_done ? f.idle.cpu_percent : -1; },
     0.08, true},
    {"idle, window open: wake-ups", "/s",
     [](const Figures& f) {
       return f.idle_done ? f.idle.wakeups_per_second : -1;
     },
     2, true},
    {"web view idle, apart: CPU", "%",
     [](const Figures& f) { return f.idle_done ? f.web_idle.cpu_percent : -1; },
     -1, false},
    {"web view idle, apart: wake-ups", "/s",
     [](const Figures& f) {
       return f.idle_done ? f.web_idle.wakeups_per_second : -1;
     },
     -1, false},
    {"playing, window open: CPU", "%",
     [](const Figures& f) {
       return f.playing_done ? f.playing.cpu_percent : -1;
     },
     0.8, true},
    {"playing, window open: wake-ups", "/s",
     [](const Figures& f) {
       return f.playing_done ? f.playing.wakeups_per_second : -1;
     },
     -1, true},
    {"playing + desktop lyric: CPU", "%",
     [](const Figures& f) { return f.lyric_done ? f.lyric.cpu_percent : -1; },
     2, false},
    {"playing + desktop lyric: wake-ups", "/s",
     [](const Figures& f) {
       return f.lyric_done ? f.lyric.wakeups_per_second : -1;
     },
     -1, false},
    {"library of N songs shown", "ms",
     [](const Figures& f) { return f.library_ms; }, -1, true},
};

void PrintCell(double value) {
  if (value < 0)
    printf(" %11s", "-");
  else
    printf(" %11.*f", value < 10 ? 3 : 1, value);
}

void PrintTable(const std::vector<const PlayerKind*>& kinds,
                const std::vector<Figures>& figures,
                int songs) {
  printf("\n%-36s %-3s", "figure", "");
  for (const PlayerKind* kind : kinds)
    printf(" %11s", kind->label);
  printf(" %11s %6s  %s\n", "lowest peer", "ratio", "goal");
  for (const Row& row : kRows) {
    std::string what = row.what;
    const size_t n = what.find(" N ");
    if (n != std::string::npos)
      what.replace(n + 1, 1, std::to_string(songs));
    printf("%-36s %-3s", what.c_str(), row.unit);
    const double ours = row.value(figures[0]);
    double best = -1;
    const char* best_name = "";
    for (size_t i = 0; i < kinds.size(); ++i) {
      const double value = row.value(figures[i]);
      PrintCell(value);
      if (i > 0 && value >= 0 && (best < 0 || value < best)) {
        best = value;
        best_name = kinds[i]->label;
      }
    }
    const double ratio = ours >= 0 && best > 0 ? ours / best : -1;
    printf(" %11s", row.peers_too ? best_name : "");
    if (ratio < 0)
      printf(" %6s", "-");
    else
      printf(" %6.2f", ratio);
    if (row.goal > 0) {
      printf("  < %g %s: %s\n", row.goal, row.unit,
             ours < 0          ? "not measured"
             : ours < row.goal ? "met"
                               : "missed");
    } else if (row.goal == 0) {
      printf("  below every peer: %s\n", ratio < 0   ? "not measured"
                                         : ratio < 1 ? "met"
                                                     : "missed");
    } else {
      printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Line by line: a long run shows its progress as it goes.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 3, songs = 100000;
  double seconds = 10;
  const char* only = nullptr;
  bool threads = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::max(1.0, atof(argv[++i]));
    else if (!strcmp(argv[i], "--library") && i + 1 < argc)
      songs = std::max(0, atoi(argv[++i]));
    else if (!strcmp(argv[i], "--only") && i + 1 < argc)
      only = argv[++i];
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
    const bool wanted = !only || kind.ours || !strcmp(only, kind.label);
    if (!wanted)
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
  std::vector<Figures> figures(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (!only || !strcmp(only, kinds[i]->label)) {
      bench.Measure(*kinds[i], runs, seconds, &figures[i]);
      if (songs > 0)
        bench.MeasureLibrary(*kinds[i], songs, &figures[i]);
    }
  }
  printf("program: %d runs of each start (medians), %g s stretches measured\n",
         runs, seconds);
  PrintTable(kinds, figures, songs);
  printf(
      "\nMemory is PSS (a page n processes share counts 1/n in each), summed "
      "over every process\nthe player started (whole). Web view aside: "
      "Qirvo started the same way from a copy\nof its folder without the "
      "web module, so that no page is made (its library page\nshows the "
      "failure path); the web view's share in Qirvo's process is its own "
      "process's\nPSS less that start's. CPU and wake-ups: Qirvo's own "
      "process, its web view's apart.\n");
  return 0;
}
