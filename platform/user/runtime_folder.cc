#include "platform/user/runtime_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace user {

namespace {

// Makes the folder (0700) when missing and accepts it only as a real folder
// of this user that nobody else may enter.
bool PrivateFolder(const std::string& path) {
  if (path.empty() || path[0] != '/')
    return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return false;
  return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string FindRuntimeFolder() {
  const char* forced = getenv("PLATFORM_RUNTIME_DIR");
  if (forced && *forced)
    return PrivateFolder(forced) ? forced : std::string();
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) {
    std::string path = std::string(xdg) + "/qirvo";
    if (PrivateFolder(path))
      return path;
  }
  std::string path = "/tmp/qirvo-" + std::to_string(geteuid());
  return PrivateFolder(path) ? path : std::string();
}

}  // namespace

const std::string& RuntimeFolder() {
  static const std::string* folder = new std::string(FindRuntimeFolder());
  return *folder;
}

uint64_t ProcessStartTime(pid_t pid) {
  if (pid <= 0)
    return 0;
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char buffer[1024];
  ssize_t n = read(fd, buffer, sizeof(buffer) - 1);
  close(fd);
  if (n <= 0)
    return 0;
  buffer[n] = 0;
  // "pid (comm) state ppid ..." where comm may hold spaces and parentheses:
  // the fields start after the last ')'.
  char* p = strrchr(buffer, ')');
  if (!p || p[1] != ' ')
    return 0;
  p += 2;
  char state = *p;
  if (state == 'Z' || state == 'X' || state == 'x')
    return 0;
  // Field 3 is the state; the start time is field 22.
  for (int field = 3; field < 22; ++field) {
    p = strchr(p, ' ');
    if (!p)
      return 0;
    ++p;
  }
  return strtoull(p, nullptr, 10);
}

uint64_t OwnStartTime() {
  static const uint64_t start = ProcessStartTime(getpid());
  return start;
}

}  // namespace user
}  // namespace platform
