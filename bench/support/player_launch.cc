#include "player_launch.h"

#include <dirent.h>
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

// Last: Xlib's macros (None, Bool, Status) break other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace bench {

namespace {

// Named kernel objects of a program the benchmark started: its own, so
// that it finds no other instance of itself (the layer's
// PLATFORM_SHM_PREFIX).
std::string NamedObjectPrefix(pid_t bench, pid_t program) {
  return "qirvo-bench-" + std::to_string(bench) + "-" +
         std::to_string(program) + "-";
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
    if (mkdir(folder.c_str(), 0700) != 0 && access(folder.c_str(), W_OK) != 0)
      made = false;
  }
  return made;
}

pid_t SpawnProgram(const Launch& launch) {
  const pid_t bench = getpid();
  const pid_t pid = fork();
  if (pid != 0)
    return pid;
  // Ends with the benchmark, however that ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const std::string& home = launch.home;
  setenv("DISPLAY", launch.display.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  setenv("TMPDIR", (home + "/tmp").c_str(), 1);
  unsetenv("PLATFORM_RUNTIME_DIR");
  setenv("PLATFORM_SHM_PREFIX", NamedObjectPrefix(bench, getpid()).c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  for (const auto& variable : launch.environment)
    setenv(variable.first.c_str(), variable.second.c_str(), 1);
  const int log =
      open((home + "/output.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(log, 1);
  dup2(log, 2);
  // A player of its own process group, so that nothing it starts is left.
  setpgid(0, 0);
  std::vector<char*> pointers;
  for (const std::string& arg : launch.argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  execvp(pointers[0], pointers.data());
  _exit(127);
}

void RemoveNamedObjects(pid_t program) {
  const std::string prefix = NamedObjectPrefix(getpid(), program);
  DIR* dir = opendir("/dev/shm");
  if (!dir)
    return;
  while (dirent* entry = readdir(dir)) {
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      unlink((std::string("/dev/shm/") + entry->d_name).c_str());
  }
  closedir(dir);
}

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

std::string OwnFolder() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0)
    return "./";
  self[length] = 0;
  std::string path(self);
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace bench
