// What playing costs: a file plays in real time on the null output through
// the player core (kestrel.so loaded by file name, the player made through
// "CreatePlayer", as the tools do), through the kestrel_play tool (measured
// from outside: its "playing" line, its threads in /proc) and, in the same
// run, through minimal_mpg123_player. Each side is a fresh process; runs
// interleave the three, and the figures are medians:
//   - CPU per cent of one core and wake-ups per second (voluntary context
//     switches), while playing and while paused;
//   - resident memory while playing and while paused;
//   - start-up: exec to the first "playing" event (first written block for
//     the other player), on a 1-second file, wall and CPU time, and the
//     page faults and threads the process had by then.
// Build without sanitizers for meaningful figures.
//
//   playback_cost [--runs N] [--play S] [--pause S] [--settle S]
//                 [--short FILE.mp3] [FILE.mp3]
//   (FILE plays, --short starts up; made with sox + lame when not given:
//   10 minutes and 1 second)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "kestrel/core_player_interfaces.h"
#include "kestrel/file_stream.h"
#include "platform/com.h"
#include "platform/modules.h"
#include "process_meter.h"
#include "support/child_launch.h"

namespace {

// Child side: the core's player ----------------------------------------------

constexpr int kCookie = 1;

class Sink : public ICorePlayEventSink {
 public:
  void set_player(ICorePlayer* player) { player_ = player; }

  // Waits for the first "playing" (or "paused" after it); false on an
  // error or after 30 s.
  bool WaitPlaying(double* when) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait_for(lock, std::chrono::seconds(30),
                      [this] { return playing_at_ > 0 || failed_; });
    *when = playing_at_;
    return playing_at_ > 0;
  }
  bool WaitPaused() {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] {
      return paused_ || failed_;
    }) && paused_;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  void STDMETHODCALLTYPE OnStarted(int) override {}
  void STDMETHODCALLTYPE OnOpened(int cookie) override {
    // As the program does: a freshly opened medium waits paused for play.
    if (cookie == kCookie && player_)
      player_->Play();
  }
  void STDMETHODCALLTYPE OnPaused(int) override {
    std::lock_guard<std::mutex> lock(lock_);
    if (playing_at_ > 0)
      paused_ = true;
    changed_.notify_all();
  }
  void STDMETHODCALLTYPE OnPlaying(int) override {
    const double now = bench::MonotonicSeconds();
    std::lock_guard<std::mutex> lock(lock_);
    if (playing_at_ == 0)
      playing_at_ = now;
    changed_.notify_all();
  }
  void STDMETHODCALLTYPE OnStopped(int) override {}
  void STDMETHODCALLTYPE OnFinished(int) override { Fail(); }
  void STDMETHODCALLTYPE OnBufferingStarted(int) override {}
  void STDMETHODCALLTYPE OnBufferingTimeOut(int) override {}
  void STDMETHODCALLTYPE OnBufferingUpdate(int, int64_t) override {}
  void STDMETHODCALLTYPE OnBufferingDone(int) override {}
  void STDMETHODCALLTYPE OnProgressUpdate(int, int64_t) override {}
  void STDMETHODCALLTYPE OnDurationUpdate(int, int64_t) override {}
  void STDMETHODCALLTYPE OnGeneralError(int,
                                        unsigned,
                                        SystemErrorType) override {
    Fail();
  }
  void STDMETHODCALLTYPE OnDeviceError() override { Fail(); }
  void STDMETHODCALLTYPE OnUnrecognizedMedia(int) override { Fail(); }
  void STDMETHODCALLTYPE OnPcmData(int, const void*, int) override {}
  void STDMETHODCALLTYPE OnReservedEvent() override {}
  void STDMETHODCALLTYPE OnVolumeChanged(int) override {}
  void STDMETHODCALLTYPE OnMutingChanged(bool) override {}
  void STDMETHODCALLTYPE OnSystemVolumeChanged(int64_t) override {}

 private:
  void Fail() {
    std::lock_guard<std::mutex> lock(lock_);
    failed_ = true;
    changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  double playing_at_ = 0;
  bool paused_ = false;
  bool failed_ = false;
  ICorePlayer* player_ = nullptr;
};

int RunCore(const std::string& file,
            double exec_at,
            double play_s,
            double pause_s,
            double settle_s) {
  HMODULE core = LoadLibraryW(L"kestrel.dll");
  if (!core)
    return 1;
  auto create_player = reinterpret_cast<CreatePlayerFunction>(
      reinterpret_cast<void*>(GetProcAddress(core, "CreatePlayer")));
  Sink sink;
  ICorePlayer* player = nullptr;
  if (!create_player || FAILED(create_player(&player, &sink)) || !player)
    return 1;
  sink.set_player(player);
  player->SetReadAheadTime(4000);
  FileStream* stream = new FileStream(UTF8ToWide(file));
  stream->AddRef();
  player->Open(stream, kCookie, nullptr);
  stream->Release();

  int result = 1;
  double playing_at = 0;
  if (sink.WaitPlaying(&playing_at)) {
    const double startup_cpu_ms = bench::ProcessCpuSeconds() * 1000;
    const bench::StartCounts startup = bench::StartCountsOf(getpid());
    bench::Window playing;
    bench::Window paused;
    bool ok = true;
    if (play_s > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(settle_s));
      playing = bench::MeasureWindow(play_s);
      player->Pause();
      ok = sink.WaitPaused();
      std::this_thread::sleep_for(std::chrono::duration<double>(settle_s));
      paused = bench::MeasureWindow(pause_s);
    }
    if (ok) {
      bench::PrintResult((playing_at - exec_at) * 1000, startup_cpu_ms, startup,
                         playing, paused);
      result = 0;
    }
  }
  player->Release();
  FreeLibrary(core);
  return result;
}

// Driver side ----------------------------------------------------------------

struct Result {
  double startup_ms = 0;
  double startup_cpu_ms = 0;
  bench::StartCounts startup;
  bench::Window playing;
  bench::Window paused;
};

std::string ProgramFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0)
    return ".";
  path[n] = '\0';
  std::string folder(path);
  return folder.substr(0, folder.rfind('/'));
}

// Runs |args| (EXEC_NS is put in place of "@") and parses its RESULT line.
bool RunChild(std::vector<std::string> args, Result* result) {
  int out[2];
  if (pipe(out) != 0)
    return false;
  // The child may not allocate before its exec: "@" becomes a field of
  // digits it fills in place.
  const size_t kDigits = 19;
  std::vector<size_t> clock_args;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "@") {
      args[i].assign(kDigits, '0');
      clock_args.push_back(i);
    }
  }
  test_support::ChildLaunch child(args);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const long long now = bench::MonotonicNanoseconds();
    for (size_t i : clock_args) {
      char* digits = child.ArgumentText(i);
      long long rest = now;
      for (size_t d = kDigits; d-- > 0; rest /= 10)
        digits[d] = static_cast<char>('0' + rest % 10);
    }
    child.Exec();
  }
  close(out[1]);
  std::string text;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(180);
  for (;;) {
    pollfd fd = {out[0], POLLIN, 0};
    if (poll(&fd, 1, 1000) > 0) {
      char chunk[512];
      const ssize_t n = read(out[0], chunk, sizeof(chunk));
      if (n <= 0)
        break;
      text.append(chunk, n);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const size_t at = text.find("RESULT ");
  if (at == std::string::npos)
    return false;
  return sscanf(text.c_str() + at,
                "RESULT %lf %lf %ld %ld %lf %lf %ld %lf %lf %ld",
                &result->startup_ms, &result->startup_cpu_ms,
                &result->startup.minor_faults, &result->startup.threads,
                &result->playing.cpu_percent,
                &result->playing.wakeups_per_second,
                &result->playing.resident_kb, &result->paused.cpu_percent,
                &result->paused.wakeups_per_second,
                &result->paused.resident_kb) == 10;
}

// Reads |fd| until a line equal to |line| arrives; false at the end of
// the output or after |timeout_s|.
bool WaitForLine(int fd, const std::string& line, double timeout_s) {
  std::string pending;
  const double deadline = bench::MonotonicSeconds() + timeout_s;
  for (;;) {
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      if (pending.compare(0, end, line) == 0)
        return true;
      pending.erase(0, end + 1);
    }
    const double left = deadline - bench::MonotonicSeconds();
    pollfd in = {fd, POLLIN, 0};
    if (left <= 0 || poll(&in, 1, static_cast<int>(left * 1000) + 1) <= 0)
      return false;
    char chunk[512];
    const ssize_t n = read(fd, chunk, sizeof(chunk));
    if (n <= 0)
      return false;
    pending.append(chunk, n);
  }
}

// kestrel_play playing |file| (pausing |settle_s| + |play_s| seconds in,
// when |play_s| > 0), measured from outside.
bool RunKestrelPlay(const std::string& program,
                    const std::string& file,
                    double play_s,
                    double pause_s,
                    double settle_s,
                    Result* result) {
  int out[2];
  if (pipe(out) != 0)
    return false;
  std::vector<std::string> args = {program};
  if (play_s > 0) {
    // Paused half a second after the playing window, resumed long after
    // the paused one.
    const long long pause_at =
        static_cast<long long>((settle_s + play_s + 0.5) * 1000);
    const long long resume_after =
        static_cast<long long>((2 * settle_s + pause_s + 60) * 1000);
    args.insert(args.end(), {"--pause-at", std::to_string(pause_at),
                             "--resume-after", std::to_string(resume_after)});
  }
  args.push_back(file);
  // Made before the fork: the child may not allocate before its exec.
  const test_support::ChildLaunch child(args);
  // The clock starts just before exec, as the other two sides' do (they
  // are handed that moment), not before the fork of this driver.
  int clock[2];
  if (pipe2(clock, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const double now = bench::MonotonicSeconds();
    ssize_t written = write(clock[1], &now, sizeof(now));
    (void)written;
    child.Exec();
  }
  close(out[1]);
  close(clock[1]);
  double exec_at = bench::MonotonicSeconds();
  if (read(clock[0], &exec_at, sizeof(exec_at)) != sizeof(exec_at))
    exec_at = bench::MonotonicSeconds();
  close(clock[0]);
  bool ok = WaitForLine(out[0], "playing cookie=1", 30);
  if (ok) {
    result->startup_ms = (bench::MonotonicSeconds() - exec_at) * 1000;
    result->startup_cpu_ms = bench::ThreadsCpuSeconds(pid) * 1000;
    result->startup = bench::StartCountsOf(pid);
  }
  if (ok && play_s > 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_s));
    result->playing = bench::MeasureWindowOf(pid, play_s);
    ok = WaitForLine(out[0], "paused cookie=1", 30);
    if (ok) {
      std::this_thread::sleep_for(std::chrono::duration<double>(settle_s));
      result->paused = bench::MeasureWindowOf(pid, pause_s);
    }
  }
  kill(pid, SIGKILL);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return ok;
}

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool MakeMp3(const std::string& base, int seconds) {
  const std::string cmd = "sox -n -r 44100 -c 2 " + base + ".wav synth " +
                          std::to_string(seconds) +
                          " sine 440 sine 660-1320 && lame --quiet -V 2 " +
                          base + ".wav " + base + ".mp3 >/dev/null 2>&1";
  const bool ok = system(cmd.c_str()) == 0;
  unlink((base + ".wav").c_str());
  return ok;
}

void PrintRow(const char* what,
              const char* unit,
              const std::vector<double>& core,
              const std::vector<double>& tool,
              const std::vector<double>& peer) {
  const double c = Median(core);
  const double t = Median(tool);
  const double p = Median(peer);
  char core_ratio[32] = "-";
  char tool_ratio[32] = "-";
  if (p > 0) {
    snprintf(core_ratio, sizeof(core_ratio), "%.2fx", c / p);
    snprintf(tool_ratio, sizeof(tool_ratio), "%.2fx", t / p);
  }
  printf("%-30s %9.3f %12.3f %9.3f  %-4s %7s %12s\n", what, c, t, p, unit,
         core_ratio, tool_ratio);
}

int Drive(int argc, char** argv) {
  int runs = 5;
  double play_s = 5;
  double pause_s = 3;
  double settle_s = 1;
  std::string file;
  std::string short_input;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    else if (arg == "--play" && i + 1 < argc)
      play_s = atof(argv[++i]);
    else if (arg == "--pause" && i + 1 < argc)
      pause_s = atof(argv[++i]);
    else if (arg == "--settle" && i + 1 < argc)
      settle_s = atof(argv[++i]);
    else if (arg == "--short" && i + 1 < argc)
      short_input = argv[++i];
    else
      file = arg;
  }

  char home[] = "/tmp/playback_cost_XXXXXX";
  if (!mkdtemp(home)) {
    fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  const std::string folder = home;
  std::string long_file = file;
  std::string short_file = short_input.empty() ? file : short_input;
  if (long_file.empty()) {
    long_file = folder + "/long.mp3";
    if (!MakeMp3(folder + "/long", 600)) {
      fprintf(stderr, "sox and lame are needed to make the input\n");
      return 1;
    }
  }
  if (short_file.empty()) {
    short_file = folder + "/short.mp3";
    if (!MakeMp3(folder + "/short", 1)) {
      fprintf(stderr, "sox and lame are needed to make the input\n");
      return 1;
    }
  }
  // The player keeps its settings in a home of its own.
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  setenv("QIRVO_AUDIO_OUTPUT", "null", 1);

  const std::string self = ProgramFolder() + "/playback_cost";
  const std::string tool = ProgramFolder() + "/kestrel_play";
  const std::string peer = ProgramFolder() + "/minimal_mpg123_player";
  auto args = [&](bool core, const std::string& input, double play) {
    const std::string p = std::to_string(play);
    const std::string z = std::to_string(pause_s);
    const std::string s = std::to_string(settle_s);
    if (core)
      return std::vector<std::string>{self, "--child", input, "@", p, z, s};
    return std::vector<std::string>{peer, input, "@", p, z, s};
  };

  // [0] the core, [1] kestrel_play, [2] the other player.
  const char* const kSides[] = {"core", "kestrel_play", "other player"};
  std::vector<Result> results[3];
  std::vector<Result> startups[3];
  auto run = [&](int side, const std::string& input, double play,
                 Result* result) {
    if (side == 1)
      return RunKestrelPlay(tool, input, play, pause_s, settle_s, result);
    return RunChild(args(side == 0, input, play), result);
  };
  for (int r = 0; r < runs; ++r) {
    // Rotating which side goes first spreads any drift in the load.
    for (int k = 0; k < 3; ++k) {
      const int side = (r + k) % 3;
      Result startup;
      if (run(side, short_file, 0, &startup))
        startups[side].push_back(startup);
      Result result;
      if (run(side, long_file, play_s, &result))
        results[side].push_back(result);
      else
        fprintf(stderr, "run %d of the %s failed\n", r, kSides[side]);
    }
  }

  auto column = [](const std::vector<Result>& list, auto field) {
    std::vector<double> values;
    for (const Result& r : list)
      values.push_back(field(r));
    return values;
  };
  printf("medians of %zu/%zu/%zu runs; play %.1f s, pause %.1f s\n",
         results[0].size(), results[1].size(), results[2].size(), play_s,
         pause_s);
  printf("%-30s %9s %12s %9s  %-4s %7s %12s\n", "", "core", "kestrel_play",
         "mpg123", "", "core/", "kestrel_play/");
  auto row = [&](const char* what, const char* unit, const auto& field,
                 bool startup) {
    const std::vector<Result>* from = startup ? startups : results;
    PrintRow(what, unit, column(from[0], field), column(from[1], field),
             column(from[2], field));
  };
  row(
      "playing, CPU of one core", "%",
      [](const Result& r) { return r.playing.cpu_percent; }, false);
  row(
      "playing, wake-ups", "/s",
      [](const Result& r) { return r.playing.wakeups_per_second; }, false);
  row(
      "playing, resident memory", "MB",
      [](const Result& r) { return r.playing.resident_kb / 1024.0; }, false);
  row(
      "paused, CPU of one core", "%",
      [](const Result& r) { return r.paused.cpu_percent; }, false);
  row(
      "paused, wake-ups", "/s",
      [](const Result& r) { return r.paused.wakeups_per_second; }, false);
  row(
      "paused, resident memory", "MB",
      [](const Result& r) { return r.paused.resident_kb / 1024.0; }, false);
  row(
      "start-up to playing, wall", "ms",
      [](const Result& r) { return r.startup_ms; }, true);
  row(
      "start-up to playing, CPU", "ms",
      [](const Result& r) { return r.startup_cpu_ms; }, true);
  // Counts that explain the times: each fault and each thread is page-table
  // work, whose price differs from machine to machine far more than code.
  row(
      "start-up to playing, faults", "",
      [](const Result& r) {
        return static_cast<double>(r.startup.minor_faults);
      },
      true);
  row(
      "start-up to playing, threads", "",
      [](const Result& r) { return static_cast<double>(r.startup.threads); },
      true);

  const std::string cleanup = "rm -rf " + folder;
  if (system(cleanup.c_str()) != 0)
    fprintf(stderr, "%s was left behind\n", folder.c_str());
  return results[0].empty() || results[1].empty() || results[2].empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && strcmp(argv[1], "--child") == 0) {
    return RunCore(argv[2], atoll(argv[3]) / 1e9, atof(argv[4]), atof(argv[5]),
                   atof(argv[6]));
  }
  return Drive(argc, argv);
}
