#include "support/server_process.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>

#include "support/child_launch.h"
#include "support/no_hang.h"

namespace test_support {

bool OnPath(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return access(program.c_str(), X_OK) == 0;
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

namespace {

// A server loading its libraries (an interpreter with its media framework)
// took over a minute at times when the machine ran two suites at once; a
// healthy start ends the wait at once.
constexpr int kStartBoundMs = kProgramNoHangMs;
// TCP_LISTEN in the kernel's socket tables.
constexpr unsigned kTcpListen = 0x0A;

// In a forked child: closes every descriptor from 3 up but |a| and |b|
// (-1: none). Allocates nothing.
void CloseAllBut(int a, int b) {
  const int keep[2] = {std::min(a, b), std::max(a, b)};
  int from = 3;
  for (int fd : keep) {
    if (fd < from)
      continue;
    if (fd > from)
      close_range(from, fd - 1, 0);
    from = fd + 1;
  }
  close_range(from, ~0U, 0);
}

// Forks and runs |launch| with its standard streams on /dev/null; |keep_fd|
// (unless -1) stays open in the server. Returns once the server's program
// runs (what the child held of the test's until then is gone), or -1 with
// the reason in |why|.
pid_t Launch(const ChildLaunch& launch, int keep_fd, std::string* why) {
  // Closed by the exec: its end tells that the program runs.
  int exec_pipe[2];
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
    *why = std::string("pipe: ") + strerror(errno);
    return -1;
  }
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + strerror(errno);
    close(exec_pipe[0]);
    close(exec_pipe[1]);
    return -1;
  }
  if (pid == 0) {
    // The server goes when the test does, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    // Nothing else of the test's goes along: a listening socket the server
    // inherited would keep its port answering, and look like its own.
    if (keep_fd >= 0)
      fcntl(keep_fd, F_SETFD, 0);
    CloseAllBut(keep_fd, exec_pipe[1]);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
      if (devnull > STDERR_FILENO)
        close(devnull);
    }
    launch.Exec();
  }
  close(exec_pipe[1]);
  // Nothing is written: the pipe hangs up at the exec, or at the child's
  // end when the exec fails.
  pollfd p = {exec_pipe[0], POLLIN, 0};
  while (poll(&p, 1, kStartBoundMs) < 0 && errno == EINTR) {
  }
  close(exec_pipe[0]);
  return pid;
}

// A loopback port nobody holds at the moment (anyone may take it next).
int UnusedPort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (s >= 0 &&
      bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (s >= 0)
    close(s);
  return port;
}

// The inodes of the sockets listening on |port| in the kernel's table
// |table| (/proc/net/tcp or tcp6).
void AddListeningInodes(const char* table, int port, std::set<ino_t>* out) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // The column names.
  while (std::getline(in, line)) {
    unsigned local_port = 0;
    unsigned state = 0;
    unsigned long inode = 0;
    if (sscanf(line.c_str(),
               " %*u: %*[0-9A-Fa-f]:%x %*[0-9A-Fa-f]:%*x %x %*x:%*x %*x:%*x "
               "%*x %*u %*u %lu",
               &local_port, &state, &inode) == 3 &&
        static_cast<int>(local_port) == port && state == kTcpListen) {
      out->insert(static_cast<ino_t>(inode));
    }
  }
}

}  // namespace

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
  // The descriptor the server reports on stays open.
  const pid_t pid = Launch(launch, fds[1], why);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  // A loaded machine may take long to start a server.
  for (;;) {
    pollfd p = {fds[0], POLLIN, 0};
    if (poll(&p, 1, kStartBoundMs) <= 0)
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

pid_t StartServerOnFreePort(
    const std::function<std::vector<std::string>(int port)>& argv_for_port,
    int* port,
    std::string* why) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kStartBoundMs);
  // A server that cannot start at all ends as fast as one that lost its
  // port: a few tries tell them apart.
  constexpr int kTries = 8;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    const int candidate = UnusedPort();
    const std::vector<std::string> argv = argv_for_port(candidate);
    if (argv.empty() || !OnPath(argv[0])) {
      *why = (argv.empty() ? std::string("nothing") : argv[0]) +
             " is not installed";
      return -1;
    }
    const ChildLaunch launch(argv);
    const pid_t pid = Launch(launch, -1, why);
    if (pid < 0)
      return -1;
    for (;;) {
      // Its own socket, not another process's that took the port first.
      if (ListensOn(pid, candidate)) {
        *port = candidate;
        return pid;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        *why = argv[0] + " ended before it listened on port " +
               std::to_string(candidate) + " (status " +
               std::to_string(status) + ", try " + std::to_string(attempt) +
               ")";
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        *why = argv[0] + " did not listen on port " +
               std::to_string(candidate) + " within " +
               std::to_string(kStartBoundMs / 1000) + " s";
        return -1;
      }
      // Nothing signals a listening socket.
      usleep(20 * 1000);
    }
  }
  return -1;
}

bool ListensOn(pid_t pid, int port) {
  std::set<ino_t> inodes;
  AddListeningInodes("/proc/net/tcp", port, &inodes);
  AddListeningInodes("/proc/net/tcp6", port, &inodes);
  if (inodes.empty())
    return false;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = opendir(folder.c_str());
  if (!fds)
    return false;
  bool found = false;
  while (dirent* entry = readdir(fds)) {
    struct stat target;
    // A socket descriptor's target has the socket's inode.
    if (fstatat(dirfd(fds), entry->d_name, &target, 0) == 0 &&
        S_ISSOCK(target.st_mode) && inodes.count(target.st_ino)) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

void StopServer(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace test_support
