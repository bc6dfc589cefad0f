#include "platform/start_trace.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

// The trace file, opened on the first mark; -1 when tracing is off.
int TraceFile() {
  static const int fd = [] {
    const char* path = getenv(kPlatformStartTraceVariable);
    if (!path || !*path)
      return -1;
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  }();
  return fd;
}

void WriteMark(int fd, const char* stage) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[160];
  const int length = snprintf(
      line, sizeof(line), "%lld %s\n",
      static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000, stage);
  // One write per line: appends from several threads never interleave
  // within a line.
  if (length > 0)
    (void)!write(fd, line, std::min<size_t>(length, sizeof(line) - 1));
}

}  // namespace

void PlatformMarkStartStage(const char* stage) {
  const int fd = TraceFile();
  if (fd >= 0)
    WriteMark(fd, stage);
}

void PlatformMarkStartStageOnce(const char* stage) {
  const int fd = TraceFile();
  if (fd < 0)
    return;
  // Copies, not pointers: a stage named by the player core's library
  // outlives its unloading here. No heap either. Stages past the table are
  // written every time.
  constexpr size_t kNameBytes = 64;
  static std::mutex lock;
  static char seen[96][kNameBytes];
  static size_t seen_count = 0;
  {
    std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < seen_count; ++i) {
      if (strncmp(seen[i], stage, kNameBytes) == 0)
        return;
    }
    if (seen_count < sizeof(seen) / sizeof(seen[0]) &&
        strlen(stage) < kNameBytes) {
      strcpy(seen[seen_count++], stage);
    }
  }
  WriteMark(fd, stage);
}
