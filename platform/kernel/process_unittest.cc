/*
 * Exercises the process calls against real processes: this one, short-lived sleep children, the
 * first process and an id that no process has. Children come from SpawnSleeper and stay with the
 * test that started them, which must kill and reap them. Termination is tried twice, first
 * diverted to a recording handler and then for real, so the same child shows both outcomes. Error
 * codes are read right after the failing call, because a later call may replace the last error.
 */
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"

extern char** environ;

namespace {

// Walks the process list to its end. The loop stops on any failure, so the last error is checked
// afterwards to tell a normal end of list from a broken walk, and before CloseHandle can change
// it.
std::vector<PROCESSENTRY32W> Snapshot() {
  std::vector<PROCESSENTRY32W> all;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(INVALID_HANDLE_VALUE, snapshot);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Process32FirstW(snapshot, &entry); ok;
       ok = Process32NextW(snapshot, &entry))
    all.push_back(entry);
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
  EXPECT_TRUE(CloseHandle(snapshot));
  return all;
}

// On return size holds the length of the path without a terminator, so it can be passed straight
// to the string constructor.
std::wstring OwnExecutable() {
  wchar_t path[4096];
  DWORD size = 4096;
  EXPECT_TRUE(QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &size));
  return std::wstring(path, size);
}

// The 30 second sleep outlasts the checks yet limits how long a child lingers if a test returns
// early. The caller must reap the returned pid.
pid_t SpawnSleeper(char** environment = environ) {
  const char* argv[] = {"sleep", "30", nullptr};
  pid_t pid = 0;
  EXPECT_EQ(0, posix_spawnp(&pid, "sleep", nullptr, nullptr,
                            const_cast<char**>(argv), environment));
  return pid;
}

// The handler is a plain function pointer with no context argument, so the recorder finds its
// vector through this global.
std::vector<std::pair<DWORD, UINT>>* g_terminations = nullptr;

BOOL WINAPI RecordTermination(DWORD pid, UINT code) {
  g_terminations->emplace_back(pid, code);
  return TRUE;
}

TEST(ProcessTest, SnapshotListsThisProcessByExecutableName) {
  std::wstring own = OwnExecutable();
  std::wstring base = own.substr(own.rfind(L'/') + 1);
  bool found = false;
  for (const PROCESSENTRY32W& entry : Snapshot()) {
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      found = true;
      EXPECT_EQ(base, std::wstring(entry.szExeFile));
      EXPECT_EQ(static_cast<DWORD>(getppid()), entry.th32ParentProcessID);
      EXPECT_GE(entry.cntThreads, 1u);
    }
  }
  EXPECT_TRUE(found);

  PROCESSENTRY32W short_entry = {};
  // Eight bytes cannot hold an entry, so the first call must refuse with ERROR_BAD_LENGTH.
  short_entry.dwSize = 8;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_FALSE(Process32FirstW(snapshot, &short_entry));
  EXPECT_EQ(static_cast<DWORD>(ERROR_BAD_LENGTH), GetLastError());
  CloseHandle(snapshot);
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
}

TEST(ProcessTest, TerminateGoesToTheHandlerOrKillsTheProcess) {
  pid_t child = SpawnSleeper();
  HANDLE process =
      OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(nullptr, process);
  wchar_t path[4096];
  DWORD size = 4096;
  ASSERT_TRUE(QueryFullProcessImageNameW(process, 0, path, &size));
  EXPECT_EQ(L"sleep", std::wstring(path, size)
                          .substr(std::wstring(path, size).rfind(L'/') + 1));

  std::vector<std::pair<DWORD, UINT>> terminations;
  g_terminations = &terminations;
  PlatformSetTerminateProcessHandler(&RecordTermination);
  EXPECT_TRUE(TerminateProcess(process, 57005));
  // Uninstalled before the ASSERT lines, which can return early, so no later termination reaches a
  // vector that has gone out of scope.
  PlatformSetTerminateProcessHandler(nullptr);
  ASSERT_EQ(1u, terminations.size());
  EXPECT_EQ(static_cast<DWORD>(child), terminations[0].first);
  EXPECT_EQ(57005u, terminations[0].second);
  EXPECT_EQ(0, waitpid(child, nullptr, WNOHANG));  // still running

  EXPECT_TRUE(TerminateProcess(process, 57005));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGKILL, WTERMSIG(status));
  EXPECT_TRUE(CloseHandle(process));
  EXPECT_FALSE(TerminateProcess(process, 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(ProcessTest, OpenRefusesMissingAndForeignProcesses) {
  // 0x7FFFFFF0 is 2147483632, far above the largest pid Linux hands out, so the id is sure to be
  // unused.
  EXPECT_EQ(nullptr, OpenProcess(PROCESS_TERMINATE, FALSE, 0x7FFFFFF0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  if (geteuid() != 0) {
    // The first process belongs to the system.
    EXPECT_EQ(nullptr, OpenProcess(PROCESS_TERMINATE, FALSE, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  }
}

TEST(ProcessTest, ProcessesShareASessionWhenTheyShareNamedObjects) {
  DWORD own = 0, child_session = 0, elsewhere_session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &own));
  EXPECT_NE(0u, own);
  // A child started with this environment is in this session; one started
  // with another named-object prefix (another private world) is not. Each
  // is asked at once: a spawn returns while the child's exec may still be
  // laying out its environment.
  const char* own_prefix = getenv("PLATFORM_SHM_PREFIX");
  std::string prefix = std::string("PLATFORM_SHM_PREFIX=") +
                       (own_prefix ? own_prefix : "") + "elsewhere-";
  // The first element points into prefix, which must stay alive and unchanged while other is in
  // use.
  std::vector<char*> other = {&prefix[0]};
  for (char** e = environ; *e; ++e) {
    // Drops the inherited entry, whose name and equals sign take 20 characters, so the child sees
    // just one definition.
    if (strncmp(*e, "PLATFORM_SHM_PREFIX=", 20) != 0)
      other.push_back(*e);
  }
  other.push_back(nullptr);
  for (int round = 0; round < 20; ++round) {
    pid_t child = SpawnSleeper();
    EXPECT_TRUE(ProcessIdToSessionId(child, &child_session));
    pid_t elsewhere = SpawnSleeper(other.data());
    EXPECT_TRUE(ProcessIdToSessionId(elsewhere, &elsewhere_session));
    EXPECT_EQ(own, child_session) << "round " << round;
    EXPECT_NE(own, elsewhere_session) << "round " << round;
    for (pid_t pid : {child, elsewhere}) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  EXPECT_FALSE(ProcessIdToSessionId(0x7FFFFFF0, &own));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  if (geteuid() != 0) {
    EXPECT_FALSE(ProcessIdToSessionId(1, &own));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  }
}

}  // namespace
