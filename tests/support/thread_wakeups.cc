/*
 * Tells what threads are doing from the kernel's text files under /proc, and keeps no state
 * between calls. The readers that take a tid look under /proc/self, so they reach this process's
 * threads only, while the lookups by name take a process id. Each answer is a snapshot: the thread
 * may wake, end or be renamed right after.
 */
#include "support/thread_wakeups.h"

#include <ctype.h>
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
    // The match must begin at the line's start: "nonvoluntary_ctxt_switches:" holds the same words
    // further in.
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
  // In "7 (a) b) S 1" the last parenthesis ends the name, so the state is two characters on. A
  // line cut right after it fails at the space, before [2] is read.
  return end_of_name && end_of_name[1] == ' ' && end_of_name[2] == 'S';
}

bool HasThreadNamed(pid_t pid, const std::string& name) {
  return ThreadNamed(pid, name) != 0;
}

pid_t ThreadNamed(pid_t pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (!folder)
    return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(folder)) {
    // ".." would read the process's own name, the main thread's.
    if (entry->d_name[0] == '.')
      continue;
    std::ifstream comm(tasks + "/" + entry->d_name + "/comm");
    std::string thread;
    // The kernel keeps 15 characters of a thread's name, so a longer |name| matches nothing.
    if (std::getline(comm, thread) && thread == name) {
      found = static_cast<pid_t>(atoi(entry->d_name));
      break;
    }
  }
  closedir(folder);
  return found;
}

long ThreadSystemCall(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string first;
  // "running" while it runs; a number, then the arguments, while it waits.
  if (!(file >> first) || first.empty() || !isdigit(first[0]))
    return -1;
  // A thread blocked outside a system call reads "-1" first; its minus sign is no digit, so it has
  // already left above.
  return strtol(first.c_str(), nullptr, 10);
}

}  // namespace test_support
