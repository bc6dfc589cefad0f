// Ending the user's session or the machine (platform/DESIGN.md: nothing
// reaches the host by accident).
//
// Notes on this platform:
// - ExitWindowsEx hands the request to the handler set with
//   PlatformSetExitWindowsHandler (tests record there). Without one it runs
//   the command named by the environment variable
//   PLATFORM_EXIT_WINDOWS_COMMAND, with the flags in hexadecimal ("0x5") as
//   its one argument, and succeeds when the command exits with 0. Without
//   that variable nothing is done: a line goes to standard error and the
//   call fails with ERROR_CALL_NOT_IMPLEMENTED.

#ifndef PLATFORM_SESSION_H_
#define PLATFORM_SESSION_H_

#include "platform/errors.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define EWX_LOGOFF 0x00000000
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008
#define EWX_FORCEIFHUNG 0x00000010

PLATFORM_EXPORT BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);

// Ours: what ExitWindowsEx does. Return TRUE when the request was carried
// out. NULL restores the default.
typedef BOOL (*PlatformExitWindowsHandler)(UINT flags, DWORD reason);
PLATFORM_EXPORT void PlatformSetExitWindowsHandler(
    PlatformExitWindowsHandler handler);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_SESSION_H_
