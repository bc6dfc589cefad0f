/*
 * Runs a helper program with its standard output on a pipe and hands each finished line to a
 * callback on the calling thread. Start makes the pipe; ReadUntil and KillAfterAndDrain then take
 * output from it through ReadSome, so no line is delivered outside those two calls. pid_ is
 * positive only while a child is still to be waited for, which is what Start, EndWith, Signal and
 * the destructor check.
 */
#include "support/reporting_child.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <utility>

extern char** environ;

namespace test_support {

ReportingChild::ReportingChild(std::function<void(const std::string&)> on_line)
    : on_line_(std::move(on_line)) {}

ReportingChild::~ReportingChild() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (read_fd_ >= 0)
    close(read_fd_);
}

bool ReportingChild::Start(const std::vector<std::string>& argv) {
  if (argv.empty() || pid_ > 0)
    return false;
  int fds[2];
  if (pipe(fds) != 0)
    return false;
  read_fd_ = fds[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int error =
      posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy of the write end left open, reads would never see the end of the output after
  // the child died.
  close(fds[1]);
  if (error != 0)
    pid_ = -1;
  return error == 0;
}

bool ReportingChild::ReadUntil(const std::function<bool()>& enough,
                               int timeout_ms) {
  while (!enough()) {
    pollfd poll_fd = {read_fd_, POLLIN, 0};
    if (poll(&poll_fd, 1, timeout_ms) != 1 || !ReadSome())
      return false;
  }
  return true;
}

void ReportingChild::KillAfterAndDrain(int delay_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point kill_time =
      Clock::now() + std::chrono::milliseconds(delay_ms);
  for (Clock::time_point now = Clock::now(); now < kill_time;
       now = Clock::now()) {
    pollfd poll_fd = {read_fd_, POLLIN, 0};
    // The cast rounds down: with 0.4 ms left it gives 0, and poll would spin. One more makes it
    // sleep past the kill time.
    const int wait_ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                             kill_time - now)
                             .count()) +
        1;
    if (poll(&poll_fd, 1, wait_ms) == 1 && !ReadSome())
      break;
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  // What the child wrote stays in the pipe after its death, so this reads up to the end of the
  // output.
  while (ReadSome()) {
  }
}

int ReportingChild::EndWith(int signal) {
  if (pid_ <= 0)
    return -1;
  kill(pid_, signal);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void ReportingChild::Signal(int signal) {
  if (pid_ > 0)
    kill(pid_, signal);
}

bool ReportingChild::ReadSome() {
  char buffer[4096];
  ssize_t got = read(read_fd_, buffer, sizeof(buffer));
  if (got <= 0)
    return false;
  pending_.append(buffer, static_cast<size_t>(got));
  size_t end;
  // One read may hold several lines or part of one: "a\nb" delivers "a" and keeps "b" until its
  // newline comes.
  while ((end = pending_.find('\n')) != std::string::npos) {
    const std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    on_line_(line);
  }
  return true;
}

}  // namespace test_support
