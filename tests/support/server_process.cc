#include "support/server_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_launch.h"

namespace test_support {

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

pid_t StartReportingServer(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           std::string* line,
                           std::string* why) {
  line->clear();
  if (argv.empty() || !OnPath(argv[0])) {
    *why =
        (argv.empty() ? std::string("nothing") : argv[0]) + " is not installed";
    return -1;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = std::string("pipe: ") + strerror(errno);
    return -1;
  }
  std::vector<std::string> args = argv;
  const std::string fd = std::to_string(fds[1]);
  for (std::string& arg : args) {
    for (size_t at = arg.find("{fd}"); at != std::string::npos;
         at = arg.find("{fd}", at + fd.size()))
      arg.replace(at, 4, fd);
  }
  ChildLaunch launch(args);
  for (const auto& entry : env)
    launch.SetEnvironment(entry.first, entry.second);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    // The server goes when the test does, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    // The descriptor the server reports on stays open.
    fcntl(fds[1], F_SETFD, 0);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    launch.Exec();
  }
  close(fds[1]);
  // A loaded machine may take long to start a server.
  for (;;) {
    pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0)
      break;
    char c;
    if (read(fds[0], &c, 1) <= 0 || c == '\n')
      break;
    line->push_back(c);
  }
  close(fds[0]);
  if (line->empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    *why = argv[0] + " reported no address";
    return -1;
  }
  return pid;
}

void StopServer(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace test_support
