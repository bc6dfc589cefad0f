// Activation, focus, capture, enabling and re-parenting.

#include <algorithm>

#include "platform/backend/window_backend.h"
#include "platform/input.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Walks up the parent links from hwnd and counts hwnd itself as part of the tree. A null handle,
// or one that no longer resolves, ends the walk with false.
bool InTreeOf(HWND hwnd, HWND root) {
  for (HWND at = hwnd; at;) {
    if (at == root)
      return true;
    std::shared_ptr<Window> w = LookupWindow(at);
    at = w ? w->parent : nullptr;
  }
  return false;
}

// WM_ACTIVATEAPP to the process's top-level windows.
void SendActivateApp(bool active, DWORD other_tid) {
  std::vector<HWND> tops;
  {
    // The list is copied because the messages below run window procedures, which may create or
    // destroy top-level windows while the loop is going.
    Hold hold(UserLock());
    tops = TopLevelWindows();
  }
  DWORD self = GetCurrentThreadId();
  for (HWND top : tops) {
    // Looked up afresh on each turn, since a procedure called earlier in the loop may have
    // destroyed this window.
    std::shared_ptr<Window> window = LookupWindow(top);
    if (!window)
      continue;
    // Another thread's windows hear of it without holding this one up.
    if (window->tid != self)
      SendNotifyMessageW(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, other_tid);
    else
      SendMessageW(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, other_tid);
  }
}

}  // namespace

// Moves activation to hwnd, or away from every window when hwnd is null. The lock is held only
// around state changes, because each message may re-enter this code and activate, focus or destroy
// something. That is why handles are looked up again between steps.
void ActivateWindow(HWND hwnd, int how, bool raise) {
  HWND old;
  {
    Hold hold(UserLock());
    InputState& input = Input();
    old = input.active;
    if (old == hwnd)
      return;
    if (hwnd) {
      std::shared_ptr<Window> window = LookupWindow(hwnd);
      // Only a top-level window that is not message-only can become active. A refusal leaves the
      // state untouched, so callers that care must read the active window back, as SetFocus does.
      if (!window || window->parent || window->message_only)
        return;
    }
    // Recorded before any message goes out. A handler that calls SetFocus inside hwnd then finds
    // its top-level window already active and does not start a second activation.
    input.active = hwnd;
    input.foreground = hwnd;
  }
  backend::CurrentWindowBackend().WindowActivated(hwnd);
  if (old && LookupWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE,
                 MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  // Activation crosses to or from another application.
  if (!old || !LookupWindow(old))
    SendActivateApp(true, 0);
  else if (!hwnd)
    SendActivateApp(false, 0);
  if (raise && hwnd && LookupWindow(hwnd)) {
    // SWP_NOACTIVATE keeps the raise from asking for activation again.
    SetWindowPosImpl(hwnd, HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Either activation was given up or a handler destroyed hwnd. No window is left to notify, so
  // any remaining focus is dropped.
  if (!hwnd || !LookupWindow(hwnd)) {
    HWND focus;
    {
      Hold hold(UserLock());
      focus = Input().focus;
    }
    if (focus)
      SetFocus(nullptr);
    return;
  }
  SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0),
               reinterpret_cast<LPARAM>(old));
  // A focus left in another window goes (the procedure kept the focus
  // from coming here).
  HWND focus;
  {
    Hold hold(UserLock());
    focus = Input().focus;
    // The focus stays if it lies within hwnd's tree. It also stays if a handler has moved
    // activation elsewhere, since that nested call settled the focus for its own window.
    if (focus && (InTreeOf(focus, hwnd) || Input().active != hwnd))
      focus = nullptr;
  }
  if (focus)
    SetFocus(nullptr);
}

// Picks a successor for hwnd: its owner if usable, otherwise the first usable top-level window in
// list order. With A leaving, a list of A, B, C and B minimized, C is chosen. If none qualifies,
// next stays null and activation is cleared.
void ActivateNextAfter(HWND hwnd) {
  HWND next = nullptr;
  {
    Hold hold(UserLock());
    std::shared_ptr<Window> window = LookupWindow(hwnd);
    auto usable = [](const std::shared_ptr<Window>& w) {
      return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
             !(w->style & WS_MINIMIZE) && !(w->exstyle & WS_EX_NOACTIVATE);
    };
    if (window && window->owner && usable(LookupWindow(window->owner)))
      next = window->owner;
    for (HWND top : TopLevelWindows()) {
      if (next)
        break;
      if (top != hwnd && usable(LookupWindow(top)))
        next = top;
    }
    if (Input().active != hwnd)
      return;  // Activation moved on meanwhile.
  }
  ActivateWindow(next, WA_ACTIVE);
}

// Fills a snapshot under the lock and calls the backend after releasing it, so the backend never
// runs with the lock held here. The window pointer must not be null.
void NotifyBackend(const std::shared_ptr<Window>& window) {
  backend::WindowPresentation shown;
  {
    Hold hold(UserLock());
    if (!IsPresented(*window) || window->removed)
      return;
    shown.hwnd = window->hwnd;
    shown.owner = window->owner;
    shown.class_name = window->cls ? window->cls->name : std::wstring();
    shown.title = window->text;
    shown.rect = ScreenRectOf(*window);
    shown.style = StyleOnScreen(*window);
    shown.exstyle = window->exstyle;
  }
  backend::CurrentWindowBackend().WindowChanged(shown);
}

void NotifyBackendStack() {
  std::vector<HWND> tops;
  {
    Hold hold(UserLock());
    tops = TopLevelWindows();
  }
  backend::CurrentWindowBackend().StackChanged(tops);
}

}  // namespace user
}  // namespace platform

using platform::user::Input;
using platform::user::InputState;
using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowOrError;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

extern "C" {

// A child handle is resolved to its top-level window, and null deactivates. The result is the
// window that was active before the call, or null if the handle is bad or the top-level window is
// disabled.
HWND WINAPI SetActiveWindow(HWND hWnd) {
  HWND old;
  {
    Hold hold(UserLock());
    old = Input().active;
  }
  if (hWnd) {
    std::shared_ptr<Window> window = WindowOrError(hWnd);
    if (!window)
      return nullptr;
    window = platform::user::TopLevelOf(window);
    hWnd = window->hwnd;
    {
      Hold hold(UserLock());
      if (window->style & WS_DISABLED)
        return nullptr;
    }
  }
  platform::user::ActivateWindow(hWnd, WA_ACTIVE, true);
  return old;
}

HWND WINAPI GetActiveWindow(void) {
  Hold hold(UserLock());
  return Input().active;
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  if (!WindowOrError(hWnd))
    return FALSE;
  SetActiveWindow(hWnd);
  return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
  Hold hold(UserLock());
  return Input().foreground;
}

BOOL WINAPI AttachThreadInput(DWORD, DWORD, BOOL) {
  return TRUE;
}

// Activates the window's top-level window first if needed, then moves the focus. WM_KILLFOCUS goes
// out before WM_SETFOCUS, and both are sent without the lock.
HWND WINAPI SetFocus(HWND hWnd) {
  HWND old;
  {
    Hold hold(UserLock());
    old = Input().focus;
  }
  if (!hWnd) {
    {
      Hold hold(UserLock());
      Input().focus = nullptr;
    }
    if (old && LookupWindow(old))
      SendMessageW(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return nullptr;
  std::shared_ptr<Window> top = platform::user::TopLevelOf(window);
  HWND active;
  {
    Hold hold(UserLock());
    active = Input().active;
    if (window->message_only)
      return nullptr;
  }
  if (top && active != top->hwnd) {
    SetActiveWindow(top->hwnd);
    Hold hold(UserLock());
    // Activation can be refused, or redirected by a handler, and then the focus is not moved.
    if (Input().active != top->hwnd)
      return nullptr;
    // Read again because handlers run during activation may have changed the focus, possibly to
    // hWnd itself. In that case the check below returns without repeating the messages.
    old = Input().focus;
  }
  if (old == hWnd)
    return old;
  {
    Hold hold(UserLock());
    Input().focus = hWnd;
  }
  if (old && LookupWindow(old))
    SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  bool still;
  {
    Hold hold(UserLock());
    // The WM_KILLFOCUS handler may have moved the focus on. WM_SETFOCUS is sent only if hWnd still
    // holds it.
    still = Input().focus == hWnd;
  }
  if (still && LookupWindow(hWnd))
    SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus(void) {
  Hold hold(UserLock());
  return Input().focus;
}

HWND WINAPI SetCapture(HWND hWnd) {
  if (hWnd && !WindowOrError(hWnd))
    return nullptr;
  HWND old;
  {
    Hold hold(UserLock());
    old = Input().capture;
    // Swapped under the same lock as the read, before WM_CAPTURECHANGED, so the old holder's
    // handler already sees the new state. Null is accepted and clears the capture.
    Input().capture = hWnd;
  }
  if (old && old != hWnd && LookupWindow(old))
    SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL WINAPI ReleaseCapture(void) {
  HWND old;
  {
    Hold hold(UserLock());
    old = Input().capture;
    Input().capture = nullptr;
  }
  if (old && LookupWindow(old))
    SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture(void) {
  Hold hold(UserLock());
  return Input().capture;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  bool was_disabled;
  {
    Hold hold(UserLock());
    was_disabled = (window->style & WS_DISABLED) != 0;
  }
  // Nothing changes, so no messages are sent. Disabling an already disabled window compares true
  // with true and returns TRUE, the previous disabled state.
  if (was_disabled == !bEnable)
    return was_disabled ? TRUE : FALSE;
  if (!bEnable) {
    // Sent while the window is still enabled, so it can leave its modes first. Focus and capture
    // are read afterwards because the handler may have given them up.
    SendMessageW(hWnd, WM_CANCELMODE, 0, 0);
    HWND focus, capture;
    {
      Hold hold(UserLock());
      window->style |= WS_DISABLED;
      focus = Input().focus;
      capture = Input().capture;
    }
    // These calls send messages, so they work from the copied handles once the lock is released.
    if (focus == hWnd)
      SetFocus(nullptr);
    if (capture == hWnd)
      ReleaseCapture();
  } else {
    Hold hold(UserLock());
    window->style &= ~static_cast<DWORD>(WS_DISABLED);
  }
  platform::user::NotifyBackend(window);
  // Sent after the style bit has changed, so the handler sees the new state.
  SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

// A null or desktop parent makes the window top-level. Null is returned only on failure, as a
// window that had no parent reports the desktop.
HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
  std::shared_ptr<Window> window = WindowOrError(hWndChild);
  if (!window)
    return nullptr;
  std::shared_ptr<Window> parent;
  if (hWndNewParent && hWndNewParent != GetDesktopWindow()) {
    parent = WindowOrError(hWndNewParent);
    if (!parent)
      return nullptr;
    // A window cannot become its own descendant.
    for (std::shared_ptr<Window> at = parent; at;
         at = at->parent ? LookupWindow(at->parent) : nullptr) {
      // The walk starts at the new parent itself, so parenting a window to itself fails too. If B
      // is a child of A, moving A under B goes from B to A and is rejected before anything
      // changes.
      if (at == window) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
    }
  }
  HWND old;
  bool was_presented, now_presented;
  {
    // The parent link and both sibling lists change under one lock, so other lock holders never
    // see them disagree. The old list must be fetched before the parent is overwritten.
    Hold hold(UserLock());
    old = window->parent;
    was_presented = platform::user::IsPresented(*window);
    if (std::vector<HWND>* siblings = platform::user::SiblingsOf(*window))
      siblings->erase(
          std::remove(siblings->begin(), siblings->end(), hWndChild),
          siblings->end());
    window->parent = parent ? parent->hwnd : nullptr;
    if (parent)
      window->owner = nullptr;
    std::vector<HWND>& siblings =
        parent ? parent->children : platform::user::TopLevelWindows();
    // The window goes to the front of its new list.
    siblings.insert(siblings.begin(), hWndChild);
    now_presented = platform::user::IsPresented(*window);
  }
  // The backend hears of creation or destruction only when the move changes whether the window is
  // presented.
  if (was_presented && !now_presented) {
    platform::backend::CurrentWindowBackend().WindowDestroyed(hWndChild);
    Hold hold(UserLock());
    InputState& input = Input();
    // ActivateWindow refuses windows with a parent, so one that has just become a child must not
    // stay recorded as active.
    if (input.active == hWndChild)
      input.active = nullptr;
  } else if (!was_presented && now_presented) {
    platform::backend::WindowPresentation shown;
    {
      Hold hold(UserLock());
      shown.hwnd = hWndChild;
      shown.class_name = window->cls->name;
      shown.title = window->text;
      shown.rect = platform::user::ScreenRectOf(*window);
      shown.style = platform::user::StyleOnScreen(*window);
      shown.exstyle = window->exstyle;
    }
    platform::backend::CurrentWindowBackend().WindowCreated(shown);
    platform::user::NotifyBackendStack();
  }
  platform::user::InvalidateAll(window, true);
  platform::user::TellAncestorWatchers(hWndChild);
  return old ? old : GetDesktopWindow();
}

}  // extern "C"
