/*
 * Runs zenity as a child process and turns its printed paths and exit code into a chooser's
 * answer. Start spawns it with two pipes and hands their read ends to a thread, where Wait drains
 * them, reaps the child, stores the answer and sets the caller's event. One mutex guards the
 * process id, the event and the answer between that thread and the callers of Answer and Close.
 * Close only signals the child; the destructor also joins the thread.
 */
#include "platform/shell/zenity_chooser.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/kernel/text.h"

extern char** environ;

namespace platform {
namespace shell {

namespace {

// zenity's answer for a cancelled dialog.
constexpr int kCancelledExit = 1;

std::string Utf8(const std::wstring& text) {
  return kernel::WideToUtf8(text);
}

// A filter "Music" with two patterns becomes one argument, "--file-filter=Music | P1 P2", where P1
// and P2 are what CaselessGlob makes of them.
std::string FilterArgument(const ChooserFilter& filter) {
  std::string argument = "--file-filter=" + Utf8(filter.name) + " |";
  for (const std::wstring& pattern : filter.patterns)
    argument += " " + CaselessGlob(pattern);
  return argument;
}

void LogErrorLine(const std::string& line) {
  if (line.empty())
    return;
  const std::wstring wide = kernel::Utf8ToWide("zenity: " + line + "\n");
  OutputDebugStringW(wide.c_str());
}

// Hands each whole line of |pending| to the debug output, keeping a
// partial last line for later (all of it when |all|).
void LogErrorLines(std::string* pending, bool all) {
  size_t start = 0;
  // With "ab\ncd" pending, "ab" is logged and "cd" stays for the next read to complete, unless all
  // is set.
  for (size_t end; (end = pending->find('\n', start)) != std::string::npos;
       start = end + 1) {
    LogErrorLine(pending->substr(start, end - start));
  }
  if (all) {
    LogErrorLine(pending->substr(start));
    start = pending->size();
  }
  pending->erase(0, start);
}

// zenity's output until both it and its error output end; the error output
// goes to the debug output as it comes, so a chatty zenity never blocks on
// a full pipe. Both descriptors are closed.
std::string ReadBoth(int output, int errors) {
  std::string text;
  std::string pending;
  struct pollfd fds[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (struct pollfd& fd : fds) {
      // A hang-up is read too: the read returning 0 is what ends a pipe here, after data still in
      // it has been taken.
      if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      ssize_t got = read(fd.fd, buffer, sizeof(buffer));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0) {
        close(fd.fd);
        // poll skips negative descriptors, so the ended pipe no longer wakes the loop and the
        // cleanup below does not close it twice.
        fd.fd = -1;
        --open;
        continue;
      }
      std::string& into = fd.fd == output ? text : pending;
      into.append(buffer, static_cast<size_t>(got));
      if (&into == &pending)
        LogErrorLines(&pending, false);
    }
  }
  for (struct pollfd& fd : fds) {
    if (fd.fd >= 0)
      close(fd.fd);
  }
  LogErrorLines(&pending, true);
  return text;
}

}  // namespace

ZenityChooser::ZenityChooser() = default;

ZenityChooser::~ZenityChooser() {
  Close();
  if (thread_.joinable())
    thread_.join();
}

std::vector<std::string> ZenityChooser::Arguments(
    const ChooserRequest& request) {
  std::vector<std::string> args = {"--file-selection"};
  if (!request.title.empty())
    args.push_back("--title=" + Utf8(request.title));
  if (request.kind == PLATFORM_CHOOSE_FOLDER)
    args.push_back("--directory");
  if (request.multiple) {
    args.push_back("--multiple");
    // One path a line: a file name may hold zenity's usual "|".
    args.push_back("--separator=\n");
  }
  if (!request.folder.empty()) {
    std::string folder = Utf8(request.folder);
    // The closing slash makes zenity open "/music/" itself rather than select "music" in its
    // parent.
    args.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
  }
  // zenity starts with its first filter: the chosen one comes first.
  if (request.filter_index < request.filters.size())
    args.push_back(FilterArgument(request.filters[request.filter_index]));
  // An index past the end matches no filter, so they all go in their given order.
  for (size_t i = 0; i < request.filters.size(); ++i) {
    if (i != request.filter_index)
      args.push_back(FilterArgument(request.filters[i]));
  }
  return args;
}

bool ZenityChooser::Start(const ChooserRequest& request, HANDLE done) {
  const char* display = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland))
    return false;
  int out[2];
  int err[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 below
  // lose that flag and survive.
  if (pipe2(out, O_CLOEXEC) != 0)
    return false;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  std::vector<std::string> args = Arguments(request);
  args.insert(args.begin(), "zenity");
  // These pointers reach into the strings of args, which must stay unchanged until the spawn
  // returns.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  pid_t pid = -1;
  int error =
      posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write ends, or the reads would never meet the end of the output.
  close(out[1]);
  close(err[1]);
  if (error != 0) {
    close(out[0]);
    close(err[0]);
    return false;
  }
  // Set before the thread starts, since Wait reads the process id and filter index without the
  // lock at first.
  pid_ = pid;
  done_ = done;
  answer_.filter_index = request.filter_index;
  const int output = out[0];
  const int errors = err[0];
  thread_ = std::thread([this, output, errors] { Wait(output, errors); });
  return true;
}

void ZenityChooser::Wait(int output, int errors) {
  pthread_setname_np(pthread_self(), "zenity");
  std::string text = ReadBoth(output, errors);
  // Waited for without reaping first: until it is reaped under the lock,
  // Close may still signal it without meeting another process that got
  // its pid.
  siginfo_t info = {};
  while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  int status = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared under the same lock as the reaping, so Close sees either a process it may signal or
    // none.
    pid_ = -1;
  }
  ChooserAnswer answer;
  answer.filter_index = answer_.filter_index;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    size_t start = 0;
    // "/a\n/b\n" gives two items; empty lines are skipped, and a last line without a newline still
    // counts.
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
        end = text.size();
      if (end > start)
        answer.items.push_back(ItemOfText(text.substr(start, end - start)));
      start = end + 1;
    }
    answer.status = answer.items.empty() ? ChooserAnswer::kCancelled
                                         : ChooserAnswer::kChosen;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kCancelledExit) {
    answer.status = ChooserAnswer::kCancelled;
  }
  std::lock_guard<std::mutex> hold(mutex_);
  // The answer is stored before the event is set, so a caller woken by it reads the final result.
  answer_ = answer;
  if (done_) {
    SetEvent(done_);
    done_ = nullptr;
  }
}

ChooserAnswer ZenityChooser::Answer() {
  std::lock_guard<std::mutex> hold(mutex_);
  return answer_;
}

void ZenityChooser::Close() {
  std::lock_guard<std::mutex> hold(mutex_);
  // After this the thread no longer touches the event, as it sets it only under this lock. The
  // signalled child is still reaped by Wait.
  done_ = nullptr;
  if (pid_ > 0)
    kill(pid_, SIGTERM);
}

}  // namespace shell
}  // namespace platform
