// ExitWindowsEx behind a handler or an explicitly configured command (see
// session.h).

#include "platform/session.h"

#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>

#include "platform/kernel.h"

extern char** environ;

namespace {

// Atomic because the handler may be replaced on one thread while another is in ExitWindowsEx.
std::atomic<PlatformExitWindowsHandler> g_exit_windows_handler{nullptr};

// Runs the command with the flags as its one argument, so flags of 5 arrive as "0x5", and blocks
// until it ends. Exit status 0 alone gives TRUE; another status or death by signal gives
// ERROR_ACCESS_DENIED.
BOOL RunConfiguredCommand(const char* command, UINT flags) {
  char argument[16];
  snprintf(argument, sizeof(argument), "0x%X", flags);
  char* argv[] = {const_cast<char*>(command), argument, nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, command, nullptr, nullptr, argv, environ) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  int status = 0;
  pid_t waited;
  // A signal handler can interrupt the wait; without the retry a command still running would be
  // reported as failed.
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return TRUE;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

}  // namespace

extern "C" {

// The handler wins over the command, and the variable is read on each call, so changes take effect
// at once. An empty value counts as unset.
BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
  PlatformExitWindowsHandler handler = g_exit_windows_handler.load();
  if (handler)
    return handler(uFlags, dwReason);
  const char* command = getenv("PLATFORM_EXIT_WINDOWS_COMMAND");
  if (command && *command)
    return RunConfiguredCommand(command, uFlags);
  fprintf(stderr,
          "[platform] ExitWindowsEx(0x%X) not carried out: "
          "PLATFORM_EXIT_WINDOWS_COMMAND is not set\n",
          uFlags);
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

void PlatformSetExitWindowsHandler(PlatformExitWindowsHandler handler) {
  g_exit_windows_handler.store(handler);
}

}  // extern "C"
