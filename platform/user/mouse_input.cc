// Routing a person's mouse to windows: hit testing, activation by click,
// cursors, client and non-client messages, double clicks, capture, leave
// tracking and the wheel. Backends call the Route* functions.

#include <cstdlib>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

int ButtonIndex(int vk) {
  switch (vk) {
    case VK_LBUTTON:
      return 0;
    case VK_RBUTTON:
      return 1;
    case VK_MBUTTON:
      return 2;
    case VK_XBUTTON1:
      return 3;
    case VK_XBUTTON2:
      return 4;
  }
  return -1;
}

// WM_*BUTTONDOWN of each button; up is +1, double click +2.
const UINT kDownMessage[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN,
                             WM_XBUTTONDOWN, WM_XBUTTONDOWN};

bool IsClientHit(int hit) {
  return hit == HTCLIENT;
}

// Posts the leave message a tracked window is owed when the pointer moved
// to |target| / |hit|. Under no lock.
void SettleLeave(HWND target, int hit) {
  HWND old;
  int old_hit;
  DWORD flags = 0;
  {
    // The new hover is stored even when no message is owed, so the next move compares against the
    // right place. Moving within one window still counts as leaving when it crosses between the
    // client area and the rest.
    Hold hold(UserLock());
    InputState& input = Input();
    old = input.hover;
    old_hit = input.hover_hit;
    input.hover = target;
    input.hover_hit = hit;
    if (!old || (old == target && IsClientHit(old_hit) == IsClientHit(hit)))
      return;
    std::shared_ptr<Window> w = LookupWindow(old);
    if (!w)
      return;
    flags = w->track_flags;
    // A window armed with TME_LEAVE alone gets nothing when the pointer goes from its caption to
    // another window: nonclient is false and so is IsClientHit(HTCAPTION).
    bool nonclient = (flags & TME_NONCLIENT) != 0;
    // The armed kind must match the part the pointer left.
    if (!(flags & TME_LEAVE) || nonclient == IsClientHit(old_hit))
      return;
    // Tracking is one-shot: it is cleared before posting, so the window must call TrackMouseEvent
    // again for another leave message.
    w->track_flags = 0;
  }
  PostInputAt(old, (flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0,
              0, Input().cursor);
}

}  // namespace

WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (AsyncKeyDown(VK_LBUTTON))
    flags |= MK_LBUTTON;
  if (AsyncKeyDown(VK_RBUTTON))
    flags |= MK_RBUTTON;
  if (AsyncKeyDown(VK_MBUTTON))
    flags |= MK_MBUTTON;
  if (AsyncKeyDown(VK_XBUTTON1))
    flags |= MK_XBUTTON1;
  if (AsyncKeyDown(VK_XBUTTON2))
    flags |= MK_XBUTTON2;
  if (AsyncKeyDown(VK_SHIFT))
    flags |= MK_SHIFT;
  if (AsyncKeyDown(VK_CONTROL))
    flags |= MK_CONTROL;
  return flags;
}

// One mouse event at the cursor: |button| -1 for a move.
static bool RouteMouse(int button, bool down) {
  // The lock is held only for short stretches. SendMessageW below runs window procedures, which
  // may destroy windows, so target is looked up again after each send.
  POINT pt;
  HWND capture;
  {
    Hold hold(UserLock());
    pt = Input().cursor;
    capture = Input().capture;
  }
  UINT base = WM_MOUSEMOVE;
  if (button >= 0)
    base = kDownMessage[button] + (down ? 0 : 1);
  // With a capture there is no hit test: hit stays HTCLIENT, so the capturing window gets client
  // messages wherever the pointer is.
  int hit = HTCLIENT;
  HWND target = capture;
  if (!target)
    target = HitTestPoint(pt, &hit);
  SettleLeave(target, hit);
  if (!target)
    return true;
  std::shared_ptr<Window> window = LookupWindow(target);
  if (!window)
    return true;
  bool eat = false;
  // Only a press without capture can activate, and only when its top-level window is not already
  // active, disabled or marked WS_EX_NOACTIVATE.
  if (!capture && button >= 0 && down) {
    std::shared_ptr<Window> top = TopLevelOf(window);
    bool inactive;
    {
      Hold hold(UserLock());
      inactive = top && Input().active != top->hwnd &&
                 !(top->exstyle & WS_EX_NOACTIVATE) &&
                 !(top->style & WS_DISABLED);
    }
    if (inactive && hit != HTERROR) {
      LRESULT answer = SendMessageW(target, WM_MOUSEACTIVATE,
                                    reinterpret_cast<WPARAM>(top->hwnd),
                                    MAKELPARAM(static_cast<WORD>(hit), base));
      // An answer of 0 counts as MA_ACTIVATE. The two EAT answers stop the press message further
      // down, though WM_SETCURSOR is still sent.
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT || answer == 0) {
        ActivateWindow(top->hwnd, WA_CLICKACTIVE, true);
      }
      eat = answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT;
    }
  }
  if (!capture && LookupWindow(target)) {
    SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                 MAKELPARAM(static_cast<WORD>(hit),
                            hit == HTERROR && down ? base : base));
  }
  if (eat || hit == HTERROR || hit == HTNOWHERE || !LookupWindow(target))
    return true;
  bool client = IsClientHit(hit);
  UINT message = base;
  if (button >= 0 && down) {
    // A second press of the same button on the same window, soon and
    // near enough, is a double click.
    bool dbl_class;
    {
      Hold hold(UserLock());
      dbl_class = !client || (window->cls && (window->cls->style & CS_DBLCLKS));
    }
    DWORD now = InputEventTime();
    Hold hold(UserLock());
    InputState& input = Input();
    // The unsigned subtraction stays right when the tick count wraps: presses at 0xFFFFFF00 and
    // 0x00000010 are 0x110, or 272 ms, apart. last_was_double makes a third quick press a single
    // one again.
    bool is_double = dbl_class && !input.last_was_double &&
                     input.last_press_window == target &&
                     input.last_press_message == base &&
                     now - input.last_press_time <= GetDoubleClickTime() &&
                     std::abs(pt.x - input.last_press_point.x) <=
                         GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(pt.y - input.last_press_point.y) <=
                         GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (is_double)
      message = base + 2;
    input.last_was_double = is_double;
    input.last_press_window = target;
    input.last_press_message = base;
    input.last_press_time = now;
    input.last_press_point = pt;
  }
  WPARAM xbutton = button == 3 ? XBUTTON1 : button == 4 ? XBUTTON2 : 0;
  if (client) {
    // Client messages carry client coordinates cut to 16 bits: a captured pointer 5 pixels left of
    // the client area gives x = -5, stored as 0xFFFB, which the receiver must sign-extend.
    POINT local = pt;
    ScreenToClient(target, &local);
    WPARAM wparam = MouseKeyFlags();
    if (xbutton)
      wparam = MAKEWPARAM(static_cast<WORD>(wparam), xbutton);
    PostInputAt(
        target, message, wparam,
        MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)), pt);
  } else {
    // The non-client messages follow WM_NCMOUSEMOVE in the same order: WM_LBUTTONDOWN becomes
    // 0x0201 - 0x0200 + 0x00A0 = 0x00A1, WM_NCLBUTTONDOWN. They carry the hit code and screen
    // coordinates instead of key flags and client coordinates.
    UINT nc = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    if (button >= 3)
      nc = message - WM_XBUTTONDOWN + WM_NCXBUTTONDOWN;
    WPARAM wparam = static_cast<WPARAM>(hit);
    if (xbutton)
      wparam = MAKEWPARAM(static_cast<WORD>(hit), xbutton);
    PostInputAt(target, nc, wparam,
                MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)),
                pt);
  }
  return true;
}

bool RouteMouseMove(int x, int y) {
  {
    Hold hold(UserLock());
    InputState& input = Input();
    // The clip's right and bottom are exclusive: with left 0 and right 100, x = 150 becomes 99.
    // Clamping comes before the store, so hit testing and later messages use the clipped point.
    if (input.clipped) {
      x = std::max<int>(input.clip.left,
                        std::min<int>(x, input.clip.right - 1));
      y = std::max<int>(input.clip.top,
                        std::min<int>(y, input.clip.bottom - 1));
    }
    input.cursor = {x, y};
  }
  return RouteMouse(-1, false);
}

// Only records the position; unlike RouteMouseMove it routes no message, settles no leave and
// applies no clip.
void NoteCursorAt(int x, int y) {
  Hold hold(UserLock());
  Input().cursor = {x, y};
}

// Returns the first match, so the order of TopLevelWindows decides between overlapping windows;
// null when no shown window takes the point.
HWND TopLevelAt(int x, int y) {
  const POINT pt = {x, y};
  Hold hold(UserLock());
  for (HWND top_hwnd : TopLevelWindows()) {
    std::shared_ptr<Window> top = LookupWindow(top_hwnd);
    if (top && IsShown(*top) && TakesPointer(*top, pt))
      return top_hwnd;
  }
  return nullptr;
}

// Settles the leave when the pointer has gone out of top. Nothing is done during a capture, when
// the capturing window keeps getting the mouse, or when no window is hovered.
bool RoutePointerLeft(HWND top, int x, int y) {
  {
    Hold hold(UserLock());
    InputState& input = Input();
    if (input.capture || !input.hover)
      return true;
    std::shared_ptr<Window> hovered = LookupWindow(input.hover);
    std::shared_ptr<Window> hovered_top =
        hovered ? TopLevelOf(hovered) : nullptr;
    // A move routed since then put the pointer over another window: that
    // move settled the leave already.
    if (!hovered_top || hovered_top->hwnd != top)
      return true;
    input.cursor = {x, y};
  }
  SettleLeave(nullptr, HTNOWHERE);
  return true;
}

bool RouteMouseButton(int vk, bool down) {
  int button = ButtonIndex(vk);
  if (button < 0)
    return false;
  // Recorded before routing because RouteMouse builds the MK_* flags from the key state: a press
  // then carries its own flag and a release no longer does.
  SetAsyncKey(vk, down);
  return RouteMouse(button, down);
}

bool RouteMouseWheel(int delta, bool horizontal) {
  HWND target;
  POINT pt;
  {
    Hold hold(UserLock());
    InputState& input = Input();
    // The wheel goes to the window with the focus, or else the active one, not to the window under
    // the pointer; lParam is in screen coordinates.
    target = input.focus ? input.focus : input.active;
    pt = input.cursor;
  }
  if (!target)
    return true;
  PostInputAt(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
              MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()),
                         static_cast<WORD>(static_cast<short>(delta))),
              MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)), pt);
  return true;
}

}  // namespace user
}  // namespace platform

using platform::user::Input;
using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowOrError;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

extern "C" {

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpEventTrack->dwFlags & TME_QUERY) {
    Hold hold(UserLock());
    platform::user::InputState& input = Input();
    std::shared_ptr<Window> w = LookupWindow(input.hover);
    *lpEventTrack = {sizeof(TRACKMOUSEEVENT), w ? w->track_flags : 0,
                     w && w->track_flags ? input.hover : nullptr, 0};
    return TRUE;
  }
  // Hover notices are not provided; leave tracking is.
  if ((lpEventTrack->dwFlags & TME_HOVER) &&
      !(lpEventTrack->dwFlags & TME_CANCEL)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  std::shared_ptr<Window> window = WindowOrError(lpEventTrack->hwndTrack);
  if (!window)
    return FALSE;
  DWORD wanted = lpEventTrack->dwFlags & (TME_LEAVE | TME_NONCLIENT);
  bool post_now = false;
  POINT pt;
  {
    Hold hold(UserLock());
    platform::user::InputState& input = Input();
    pt = input.cursor;
    if (lpEventTrack->dwFlags & TME_CANCEL) {
      window->track_flags &= ~wanted;
      // Clearing TME_LEAVE drops TME_NONCLIENT too, since that bit only says which part a leave is
      // for.
      if (!(window->track_flags & TME_LEAVE))
        window->track_flags = 0;
      return TRUE;
    }
    if (!(wanted & TME_LEAVE))
      return TRUE;
    bool nonclient = (wanted & TME_NONCLIENT) != 0;
    // The pointer is not where the leave is asked for: it left already.
    post_now = input.hover != lpEventTrack->hwndTrack ||
               (input.hover_hit == HTCLIENT) == nonclient;
    // Either armed or posted now, not both. Asking for TME_LEAVE | TME_NONCLIENT while hover_hit
    // is HTCLIENT makes both sides of the second test true, so nothing stays armed.
    window->track_flags = post_now ? 0 : wanted;
  }
  if (post_now) {
    platform::user::PostInputAt(
        lpEventTrack->hwndTrack,
        (wanted & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0, pt);
  }
  return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) {
  return 500;
}

BOOL WINAPI DragDetect(HWND hwnd, POINT pt) {
  if (!WindowOrError(hwnd))
    return FALSE;
  // The right and bottom edges get + 1 because PtInRect excludes them: with a distance of 4 and
  // pt.x = 100, x from 96 to 104 is inside.
  RECT drag = {pt.x - GetSystemMetrics(SM_CXDRAG),
               pt.y - GetSystemMetrics(SM_CYDRAG),
               pt.x + GetSystemMetrics(SM_CXDRAG) + 1,
               pt.y + GetSystemMetrics(SM_CYDRAG) + 1};
  // A pointer already past the distance (its moves taken before this call)
  // is a drag: no further move may come to say so.
  POINT now;
  if (GetCursorPos(&now) && !PtInRect(&drag, now) &&
      (GetKeyState(VK_LBUTTON) & 0x8000)) {
    return TRUE;
  }
  // Capture keeps the moves coming here when the pointer leaves hwnd; losing it during the loop
  // ends the detection with FALSE.
  SetCapture(hwnd);
  BOOL result = FALSE;
  MSG msg;
  for (;;) {
    if (GetCapture() != hwnd)
      break;
    // Only the mouse and keys: the rest waits for the caller's loop.
    if (!PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) &&
        !PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) &&
        !PeekMessageW(&msg, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK,
                      PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    // Releasing the left button or pressing Escape inside the rectangle ends the loop with result
    // still FALSE. Messages taken in this loop are removed and not dispatched.
    if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP)
      break;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
      break;
    if ((msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) &&
        !PtInRect(&drag, msg.pt)) {
      result = TRUE;
      break;
    }
  }
  // Another window may have taken the capture meanwhile; only the one set here is released.
  if (GetCapture() == hwnd)
    ReleaseCapture();
  return result;
}

}  // extern "C"
