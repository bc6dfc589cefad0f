#include "support/thread_stacks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_launch.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/server_process.h"

namespace test_support {

std::string ThreadStacks(pid_t pid, const std::string& path) {
  // Attached to a sanitized program on a loaded machine, gdb reads its
  // symbols about as long as the program takes to start.
  return ThreadStacks(pid, path, kProgramNoHangMs);
}

std::string ThreadStacks(pid_t pid, const std::string& path, int bound_ms) {
  if (!OnPath("gdb"))
    return "gdb is not installed: no stacks\n";
  // A process may only be traced by its own child where the system says so.
  if (pid == getpid())
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
  // The main thread first (a program's UI thread): gdb reads the symbols of
  // each thread's libraries as it goes, and a report it had no time to end
  // still has that one.
  ChildLaunch launch({"gdb", "-p", std::to_string(pid), "-batch", "-ex",
                      "thread apply all -ascending bt"});
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    launch.Exec();
  }
  if (child < 0)
    return "gdb: fork failed\n";
  const bool ended = PollUntil(
      [child] { return waitpid(child, nullptr, WNOHANG) == child; }, bound_ms);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return "its threads:\n" + ReadFileString(path) +
         (ended ? "" : "(gdb was stopped before it ended: the rest is cut)\n");
}

}  // namespace test_support
