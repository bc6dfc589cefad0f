// A person's mouse and keyboard, as backends hand them to the window code
// (internal to platform/user). Called without UserLock().

#ifndef PLATFORM_USER_INPUT_ROUTING_H_
#define PLATFORM_USER_INPUT_ROUTING_H_

#include <functional>
#include <string>

#include "platform/types.h"

namespace platform {
namespace user {

// For a backend that reads input on a thread of its own: runs |route| (the
// Route* calls for one event) on the thread of |hwnd| when that thread next
// looks for messages, as a person's input reaches a thread on the platform.
// The caller never waits for that thread, busy or not. |bits|: the QS_*
// kinds of message it may bring. False when the window or its thread is
// gone.
PLATFORM_EXPORT_FOR_TESTING bool QueueInputFor(HWND hwnd,
                                               std::function<void()> route,
                                               UINT bits);
// The same for an event the person made at |made_at| (GetTickCount's
// clock): double clicks are told by that time, as the person clicked, not
// by when the busy thread got round to routing each press.
PLATFORM_EXPORT_FOR_TESTING bool QueueInputFor(HWND hwnd,
                                               std::function<void()> route,
                                               UINT bits,
                                               DWORD made_at);
// While an event queued with its time is routed, that time; otherwise now.
DWORD InputEventTime();

bool RouteMouseMove(int x, int y);
// The shown top-level window that takes the pointer at (x, y), topmost
// first, by geometry alone (no messages, so any thread may ask); null over
// none. For pointer input a display addressed to a window the layer has
// already hidden or destroyed: it goes where the layer has that point.
HWND TopLevelAt(int x, int y);
// The pointer left the backend's top-level window |top| for a place it does
// not route to (another program's window, the desktop) and is at (x, y):
// the window under it that tracks the leave is owed WM_MOUSELEAVE (posted,
// never sent, so no other thread is waited for). Nothing while the mouse
// is captured or once a later move put the pointer over another window.
bool RoutePointerLeft(HWND top, int x, int y);
// A press at (x, y) on something of the process the layer routes no input
// to (a notification icon in the desktop's tray): GetCursorPos answers that
// point, so a menu the press opens comes up beside it.
void NoteCursorAt(int x, int y);
bool RouteMouseButton(int vk, bool down);
bool RouteMouseWheel(int delta, bool horizontal);
// |system_hot_keys|: the press comes from the desktop's own keyboard (the
// headless screen), where registered hot keys are taken first.
bool RouteKey(UINT vk, bool down, bool system_hot_keys = false);
// Text an input method committed (or a key the layer's layout does not
// know typed): WM_CHAR per character to the focus window.
bool RouteChars(const std::wstring& text);
// A press of a hot key the backend grabbed: WM_HOTKEY to whoever
// registered the combination; false when nobody did.
bool RouteHotKey(UINT modifiers, UINT vk);
// Presses the keys that type |text| on the current layout.
bool TypeText(const std::wstring& text);
bool SetKeyboardLayout(const std::string& name);

// The key state as the events arrive (GetAsyncKeyState).
bool AsyncKeyDown(int vk);
void SetAsyncKey(int vk, bool down);
// MK_ flags of the buttons and keys down now.
WPARAM MouseKeyFlags();

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_INPUT_ROUTING_H_
