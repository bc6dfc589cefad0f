#include "base/start_trace.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

BASE_VARIANT_BEGIN
namespace base {

namespace {

// The trace file, opened on the first mark; -1 when tracing is off.
int TraceFile() {
  static const int fd = [] {
    const char* path = getenv(kStartTraceVariable);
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
  // One write per line: appends from several threads and both builds of
  // the base never interleave within a line.
  if (length > 0)
    (void)!write(fd, line, std::min<size_t>(length, sizeof(line) - 1));
}

}  // namespace

void MarkStartStage(const char* stage) {
  const int fd = TraceFile();
  if (fd >= 0)
    WriteMark(fd, stage);
}

void MarkStartStageOnce(const char* stage) {
  const int fd = TraceFile();
  if (fd < 0)
    return;
  // No heap: the player core's copy of this may be unloaded with its
  // library. Stages past the table are written every time.
  static std::mutex lock;
  static const char* seen[64];
  static size_t seen_count = 0;
  {
    std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < seen_count; ++i) {
      if (strcmp(seen[i], stage) == 0)
        return;
    }
    if (seen_count < sizeof(seen) / sizeof(seen[0]))
      seen[seen_count++] = stage;
  }
  WriteMark(fd, stage);
}

}  // namespace base
BASE_VARIANT_END
