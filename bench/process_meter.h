// What a playback benchmark reads about its own process: CPU time of every
// thread, voluntary context switches (each one a wake-up after a wait) and
// resident memory. Shared by playback_cost and the player it compares with,
// so both sides are measured alike.

#ifndef BENCH_PROCESS_METER_H_
#define BENCH_PROCESS_METER_H_

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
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

inline long ResidentKb() {
  FILE* status = fopen("/proc/self/status", "r");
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

// The result line both players print, read back by playback_cost.
inline void PrintResult(double startup_ms,
                        double startup_cpu_ms,
                        const Window& playing,
                        const Window& paused) {
  printf("RESULT %.3f %.3f %.4f %.2f %ld %.4f %.2f %ld\n", startup_ms,
         startup_cpu_ms, playing.cpu_percent, playing.wakeups_per_second,
         playing.resident_kb, paused.cpu_percent, paused.wakeups_per_second,
         paused.resident_kb);
  fflush(stdout);
}

}  // namespace bench

#endif  // BENCH_PROCESS_METER_H_
