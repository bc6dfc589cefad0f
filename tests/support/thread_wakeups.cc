#include "support/thread_wakeups.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace test_support {

pid_t KernelThreadId() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

long ThreadWakeups(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/status";
  FILE* file = fopen(path.c_str(), "r");
  if (!file)
    return -1;
  long switches = -1;
  char line[256];
  const char kField[] = "voluntary_ctxt_switches:";
  while (fgets(line, sizeof(line), file)) {
    if (strncmp(line, kField, sizeof(kField) - 1) == 0) {
      switches = strtol(line + sizeof(kField) - 1, nullptr, 10);
      break;
    }
  }
  fclose(file);
  return switches;
}

bool ThreadSleeps(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  FILE* file = fopen(path.c_str(), "r");
  if (!file)
    return false;
  char line[512];
  const bool read = fgets(line, sizeof(line), file) != nullptr;
  fclose(file);
  // "tid (name) S ...": the name may hold spaces and parentheses.
  const char* end_of_name = read ? strrchr(line, ')') : nullptr;
  return end_of_name && end_of_name[1] == ' ' && end_of_name[2] == 'S';
}

bool HasThreadNamed(pid_t pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (!folder)
    return false;
  bool found = false;
  while (dirent* entry = readdir(folder)) {
    std::ifstream comm(tasks + "/" + entry->d_name + "/comm");
    std::string thread;
    if (std::getline(comm, thread) && thread == name) {
      found = true;
      break;
    }
  }
  closedir(folder);
  return found;
}

}  // namespace test_support
