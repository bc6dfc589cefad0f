// Controls of the headless window backend for tests (and tools): the
// monitors, the composed screen, a person's mouse and keyboard, and the
// clock. Each call fails (FALSE) when the process's backend is not the
// headless one, except PlatformAdvanceClock, which serves every backend.

#ifndef PLATFORM_HEADLESS_H_
#define PLATFORM_HEADLESS_H_

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the monitors: monitors[i] with work area work_areas[i] (NULL:
// the whole monitor); the first is the primary. Windows get
// WM_DISPLAYCHANGE. count 0 restores the one 1920x1080 monitor with a
// 40-pixel taskbar at the bottom.
PLATFORM_EXPORT BOOL PlatformHeadlessSetMonitors(const RECT* monitors,
                                                 const RECT* work_areas,
                                                 int count);

// Composes the visible windows bottom to top over the desktop colour
// (normal windows opaque, layered ones with their alpha, both clipped to
// their shapes) and copies the screen rectangle's pixels, 0x00RRGGBB,
// row by row into |pixels| (width x height words).
PLATFORM_EXPORT BOOL PlatformHeadlessReadScreen(const RECT* rect,
                                                DWORD* pixels);
// The colour under the composed screen's empty places.
#define PLATFORM_HEADLESS_DESKTOP_COLOR 0x00204060u

// A person's mouse: moves (clipped by ClipCursor), presses and releases
// (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2) and
// turns the wheel (WHEEL_DELTA per notch). Each event is routed at once
// (WM_NCHITTEST, WM_SETCURSOR, activation are sent from the calling
// thread) and its message queued for the window's thread.
PLATFORM_EXPORT BOOL PlatformHeadlessMouseMove(int x, int y);
PLATFORM_EXPORT BOOL PlatformHeadlessMouseButton(int vk, BOOL down);
PLATFORM_EXPORT BOOL PlatformHeadlessMouseWheel(int delta, BOOL horizontal);
// A click (press and release) at a screen point.
PLATFORM_EXPORT BOOL PlatformHeadlessClick(int x, int y, int vk);

// A person's keyboard: one key pressed or released (VK_ codes; Caps Lock
// toggles on its press).
PLATFORM_EXPORT BOOL PlatformHeadlessKey(UINT vk, BOOL down);
// Types |text| key by key as a person on the current layout would: Shift
// held for shifted characters (or released under Caps Lock for letters),
// dead keys for accented letters on the international layout. Characters
// the layout cannot type fail the call before any key is pressed.
PLATFORM_EXPORT BOOL PlatformHeadlessType(LPCWSTR text);

// "us" (the default) or "us-intl" (' " ` ~ ^ are dead keys).
PLATFORM_EXPORT BOOL PlatformHeadlessSetKeyboard(const char* layout);

// Moves the clock of GetTickCount, timers, waits and the multimedia timers
// forward (tests of fades, animations and watchdogs without sleeping).
PLATFORM_EXPORT void PlatformAdvanceClock(DWORD milliseconds);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_HEADLESS_H_
