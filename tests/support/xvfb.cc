#include "support/xvfb.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace test_support {

namespace {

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

}  // namespace

std::unique_ptr<Xvfb> Xvfb::Start(int width, int height, std::string* why) {
  if (!OnPath("Xvfb")) {
    *why = "Xvfb is not installed (Debian package xvfb)";
    return nullptr;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = std::string("pipe: ") + strerror(errno);
    return nullptr;
  }
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    // The server goes when the test does, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    // The descriptor the server writes its display number to stays open.
    fcntl(fds[1], F_SETFD, 0);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-br", "-screen", "0",
           screen.c_str(), "-nolisten", "tcp", "-noreset", "+extension",
           "XTEST", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  // The server writes its number once it accepts clients.
  for (;;) {
    pollfd p = {fds[0], POLLIN, 0};
    int ready = poll(&p, 1, 30000);
    if (ready <= 0)
      break;
    char c;
    ssize_t got = read(fds[0], &c, 1);
    if (got <= 0 || c == '\n')
      break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    *why = "Xvfb did not report a display";
    return nullptr;
  }
  return std::unique_ptr<Xvfb>(new Xvfb(pid, ":" + number));
}

Xvfb::Xvfb(pid_t pid, std::string display)
    : pid_(pid), display_(std::move(display)) {}

bool Xvfb::StartWindowManager(std::string* why) {
  if (!OnPath("openbox")) {
    *why = "openbox is not installed (Debian package openbox)";
    return false;
  }
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + strerror(errno);
    return false;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    setenv("DISPLAY", display_.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  window_manager_ = pid;
  return true;
}

Xvfb::~Xvfb() {
  if (window_manager_ > 0) {
    kill(window_manager_, SIGTERM);
    waitpid(window_manager_, nullptr, 0);
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace test_support
