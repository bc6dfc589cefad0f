// Geometry of the window tree and the process's input state (internal to
// platform/user). Functions taking a Window& run under UserLock().

#ifndef PLATFORM_USER_WINDOW_GEOMETRY_H_
#define PLATFORM_USER_WINDOW_GEOMETRY_H_

#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/user/user_internal.h"
#include "platform/window_manager.h"

namespace platform {
namespace user {

// The window's rectangle on the screen.
RECT ScreenRectOf(const Window& window);
// The screen position of the client area's origin.
POINT ClientOriginOf(const Window& window);
// Visible, with every ancestor visible.
bool IsShown(const Window& window);
// The top-level window a window belongs to (itself for top-level ones).
std::shared_ptr<Window> TopLevelOf(const std::shared_ptr<Window>& window);
// Whether the screen point falls on the window's shape (or rectangle) and,
// for layered windows, on a pixel that is not fully transparent.
bool TakesPointer(const Window& window, POINT screen);

// The deepest window under the screen point, asking WM_NCHITTEST (not
// under UserLock()); |hit| gets its answer (HTERROR for a disabled window).
HWND HitTestPoint(POINT pt, int* hit);

// The default non-client frame of a style (DefWindowProcW's WM_NCCALCSIZE,
// AdjustWindowRectEx): the widths of the left, top, right and bottom frame.
RECT FrameOf(DWORD style, DWORD exstyle);

// The input state of the process (the threads' input is shared, as with
// AttachThreadInput). Under UserLock().
struct InputState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND foreground = nullptr;
  POINT cursor = {0, 0};
  HCURSOR cursor_shape = nullptr;
  RECT clip = {};
  bool clipped = false;
  int cursor_count = 0;
  // The window and hit code under the pointer as last routed.
  HWND hover = nullptr;
  int hover_hit = HTNOWHERE;
  // Double clicks: the last press.
  HWND last_press_window = nullptr;
  UINT last_press_message = 0;
  DWORD last_press_time = 0;
  POINT last_press_point = {0, 0};
  bool last_was_double = false;
};
InputState& Input();

// Called when a window goes away (under UserLock()): forgets it in the
// input state without messages.
void ForgetWindowInput(HWND hwnd);

// Sends the activation messages for |hwnd| becoming the active window
// (null: none). |how| is WA_ACTIVE or WA_CLICKACTIVE. |raise| brings it to
// the top of the z-order once the old window was deactivated.
void ActivateWindow(HWND hwnd, int how, bool raise = false);
// After |hwnd| was hidden, minimised or destroyed while active: activates
// the next visible top-level window (the owner first), or none.
void ActivateNextAfter(HWND hwnd);

// The defaults DefWindowProcW would leave in WM_GETMINMAXINFO for the
// window on its monitor, and the monitor's work area.
MINMAXINFO DefaultMinMaxInfo(const Window& window, RECT* work);

// Tells the backend the window's current state (top-level windows only).
void NotifyBackend(const std::shared_ptr<Window>& window);
void NotifyBackendStack();

// The window's update region and pending paint: invalidates the whole
// client area (erase: an erase is pending too).
void InvalidateAll(const std::shared_ptr<Window>& window, bool erase);

// Puts a top-level window in its z-order place (the top-most band, above
// its owner) after |after| (HWND_TOP, ...); |move_owned| brings its owned
// windows along above it. Under UserLock().
void RestackTopLevel(Window* window, HWND after, bool move_owned);

bool SetWindowPosImpl(HWND hwnd,
                      HWND after,
                      int x,
                      int y,
                      int cx,
                      int cy,
                      UINT flags);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_WINDOW_GEOMETRY_H_
