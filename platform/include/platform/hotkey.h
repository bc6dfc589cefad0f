// Global hot keys.
//
// Notes on this platform:
// - The registrations are kept in a table of this process: a second
//   registration of the same key combination (modifiers without
//   MOD_NOREPEAT, and virtual key) fails with
//   ERROR_HOTKEY_ALREADY_REGISTERED, whoever holds it.
// - On an X display the combination is grabbed from the root window (with
//   Caps Lock and Num Lock either way); one another program grabbed first
//   fails with ERROR_HOTKEY_ALREADY_REGISTERED too. The headless backend
//   grabs nothing; PlatformSimulateHotKey delivers the WM_HOTKEY a press
//   would.
// - A window's registrations end with the window.

#ifndef PLATFORM_HOTKEY_H_
#define PLATFORM_HOTKEY_H_

#include "platform/errors.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MOD_ALT 0x0001
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define MOD_WIN 0x0008
#define MOD_NOREPEAT 0x4000

#ifndef ERROR_HOTKEY_ALREADY_REGISTERED
#define ERROR_HOTKEY_ALREADY_REGISTERED 1409L
#endif
#ifndef ERROR_HOTKEY_NOT_REGISTERED
#define ERROR_HOTKEY_NOT_REGISTERED 1419L
#endif

// hWnd NULL: the hot key belongs to the calling thread (WM_HOTKEY is posted
// as a thread message). A window of another thread fails with
// ERROR_WINDOW_OF_OTHER_THREAD; the same id registered again for the same
// window (or thread) fails with ERROR_HOTKEY_ALREADY_REGISTERED.
PLATFORM_EXPORT BOOL WINAPI RegisterHotKey(HWND hWnd,
                                           int id,
                                           UINT fsModifiers,
                                           UINT vk);
// ERROR_HOTKEY_NOT_REGISTERED when the window (or thread) has no such id.
PLATFORM_EXPORT BOOL WINAPI UnregisterHotKey(HWND hWnd, int id);

// Ours: posts WM_HOTKEY (wParam the id, lParam MAKELPARAM(modifiers, vk))
// to whoever registered the combination, as a press would. FALSE when
// nobody did.
PLATFORM_EXPORT BOOL PlatformSimulateHotKey(UINT fsModifiers, UINT vk);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_HOTKEY_H_
