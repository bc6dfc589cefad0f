// What a playback benchmark reads about its own process (or, through /proc,
// about another one): CPU time of every thread, voluntary context switches
// (each one a wake-up after a wait), resident memory, and the page faults
// and threads a start took. Shared by playback_cost and the player it
// compares with, so both sides are measured alike.

#ifndef BENCH_PROCESS_METER_H_
#define BENCH_PROCESS_METER_H_

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace bench {

inline double MonotonicSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

inline long long MonotonicNanoseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

inline double ProcessCpuSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

inline long VoluntarySwitches() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

inline long ResidentKbOf(pid_t pid) {
  FILE* status =
      fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!status)
    return 0;
  char line[256];
  long kb = 0;
  while (fgets(line, sizeof(line), status)) {
    if (strncmp(line, "VmRSS:", 6) == 0) {
      kb = strtol(line + 6, nullptr, 10);
      break;
    }
  }
  fclose(status);
  return kb;
}

inline long ResidentKb() {
  return ResidentKbOf(getpid());
}

// One measured stretch of time.
struct Window {
  double cpu_percent = 0;
  double wakeups_per_second = 0;
  long resident_kb = 0;
};

// Sleeps |seconds| on the calling thread and reports the process meanwhile.
inline Window MeasureWindow(double seconds) {
  const double wall0 = MonotonicSeconds();
  const double cpu0 = ProcessCpuSeconds();
  const long switches0 = VoluntarySwitches();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Window window;
  const double wall = MonotonicSeconds() - wall0;
  window.cpu_percent = (ProcessCpuSeconds() - cpu0) * 100 / wall;
  // The one switch of this thread's own sleep is not the player's.
  window.wakeups_per_second = (VoluntarySwitches() - switches0 - 1) / wall;
  window.resident_kb = ResidentKb();
  return window;
}

// The same figures of another process, read from /proc: the CPU time and
// voluntary switches summed over its threads alive now.
template <typename Read>
double SumOverThreads(pid_t pid, const char* file, Read read) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir)
    return 0;
  double sum = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    FILE* in = fopen((tasks + "/" + entry->d_name + "/" + file).c_str(), "r");
    if (!in)
      continue;
    sum += read(in);
    fclose(in);
  }
  closedir(dir);
  return sum;
}

inline double ThreadsCpuSeconds(pid_t pid) {
  // schedstat: nanoseconds on a CPU, waiting, time slices.
  return SumOverThreads(pid, "schedstat",
                        [](FILE* in) {
                          unsigned long long ns = 0;
                          return fscanf(in, "%llu", &ns) == 1
                                     ? static_cast<double>(ns)
                                     : 0.0;
                        }) /
         1e9;
}

inline long ThreadsVoluntarySwitches(pid_t pid) {
  return static_cast<long>(SumOverThreads(pid, "status", [](FILE* in) {
    char line[256];
    while (fgets(line, sizeof(line), in)) {
      if (strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
        return static_cast<double>(strtol(line + 24, nullptr, 10));
    }
    return 0.0;
  }));
}

// Sleeps |seconds| and reports the process |pid| meanwhile.
inline Window MeasureWindowOf(pid_t pid, double seconds) {
  const double wall0 = MonotonicSeconds();
  const double cpu0 = ThreadsCpuSeconds(pid);
  const long switches0 = ThreadsVoluntarySwitches(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Window window;
  const double wall = MonotonicSeconds() - wall0;
  window.cpu_percent = (ThreadsCpuSeconds(pid) - cpu0) * 100 / wall;
  window.wakeups_per_second =
      (ThreadsVoluntarySwitches(pid) - switches0) / wall;
  window.resident_kb = ResidentKbOf(pid);
  return window;
}

// What a start made the kernel do, counted rather than timed: a machine
// whose page-table work is dear (a guest that traps each change) multiplies
// the milliseconds of both sides differently, while the counts stay.
struct StartCounts {
  long minor_faults = 0;
  long threads = 0;
};

inline StartCounts StartCountsOf(pid_t pid) {
  StartCounts counts;
  const std::string folder = "/proc/" + std::to_string(pid);
  // The process's own count includes its threads that have ended.
  if (FILE* in = fopen((folder + "/stat").c_str(), "r")) {
    char line[1024];
    if (fgets(line, sizeof(line), in)) {
      // Past the command name, which may hold blanks: state is field 3 and
      // minflt field 10.
      if (const char* rest = strrchr(line, ')')) {
        long minflt = 0;
        if (sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %ld", &minflt) == 1)
          counts.minor_faults = minflt;
      }
    }
    fclose(in);
  }
  counts.threads =
      static_cast<long>(SumOverThreads(pid, "stat", [](FILE*) { return 1.0; }));
  return counts;
}

// The result line both players print, read back by playback_cost.
inline void PrintResult(double startup_ms,
                        double startup_cpu_ms,
                        const StartCounts& startup,
                        const Window& playing,
                        const Window& paused) {
  printf("RESULT %.3f %.3f %ld %ld %.4f %.2f %ld %.4f %.2f %ld\n", startup_ms,
         startup_cpu_ms, startup.minor_faults, startup.threads,
         playing.cpu_percent, playing.wakeups_per_second, playing.resident_kb,
         paused.cpu_percent, paused.wakeups_per_second, paused.resident_kb);
  fflush(stdout);
}

}  // namespace bench

#endif  // BENCH_PROCESS_METER_H_
