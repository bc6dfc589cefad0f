// Other processes: the tool-help process snapshot, opening a process,
// asking for its executable and terminating it (platform/DESIGN.md).
//
// Notes on this platform:
// - The snapshot lists the processes of /proc. szExeFile is the base name of
//   the process's executable (/proc/<pid>/exe); where that link cannot be
//   read (another user's process) it is the kernel's short command name.
// - OpenProcess opens processes of the same user only; another user's
//   process fails with ERROR_ACCESS_DENIED, a missing one with
//   ERROR_INVALID_PARAMETER, as on the platform. The handle names that very
//   process (a pid file descriptor), so a process that ends and whose id is
//   reused later is not reached through it.
// - TerminateProcess of another process goes to the handler set with
//   PlatformSetTerminateProcessHandler (tests record there); without one the
//   process is killed with SIGKILL. The exit code cannot be imposed on a
//   process here: the process ends as killed by SIGKILL. TerminateProcess of
//   the current process ends it with the exit code.
// - Process handles are not waitable yet.

#ifndef PLATFORM_PROCESS_H_
#define PLATFORM_PROCESS_H_

#include "platform/errors.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif

#define TH32CS_SNAPHEAPLIST 0x00000001
#define TH32CS_SNAPPROCESS 0x00000002
#define TH32CS_SNAPTHREAD 0x00000004
#define TH32CS_SNAPMODULE 0x00000008

#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#ifndef PROCESS_TERMINATE
#define PROCESS_TERMINATE 0x0001
#endif

typedef struct tagPROCESSENTRY32W {
  DWORD dwSize;  // sizeof(PROCESSENTRY32W), set by the caller
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];
} PROCESSENTRY32W, *PPROCESSENTRY32W, *LPPROCESSENTRY32W;

// Only TH32CS_SNAPPROCESS is provided (other kinds fail with
// ERROR_CALL_NOT_IMPLEMENTED); th32ProcessID is ignored. Failure answers
// INVALID_HANDLE_VALUE. CloseHandle closes the snapshot.
PLATFORM_EXPORT HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags,
                                                       DWORD th32ProcessID);
// ERROR_BAD_LENGTH when dwSize is too small, ERROR_NO_MORE_FILES past the
// last process.
PLATFORM_EXPORT BOOL WINAPI Process32FirstW(HANDLE hSnapshot,
                                            LPPROCESSENTRY32W lppe);
PLATFORM_EXPORT BOOL WINAPI Process32NextW(HANDLE hSnapshot,
                                           LPPROCESSENTRY32W lppe);

PLATFORM_EXPORT HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess,
                                          BOOL bInheritHandle,
                                          DWORD dwProcessId);
PLATFORM_EXPORT BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
// The full path of the process's executable. *lpdwSize: the buffer in
// characters in, the length without the terminator out; a short buffer
// fails with ERROR_INSUFFICIENT_BUFFER. dwFlags 0.
PLATFORM_EXPORT BOOL WINAPI QueryFullProcessImageNameW(HANDLE hProcess,
                                                       DWORD dwFlags,
                                                       LPWSTR lpExeName,
                                                       PDWORD lpdwSize);

// The session of a process: processes share one when they share their
// "Local\\" named objects (one user's desktop, or one private world of the
// tests, PLATFORM_SHM_PREFIX), as the environment the process started with
// says. Another user's process fails with ERROR_ACCESS_DENIED, a missing
// one with ERROR_INVALID_PARAMETER.
PLATFORM_EXPORT BOOL WINAPI ProcessIdToSessionId(DWORD dwProcessId,
                                                 DWORD* pSessionId);

// Ours: what TerminateProcess of another process does. Return TRUE when the
// request was carried out. NULL restores the default (SIGKILL).
typedef BOOL (*PlatformTerminateProcessHandler)(DWORD process_id,
                                                UINT exit_code);
PLATFORM_EXPORT void PlatformSetTerminateProcessHandler(
    PlatformTerminateProcessHandler handler);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_PROCESS_H_
