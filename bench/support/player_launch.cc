/*
 * Starts a program in a forked child with an environment of its own, finds its window and cleans
 * up after it. MakeHome has to run before SpawnProgram, whose child opens its log in that home and
 * is pointed at the folders below it. SpawnProgram records a launch number under the new pid, and
 * RemoveNamedObjects turns that number back into the prefix by which it finds leftovers in
 * /dev/shm. The window search and the folder helpers do not depend on a launch made here.
 */
#include "player_launch.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "support/child_launch.h"

// Last: Xlib's macros (None, Bool, Status) break other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace bench {

namespace {

// Named kernel objects of a program the benchmark started: its own, so
// that it finds no other instance of itself (the layer's
// PLATFORM_SHM_PREFIX). Numbered by launch: the prefix is made before the
// fork, when the program's pid is not known yet.
std::string NamedObjectPrefix(int launch) {
  // The second launch of process 4321 gets "qirvo-bench-4321-2-". The closing dash keeps the
  // prefix of launch 1 from matching the objects of launch 12.
  return "qirvo-bench-" + std::to_string(getpid()) + "-" +
         std::to_string(launch) + "-";
}

// The launch number of each program started, by pid.
std::map<pid_t, int>& LaunchNumbers() {
  // Not locked, so SpawnProgram and RemoveNamedObjects belong on one thread.
  static std::map<pid_t, int> numbers;
  return numbers;
}

bool NamesMatch(const char* a, const std::string& b) {
  return a && strcasecmp(a, b.c_str()) == 0;
}

}  // namespace

bool MakeHome(const std::string& home) {
  bool made = true;
  for (const char* sub : {"", "/.config", "/.local", "/.local/share", "/.cache",
                          "/run", "/tmp"}) {
    const std::string folder = home + sub;
    // A folder that exists already will do if it can be written. The list names parents before
    // their children, since mkdir makes one level only.
    if (mkdir(folder.c_str(), 0700) != 0 && access(folder.c_str(), W_OK) != 0)
      made = false;
  }
  return made;
}

pid_t SpawnProgram(const Launch& launch) {
  static int launches = 0;
  const int number = ++launches;
  // Everything the child needs is made here: a child forked from a process
  // with other threads may not allocate before its exec.
  const std::string& home = launch.home;
  test_support::ChildLaunch child(launch.argv);
  child.SetEnvironment("DISPLAY", launch.display);
  child.SetEnvironment("HOME", home);
  child.SetEnvironment("XDG_CONFIG_HOME", home + "/.config");
  child.SetEnvironment("XDG_DATA_HOME", home + "/.local/share");
  child.SetEnvironment("XDG_CACHE_HOME", home + "/.cache");
  child.SetEnvironment("XDG_RUNTIME_DIR", home + "/run");
  child.SetEnvironment("TMPDIR", home + "/tmp");
  child.UnsetEnvironment("PLATFORM_RUNTIME_DIR");
  child.SetEnvironment("PLATFORM_SHM_PREFIX", NamedObjectPrefix(number));
  child.UnsetEnvironment("DBUS_SESSION_BUS_ADDRESS");
  for (const auto& variable : launch.environment)
    child.SetEnvironment(variable.first, variable.second);
  const std::string log_path = home + "/output.log";
  // The parent-death signal set below follows the thread that forks, not the whole process, so
  // that thread has to live as long as the program is needed.
  const pid_t pid = fork();
  if (pid > 0)
    LaunchNumbers()[pid] = number;
  // The parent leaves here, and so does a failed fork with -1, for which no launch number is kept;
  // only the child goes on.
  if (pid != 0)
    return pid;
  // Ends with the benchmark, however that ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(log, 1);
  dup2(log, 2);
  // A player of its own process group, so that nothing it starts is left.
  setpgid(0, 0);
  child.Exec();
}

void RemoveNamedObjects(pid_t program) {
  const auto found = LaunchNumbers().find(program);
  if (found == LaunchNumbers().end())
    return;
  const std::string prefix = NamedObjectPrefix(found->second);
  // Forgotten at once, so a second call does nothing and a later process with the same pid is not
  // taken for this one.
  LaunchNumbers().erase(found);
  DIR* dir = opendir("/dev/shm");
  if (!dir)
    return;
  while (dirent* entry = readdir(dir)) {
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      unlink((std::string("/dev/shm/") + entry->d_name).c_str());
  }
  closedir(dir);
}

// Searches depth first, each window before its own children, because a window manager usually puts
// a program's window inside a frame. XQueryTree lists siblings from bottom to top, so the lowest
// match in the stack wins.
unsigned long FindViewableWindow(_XDisplay* display,
                                 unsigned long parent,
                                 const std::string& name) {
  Window root, up;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count))
    return 0;
  unsigned long found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XClassHint hint = {};
    if (XGetClassHint(display, children[i], &hint)) {
      XWindowAttributes attributes;
      // IsViewable also requires every ancestor to be mapped: a mapped window inside a hidden one
      // does not count.
      if ((NamesMatch(hint.res_name, name) ||
           NamesMatch(hint.res_class, name)) &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (!found)
      found = FindViewableWindow(display, children[i], name);
  }
  if (children)
    XFree(children);
  return found;
}

bool HasViewableWindow(_XDisplay* display,
                       unsigned long parent,
                       const std::string& name) {
  return FindViewableWindow(display, parent, name) != 0;
}

bool CopyProgramFolder(const std::string& from,
                       const std::string& to,
                       const std::vector<std::string>& files,
                       const std::string& left_out) {
  if (mkdir(to.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  std::vector<std::string> names = files;
  if (DIR* dir = opendir(from.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // |left_out| filters this scan only; the same name in |files| would still be taken.
      // Versioned names such as "libx.so.1" do not end in ".so" and are passed over.
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 &&
          name != left_out) {
        names.push_back(name);
      }
    }
    closedir(dir);
  }
  for (const std::string& name : names) {
    const std::string source = from + "/" + name;
    const std::string copy = to + "/" + name;
    // A hard link shares the original's data, so a file in the new folder must not be changed in
    // place. Where linking fails, as between two file systems, the content and the permission bits
    // are copied instead.
    if (link(source.c_str(), copy.c_str()) == 0)
      continue;
    struct stat info;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
    if (!in.good() || !out.good() || stat(source.c_str(), &info) != 0 ||
        chmod(copy.c_str(), info.st_mode & 07777) != 0) {
      return false;
    }
  }
  return true;
}

std::string OwnFolder() {
  char self[4096];
  // readlink adds no terminating zero, hence the byte kept free for it. "/opt/a/bench" gives
  // "/opt/a/".
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0)
    return "./";
  self[length] = 0;
  std::string path(self);
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace bench
