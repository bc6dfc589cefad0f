// The modal loop DefWindowProcW runs for WM_SYSCOMMAND SC_SIZE and SC_MOVE:
// the window follows the pointer until the left button is released (Escape
// puts it back). Other messages keep being dispatched meanwhile.

#include <algorithm>

#include "platform/input.h"
#include "platform/user/window_geometry.h"

namespace platform {
namespace user {

// Runs a nested message loop that turns pointer movement into window rectangles, moving the window
// when edge is 0 and resizing it by a WMSZ_ edge otherwise. It takes the capture, sends
// WM_ENTERSIZEMOVE and records the starting rectangle and the tracking limits. A mouse move then
// recomputes the rectangle from that start, lets the window adjust it through WM_MOVING or
// WM_SIZING, and applies it. Capture doubles as the loop's lifetime: losing it, or losing the
// window, ends the drag. UserLock() is held for short copies and released before messages are
// sent.
void RunSizeMoveLoop(HWND hwnd, int edge, LPARAM press) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window)
    return;
  // The drag starts where the button went down (or the pointer is now).
  POINT origin;
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    origin = Input().cursor;
  }
  if (press)
    origin = {GET_X_LPARAM(press), GET_Y_LPARAM(press)};
  // The pointer belongs to the loop from the start.
  SetCapture(hwnd);
  SendMessageW(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  MINMAXINFO mmi;
  RECT start;
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    mmi = DefaultMinMaxInfo(*window, nullptr);
    start = {window->x, window->y, window->x + window->cx,
             window->y + window->cy};
  }
  if (edge)
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  MSG msg;
  for (;;) {
    if (!LookupWindow(hwnd) || GetCapture() != hwnd)
      break;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageW has consumed WM_QUIT, so it is posted again with its exit code for the outer
      // message loop to end on.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got < 0)
      break;
    UINT m = msg.message;
    if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) {
      // Offsets are measured from the press point and applied to the starting rectangle, not to
      // the last one, so clamping and the window's own adjustments do not accumulate.
      LONG dx = msg.pt.x - origin.x, dy = msg.pt.y - origin.y;
      RECT rect = start;
      if (!edge) {
        OffsetRect(&rect, dx, dy);
        SendMessageW(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&rect));
      } else {
        bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT ||
                    edge == WMSZ_BOTTOMLEFT;
        bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT ||
                     edge == WMSZ_BOTTOMRIGHT;
        bool top =
            edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
        bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT ||
                      edge == WMSZ_BOTTOMRIGHT;
        if (left)
          rect.left += dx;
        if (right)
          rect.right += dx;
        if (top)
          rect.top += dy;
        if (bottom)
          rect.bottom += dy;
        // The tracking limits hold the moving edge.
        LONG w = std::max<LONG>(
            mmi.ptMinTrackSize.x,
            std::min<LONG>(rect.right - rect.left, mmi.ptMaxTrackSize.x));
        LONG h = std::max<LONG>(
            mmi.ptMinTrackSize.y,
            std::min<LONG>(rect.bottom - rect.top, mmi.ptMaxTrackSize.y));
        // The edge opposite the dragged one stays put: with left 100, right 300, dx 150 and a
        // minimum width of 120, the width of 50 becomes 120 and left ends at 180.
        if (left)
          rect.left = rect.right - w;
        else
          rect.right = rect.left + w;
        if (top)
          rect.top = rect.bottom - h;
        else
          rect.bottom = rect.top + h;
        SendMessageW(hwnd, WM_SIZING, static_cast<WPARAM>(edge),
                     reinterpret_cast<LPARAM>(&rect));
      }
      SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
      continue;
    }
    if (m == WM_LBUTTONUP || m == WM_NCLBUTTONUP)
      break;
    if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
      SetWindowPos(hwnd, nullptr, start.left, start.top,
                   start.right - start.left, start.bottom - start.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    // These are dropped rather than dispatched while the drag lasts.
    if (m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_KEYUP ||
        m == WM_SYSKEYUP)
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (GetCapture() == hwnd)
    ReleaseCapture();
  if (LookupWindow(hwnd))
    SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace user
}  // namespace platform
