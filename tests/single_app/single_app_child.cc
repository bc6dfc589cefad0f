// The single-instance guard in a process of its own. Reports on standard
// output, one line each, and waits for its standard input to close where it
// holds something.
//
//   single_app_child <main-form> <instance> <shutdown> hold [main-form]
//       runs the guard and reports "first" or "second"; the first keeps its
//       mutexes (with "main-form" also the main-window mutex, as a first
//       instance that hangs while making its window) until stdin closes.
//   single_app_child <main-form> <instance> <shutdown> probe <log> <ms>
//                    <pid>...
//       runs the guard with <ms> for the busy-mutex waits, logging to <log>;
//       every termination it asks for is reported as "terminate <pid>
//       <code>" and carried out only for the listed pids; then "first" or
//       "second".
//   single_app_child <main-form> <instance> <shutdown> probe-late <log> <ms>
//                    <late-ms> <pid>...
//       as probe, but each termination takes effect <late-ms> after it was
//       asked for, as a loaded machine may end a process late.
//   single_app_child idle
//       reports "idle" and waits for stdin to close.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "common/single_app.h"
#include "platform/kernel.h"
#include "platform/process.h"

namespace {

std::set<DWORD>* g_allowed = nullptr;
int g_late_ms = 0;

BOOL WINAPI RecordTermination(DWORD pid, UINT code) {
  printf("terminate %u %u\n", pid, code);
  fflush(stdout);
  if (!g_allowed->count(pid))
    return TRUE;
  if (g_late_ms == 0) {
    kill(static_cast<pid_t>(pid), SIGKILL);
    return TRUE;
  }
  std::thread([pid] {
    std::this_thread::sleep_for(std::chrono::milliseconds(g_late_ms));
    kill(static_cast<pid_t>(pid), SIGKILL);
  }).detach();
  return TRUE;
}

void Report(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

void WaitForStdinToClose() {
  char buffer[64];
  while (read(0, buffer, sizeof(buffer)) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "idle") == 0) {
    Report("idle");
    WaitForStdinToClose();
    return 0;
  }
  if (argc < 5)
    return 2;
  std::wstring main_form = UTF8ToWide(argv[1]);
  std::wstring instance = UTF8ToWide(argv[2]);
  std::wstring shutdown = UTF8ToWide(argv[3]);
  std::string mode = argv[4];

  if (mode == "hold") {
    SingleApp guard(main_form.c_str(), instance.c_str(), shutdown.c_str());
    bool first = guard.WaitForInstanceMutex();
    HANDLE main_form_mutex = nullptr;
    if (first && argc > 5 && strcmp(argv[5], "main-form") == 0) {
      main_form_mutex = CreateMutexW(nullptr, FALSE, main_form.c_str());
      WaitForSingleObject(main_form_mutex, INFINITE);
    }
    Report(first ? "first" : "second");
    if (first)
      WaitForStdinToClose();
    if (main_form_mutex) {
      ReleaseMutex(main_form_mutex);
      CloseHandle(main_form_mutex);
    }
    return 0;
  }

  if ((mode == "probe" && argc >= 7) || (mode == "probe-late" && argc >= 8)) {
    logging::SetLogFilePathForTesting(UTF8ToWide(argv[5]));
    DWORD wait_ms = static_cast<DWORD>(atoi(argv[6]));
    int first_pid = 7;
    if (mode == "probe-late")
      g_late_ms = atoi(argv[first_pid++]);
    std::set<DWORD> allowed;
    for (int i = first_pid; i < argc; ++i)
      allowed.insert(static_cast<DWORD>(atoi(argv[i])));
    g_allowed = &allowed;
    PlatformSetTerminateProcessHandler(&RecordTermination);
    SingleApp guard(main_form.c_str(), instance.c_str(), shutdown.c_str());
    guard.SetWaitTimesForTesting(wait_ms, wait_ms);
    Report(guard.WaitForInstanceMutex() ? "first" : "second");
    return 0;
  }
  return 2;
}
