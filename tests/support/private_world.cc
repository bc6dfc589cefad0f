#include "support/private_world.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace test_support {

const char kPrivateWorldVariable[] = "QIRVO_TEST_WORLD";

namespace {

// Named kernel objects live in /dev/shm under this prefix (the layer's
// PLATFORM_SHM_PREFIX).
const char kShmFolder[] = "/dev/shm/";

volatile sig_atomic_t g_child = 0;

void ForwardSignal(int signal_number) {
  if (g_child > 0)
    kill(g_child, signal_number);
}

bool Set(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
}

void RemoveNamedObjects(const std::string& prefix) {
  DIR* dir = opendir(kShmFolder);
  if (!dir)
    return;
  while (dirent* entry = readdir(dir)) {
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
      unlink((std::string(kShmFolder) + entry->d_name).c_str());
  }
  closedir(dir);
}

// Makes the world's folders and points the environment at them. Returns the
// world's folder, empty on failure.
std::string MakeWorld(std::string* shm_prefix) {
  const char* outer = getenv("TMPDIR");
  std::string base = outer && outer[0] == '/' ? outer : "/tmp";
  std::string pattern = base + "/qirvo-test-XXXXXX";
  if (!mkdtemp(&pattern[0])) {
    fprintf(stderr, "private world: cannot make a folder in %s: %s\n",
            base.c_str(), strerror(errno));
    return std::string();
  }
  const std::string world = pattern;
  struct Folder {
    const char* variable;
    const char* name;
  } const folders[] = {
      {"HOME", "home"},
      {"XDG_CONFIG_HOME", "config"},
      {"XDG_DATA_HOME", "data"},
      {"XDG_CACHE_HOME", "cache"},
      {"XDG_STATE_HOME", "state"},
      {"XDG_RUNTIME_DIR", "runtime"},
      {"TMPDIR", "tmp"},
  };
  for (const Folder& folder : folders) {
    const std::string path = world + "/" + folder.name;
    if (mkdir(path.c_str(), 0700) != 0 || !Set(folder.variable, path)) {
      fprintf(stderr, "private world: cannot make %s: %s\n", path.c_str(),
              strerror(errno));
      RemoveTree(world);
      return std::string();
    }
  }
  // The runtime folder follows XDG_RUNTIME_DIR; an outside override would
  // share it with whoever set it.
  unsetenv("PLATFORM_RUNTIME_DIR");
  // Windows stay on the headless screen; tests of the display backend
  // start a display of their own.
  unsetenv("DISPLAY");
  *shm_prefix = "qirvo-test-" + world.substr(world.size() - 6) + "-";
  Set("PLATFORM_SHM_PREFIX", *shm_prefix);
  Set(kPrivateWorldVariable, world);
  return world;
}

}  // namespace

std::string PrivateWorldFolder() {
  const char* world = getenv(kPrivateWorldVariable);
  return world ? world : std::string();
}

int RunInPrivateWorld(const char* program, char* const argv[]) {
  std::string shm_prefix;
  const std::string world = MakeWorld(&shm_prefix);
  if (world.empty())
    return 1;
  fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    perror("private world: fork");
    RemoveTree(world);
    return 1;
  }
  if (child == 0) {
    // A run killed from outside takes the program with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    execvp(program, argv);
    fprintf(stderr, "private world: cannot run %s: %s\n", program,
            strerror(errno));
    _exit(127);
  }
  g_child = child;
  struct sigaction forward = {};
  forward.sa_handler = &ForwardSignal;
  sigemptyset(&forward.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaction(signal_number, &forward, nullptr);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RemoveTree(world);
  RemoveNamedObjects(shm_prefix);
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    signal(signal_number, SIG_DFL);
    // No core file for an end the program already reported.
    prctl(PR_SET_DUMPABLE, 0);
    raise(signal_number);
    return 128 + signal_number;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace test_support
