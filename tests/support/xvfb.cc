/*
 * Runs an Xvfb server and, when asked, an openbox window manager as child processes of a test.
 * Start waits for the server to report its display number and hands it to the object, which
 * StartWindowManager then needs both for DISPLAY and for the name of its log. WindowManagerReport
 * and the destructor share the stored wait status, so that a child already reaped is not waited
 * for again.
 */
#include "support/xvfb.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/child_launch.h"
#include "support/file_bytes.h"
#include "support/server_process.h"

namespace test_support {

std::unique_ptr<Xvfb> Xvfb::Start(int width, int height, std::string* why) {
  if (!OnPath("Xvfb")) {
    *why = "Xvfb is not installed (Debian package xvfb)";
    return nullptr;
  }
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The server writes its number once it accepts clients.
  std::string number;
  pid_t pid = StartReportingServer(
      {"Xvfb", "-displayfd", "{fd}", "-br", "-screen", "0", screen, "-nolisten",
       "tcp", "-noreset", "+extension", "XTEST"},
      {}, &number, why);
  if (pid < 0)
    return nullptr;
  return std::unique_ptr<Xvfb>(new Xvfb(pid, ":" + number));
}

Xvfb::Xvfb(pid_t pid, std::string display)
    : pid_(pid), display_(std::move(display)) {}

bool Xvfb::StartWindowManager(std::string* why) {
  if (!OnPath("openbox")) {
    *why = "openbox is not installed (Debian package openbox)";
    return false;
  }
  // Display ":7" without TMPDIR gives "/tmp/window-manager7.log": the number keeps the logs of
  // servers running side by side apart.
  const char* folder = getenv("TMPDIR");
  window_manager_log_ = std::string(folder ? folder : "/tmp") +
                        "/window-manager" + display_.substr(1) + ".log";
  ChildLaunch launch({"openbox", "--sm-disable"});
  launch.SetEnvironment("DISPLAY", display_);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + strerror(errno);
    return false;
  }
  if (pid == 0) {
    // Only a parent that dies after this call triggers the signal; the getppid check catches one
    // that died between the fork and here.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
      _exit(1);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0)
      dup2(devnull, STDIN_FILENO);
    // O_CLOEXEC closes this descriptor at the exec, while its dup2 copies on stdout and stderr
    // stay open.
    int log = open(window_manager_log_.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log >= 0) {
      dup2(log, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
    }
    launch.Exec();
  }
  window_manager_ = pid;
  return true;
}

std::string Xvfb::WindowManagerReport() {
  if (window_manager_ < 0)
    return "no window manager was started";
  std::string report;
  int status = 0;
  // A child can be reaped only once, so its status is kept for later calls and for the destructor.
  if (window_manager_status_ < 0 &&
      waitpid(window_manager_, &status, WNOHANG) == window_manager_)
    window_manager_status_ = status;
  if (window_manager_status_ < 0)
    report = "the window manager runs";
  else if (WIFSIGNALED(window_manager_status_))
    report = "the window manager ended on signal " +
             std::to_string(WTERMSIG(window_manager_status_));
  else
    report = "the window manager exited with status " +
             std::to_string(WEXITSTATUS(window_manager_status_));
  return report + "; it said: " + ReadFileString(window_manager_log_);
}

Xvfb::~Xvfb() {
  // A reaped child's pid may already belong to another process, so it must not be signalled.
  if (window_manager_ > 0 && window_manager_status_ < 0) {
    kill(window_manager_, SIGTERM);
    waitpid(window_manager_, nullptr, 0);
  }
  StopServer(pid_);
}

}  // namespace test_support
