// How fast the program starts, on an Xvfb of its own with a window manager:
//   - exec of `Qirvo` to its main window mapped, against a minimal client of
//     the same window layer (this program with --peer-window: one window
//     class, one window, shown) exec to its window mapped;
//   - exec of `Qirvo --open FILE` to the first audible sample in its capture
//     output, against kestrel_play (the player core alone, the same output)
//     exec to its first audible sample (support/audible.h); with --server
//     both play to a sound server of the benchmark's own instead (their
//     default output, as a person's start would), and the first sound is
//     the first audible sample that server played.
// Every start is a fresh process with a fresh home; runs interleave the
// four, and the figures are medians. Build without sanitizers (Release) for
// meaningful figures.
//
//   program_start [--runs N] [--stages] [--server]
//
// --stages also prints when each start-up stage the program marks was
// reached (QIRVO_START_TRACE, base/start_trace.h), the first sound last.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/start_trace.h"
#include "platform/platform.h"
#include "platform/user.h"
#include "support/audible.h"
#include "support/player_launch.h"
#include "support/sound_sink.h"
#include "support/temp_folder.h"
#include "support/tone_file.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>

namespace {

const wchar_t kPeerClass[] = L"program_start_peer";
const char kPeerInstance[] = "program_start_peer";
const char kProgramInstance[] = "qirvo_wnd_main";
// Past this a start counts as failed.
const double kGiveUpMs = 30000;

double NowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The peer: one window of the layer, shown, and its messages until killed.
int RunPeerWindow() {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.lpszClassName = kPeerClass;
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, kPeerClass, L"peer", WS_POPUP, 100, 100,
                                1000, 680, nullptr, nullptr, nullptr, nullptr);
  if (!window)
    return 1;
  ShowWindow(window, SW_SHOW);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    DispatchMessageW(&msg);
  return 0;
}

double Median(std::vector<double> values) {
  if (values.empty())
    return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The stages a program marked (base/start_trace.h) over several starts,
// each in ms from its exec, in the order they were first seen.
class StageTimes {
 public:
  // |done| names what a start was measured to.
  explicit StageTimes(const char* done) { done_.name = done; }

  void Add(const std::string& trace, double exec_ms) {
    FILE* file = fopen(trace.c_str(), "r");
    if (!file)
      return;
    char line[256];
    while (fgets(line, sizeof(line), file)) {
      long long micros = 0;
      char stage[200];
      if (sscanf(line, "%lld %199s", &micros, stage) != 2)
        continue;
      auto found = std::find_if(
          stages_.begin(), stages_.end(),
          [&stage](const Stage& known) { return known.name == stage; });
      if (found == stages_.end())
        found = stages_.insert(stages_.end(), Stage{stage, {}});
      found->ms.push_back(micros / 1000.0 - exec_ms);
    }
    fclose(file);
  }
  // The figure the start was measured to, after its marks.
  void AddDone(double ms) { done_.ms.push_back(ms); }

  void Print(const char* title) const {
    printf("%s, median ms from exec (starts that marked it):\n", title);
    for (const Stage& stage : stages_) {
      printf("  %-36s %8.1f  (%zu)\n", stage.name.c_str(), Median(stage.ms),
             stage.ms.size());
    }
    if (!done_.ms.empty()) {
      printf("  %-36s %8.1f  (%zu)\n", done_.name.c_str(), Median(done_.ms),
             done_.ms.size());
    }
  }

 private:
  struct Stage {
    std::string name;
    std::vector<double> ms;
  };
  std::vector<Stage> stages_;
  Stage done_;
};

class Bench {
 public:
  // With |server|, the players' sound goes to a sound server of the
  // benchmark's own.
  bool Start(bool server, std::string* why) {
    if (server) {
      const std::string sound_folder = folder_.Path("sound");
      mkdir(sound_folder.c_str(), 0700);
      sink_ = bench::SoundSink::Start(sound_folder, why);
      if (!sink_)
        return false;
    }
    xvfb_ = test_support::Xvfb::Start(1280, 800, why);
    if (!xvfb_ || !xvfb_->StartWindowManager(why))
      return false;
    display_ = XOpenDisplay(xvfb_->display().c_str());
    if (!display_) {
      *why = "cannot open " + xvfb_->display();
      return false;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    tone_ = folder_.Path("tone.wav");
    return test_support::WriteTone(tone_, 10);
  }
  ~Bench() {
    if (display_)
      XCloseDisplay(display_);
  }

  // Exec of |argv| to |done|, in ms; -1 when it never came. The stages the
  // process marked on the way go to |stages|, in ms from the exec.
  double Measure(const std::vector<std::string>& argv,
                 const std::string& audio,
                 const std::function<bool()>& done,
                 StageTimes* stages = nullptr) {
    const std::string home = folder_.Path("home" + std::to_string(next_++));
    const std::string trace = home + "/start_trace";
    const double start = NowMs();
    const pid_t pid = Spawn(argv, home, audio, stages ? trace : "");
    double elapsed = -1;
    while (NowMs() - start < kGiveUpMs) {
      if (done()) {
        elapsed = NowMs() - start;
        break;
      }
      // A player that ended already may still have got there.
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        elapsed = done() ? NowMs() - start : -1;
        break;
      }
      usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    bench::RemoveNamedObjects(pid);
    // The next start is heard only once this one's sound is gone.
    if (sink_)
      sink_->WaitQuiet(300, 5000);
    if (stages) {
      stages->Add(trace, start);
      if (elapsed >= 0)
        stages->AddDone(elapsed);
    }
    return elapsed;
  }

  double ProgramWindow(StageTimes* stages) {
    return Measure(
        {bench::OwnFolder() + "Qirvo"}, "null",
        [this] { return Mapped(kProgramInstance); }, stages);
  }
  double PeerWindow() {
    return Measure({bench::OwnFolder() + "program_start", "--peer-window"},
                   "null", [this] { return Mapped(kPeerInstance); });
  }
  double ProgramSound(StageTimes* stages) {
    return Sound({bench::OwnFolder() + "Qirvo", "--open", tone_}, stages);
  }
  double PeerSound() {
    return Sound({bench::OwnFolder() + "kestrel_play", tone_}, nullptr);
  }

 private:
  // Exec of |argv| to its first audible sample: in a capture file, or
  // played by the benchmark's sound server (through the default output).
  double Sound(const std::vector<std::string>& argv, StageTimes* stages) {
    if (sink_) {
      const double since = NowMs();
      return Measure(
          argv, "", [this, since] { return sink_->HeardSince(since); }, stages);
    }
    const std::string capture = folder_.Path("capture" + std::to_string(next_));
    return Measure(
        argv, "wav:" + capture,
        [capture] { return bench::CaptureHoldsSound(capture); }, stages);
  }

  bool Mapped(const char* instance) {
    return bench::HasViewableWindow(display_, DefaultRootWindow(display_),
                                    instance);
  }

  pid_t Spawn(const std::vector<std::string>& args,
              const std::string& home,
              const std::string& audio,
              const std::string& trace) {
    bench::MakeHome(home);
    bench::Launch launch = {
        args, home, xvfb_->display(), {{"QIRVO_AUDIO_OUTPUT", audio}}};
    if (sink_)
      launch.environment.push_back({"PULSE_SERVER", sink_->server()});
    if (!trace.empty())
      launch.environment.push_back({base::kStartTraceVariable, trace});
    return bench::SpawnProgram(launch);
  }

  test_support::TempFolder folder_;
  std::unique_ptr<bench::SoundSink> sink_;
  std::unique_ptr<test_support::Xvfb> xvfb_;
  Display* display_ = nullptr;
  std::string tone_;
  int next_ = 0;
};

void Report(const char* what,
            const char* ours,
            const std::vector<double>& program,
            const char* peer_name,
            const std::vector<double>& peer) {
  const double a = Median(program), b = Median(peer);
  printf("%-22s %-8s %8.1f ms   %-22s %8.1f ms   ratio %.2f\n", what, ours, a,
         peer_name, b, b > 0 ? a / b : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool show_stages = false, server = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--peer-window"))
      return RunPeerWindow();
    if (!strcmp(argv[i], "--runs") && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    if (!strcmp(argv[i], "--stages"))
      show_stages = true;
    if (!strcmp(argv[i], "--server"))
      server = true;
  }
  Bench bench;
  std::string why;
  if (!bench.Start(server, &why)) {
    fprintf(stderr, "program_start: %s\n", why.c_str());
    return 1;
  }
  const char* const kNames[] = {"Qirvo window", "layer window client",
                                "Qirvo sound", "kestrel_play sound"};
  std::vector<double> figures[4];
  int failed[4] = {};
  StageTimes window_stages("(window mapped)"),
      sound_stages(server ? "(first sound played)" : "(first sound written)");
  for (int run = 0; run < runs; ++run) {
    const double measured[] = {
        bench.ProgramWindow(show_stages ? &window_stages : nullptr),
        bench.PeerWindow(),
        bench.ProgramSound(show_stages ? &sound_stages : nullptr),
        bench.PeerSound()};
    for (int i = 0; i < 4; ++i) {
      if (measured[i] < 0)
        ++failed[i];
      else
        figures[i].push_back(measured[i]);
    }
  }
  printf("program_start: %d runs, medians, exec to...\n", runs);
  Report("window mapped", "Qirvo", figures[0], "layer window client",
         figures[1]);
  Report("first sound (--open)", "Qirvo", figures[2], "kestrel_play",
         figures[3]);
  if (show_stages) {
    window_stages.Print("Qirvo to its window");
    sound_stages.Print("Qirvo --open to its first sound");
  }
  bool any_failed = false;
  for (int i = 0; i < 4; ++i) {
    if (failed[i]) {
      printf("%s: %d of %d starts never got there (left out)\n", kNames[i],
             failed[i], runs);
      any_failed = true;
    }
  }
  return any_failed ? 1 : 0;
}
