// Showing, moving, sizing and stacking windows; minimising, maximising and
// restoring; placements.

#include <algorithm>

#include "platform/backend/window_backend.h"
#include "platform/input.h"
#include "platform/user/monitors.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

namespace {

using WindowsHold = std::lock_guard<std::recursive_mutex>;

// A handle whose window has gone counts as not top-most.
bool IsTopMost(HWND hwnd) {
  std::shared_ptr<Window> w = LookupWindow(hwnd);
  return w && (w->exstyle & WS_EX_TOPMOST);
}

// Windows owned by |owner| (directly or through other owned windows), in
// their z-order. Under UserLock().
std::vector<HWND> OwnedChain(HWND owner) {
  std::vector<HWND> owned;
  for (HWND top : TopLevelWindows()) {
    std::shared_ptr<Window> w = LookupWindow(top);
    // Climbs from each top-level window through its owners. If A owns B and B owns C, the walk
    // from C passes B and reaches A, so C is listed for A. Stopping at the match lists each window
    // once, and an owner that no longer exists ends the climb.
    for (HWND at = w ? w->owner : nullptr; at;) {
      if (at == owner) {
        owned.push_back(top);
        break;
      }
      std::shared_ptr<Window> up = LookupWindow(at);
      at = up ? up->owner : nullptr;
    }
  }
  return owned;
}

}  // namespace

// Puts a top-level window in its place: the band of top-most windows
// first, an owned window above its owner, and (unless |keep_owned|) the
// window's owned windows right above it. Under UserLock().
void RestackTopLevel(Window* window, HWND after, bool move_owned) {
  // This is the live z-order, front to back: a lower index stands higher on the screen.
  std::vector<HWND>& list = TopLevelWindows();
  HWND hwnd = window->hwnd;
  // HWND_TOPMOST and HWND_NOTOPMOST change the band as well as the place, and HWND_BOTTOM also
  // takes the window out of the top-most band. HWND_TOP or a window handle leaves the style as it
  // was.
  if (after == HWND_TOPMOST)
    window->exstyle |= WS_EX_TOPMOST;
  else if (after == HWND_NOTOPMOST || after == HWND_BOTTOM)
    window->exstyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
  bool topmost = (window->exstyle & WS_EX_TOPMOST) != 0;
  // Taken out first, so the indexes below count only the other windows.
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  // The band of windows the window may stand among.
  size_t band_begin = 0, band_end = list.size();
  // The first window that is not top-most marks the border. With two top-most windows ahead of
  // three normal ones, a top-most window may go to indexes 0 to 2 and a normal one to 2 to 5.
  for (size_t i = 0; i < list.size(); ++i) {
    if (!IsTopMost(list[i])) {
      if (topmost)
        band_end = i;
      else
        band_begin = i;
      break;
    }
    if (!topmost)
      band_begin = i + 1;
  }
  size_t index = band_begin;
  if (after == HWND_BOTTOM) {
    index = band_end;
  } else if (after != HWND_TOP && after != HWND_TOPMOST &&
             after != HWND_NOTOPMOST) {
    // Directly behind the given window. If that window is not in the list, the index stays at the
    // front of the band.
    auto it = std::find(list.begin(), list.end(), after);
    if (it != list.end())
      index = static_cast<size_t>(it - list.begin()) + 1;
  }
  // Keeps the window in its band: a normal window asked to go behind the first of two top-most
  // windows gets index 1, which is raised to 2.
  index = std::min(std::max(index, band_begin), band_end);
  // Never below its owner.
  if (window->owner) {
    auto owner_at = std::find(list.begin(), list.end(), window->owner);
    if (owner_at != list.end())
      index = std::min(index, static_cast<size_t>(owner_at - list.begin()));
  }
  list.insert(list.begin() + static_cast<long>(index), hwnd);
  if (!move_owned)
    return;
  // Collected from the list before the erasing below, so the owned windows are known in their
  // present z-order.
  std::vector<HWND> owned = OwnedChain(hwnd);
  for (HWND o : owned)
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
  // Erasing shifts the elements and invalidates iterators, so the window has to be looked up
  // again.
  auto at = std::find(list.begin(), list.end(), hwnd);
  for (HWND o : owned) {
    // A top-most owned window keeps its band: it is already above.
    if (IsTopMost(o) && !topmost) {
      list.insert(list.begin(), o);
      // The insertion at the front invalidated the iterator and moved the window back by one.
      at = std::find(list.begin(), list.end(), hwnd);
      continue;
    }
    // Insert returns the place of the new entry, and one further is the window again. Each next
    // owned window therefore goes between the previous one and the window, so o1 and o2 end up as
    // o1, o2, window.
    at = list.insert(at, o) + 1;
  }
}

namespace {

// Children have no top-most band: HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST all mean the front of
// the sibling list, and so does a sibling that is not found. Called under UserLock().
void RestackChild(Window* window, HWND after) {
  std::vector<HWND>* siblings = SiblingsOf(*window);
  if (!siblings)
    return;
  siblings->erase(std::remove(siblings->begin(), siblings->end(), window->hwnd),
                  siblings->end());
  size_t index = 0;
  if (after == HWND_BOTTOM) {
    index = siblings->size();
  } else if (after != HWND_TOP && after != HWND_TOPMOST &&
             after != HWND_NOTOPMOST) {
    auto it = std::find(siblings->begin(), siblings->end(), after);
    if (it != siblings->end())
      index = static_cast<size_t>(it - siblings->begin()) + 1;
  }
  siblings->insert(siblings->begin() + static_cast<long>(index), window->hwnd);
}

}  // namespace

// The values WM_GETMINMAXINFO starts from, based on the monitor nearest to the window. The
// maximised size is the work area plus the frame, placed so that the frame falls outside it: a
// 1920x1040 work area with 8 pixels of frame on each side gives 1936x1056 at (-8,-8). The position
// is relative to the work area, which is why |work| is handed out too.
MINMAXINFO DefaultMinMaxInfo(const Window& window, RECT* work) {
  std::vector<MonitorRecord> monitors = CurrentMonitors();
  RECT rect = ScreenRectOf(window);
  const MonitorRecord& monitor = monitors[NearestMonitor(monitors, rect)];
  RECT frame = FrameOf(window.style, window.exstyle);
  MINMAXINFO mmi = {};
  LONG work_w = monitor.work.right - monitor.work.left;
  LONG work_h = monitor.work.bottom - monitor.work.top;
  mmi.ptMaxSize = {work_w + frame.left + frame.right,
                   work_h + frame.top + frame.bottom};
  mmi.ptMaxPosition = {-frame.left, -frame.top};
  mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK),
                        GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK),
                        GetSystemMetrics(SM_CYMAXTRACK)};
  if (work)
    *work = monitor.work;
  return mmi;
}

namespace {

// WM_NCCALCSIZE for a window taking the place |wp| gives: its new client
// rectangle, relative to the window. False when the window went meanwhile.
bool AskClientRect(WINDOWPOS* wp,
                   const RECT& old_rect,
                   const RECT& old_client,
                   RECT* new_client) {
  // The first rectangle goes in as the proposed window and comes back as the client area, both in
  // the coordinates of |wp|. The other two carry the old window and the old client rectangle in
  // the same coordinates, for the procedure to compare with.
  NCCALCSIZE_PARAMS params = {};
  params.rgrc[0] = {wp->x, wp->y, wp->x + wp->cx, wp->y + wp->cy};
  params.rgrc[1] = old_rect;
  params.rgrc[2] = {
      old_rect.left + old_client.left, old_rect.top + old_client.top,
      old_rect.left + old_client.right, old_rect.top + old_client.bottom};
  params.lppos = wp;
  SendMessageW(wp->hwnd, WM_NCCALCSIZE, TRUE,
               reinterpret_cast<LPARAM>(&params));
  // The procedure may have destroyed the window. Otherwise the answer is made relative to it: a
  // window at (100,50) whose client comes back starting at (108,80) gets a client origin of
  // (8,30).
  if (!LookupWindow(wp->hwnd))
    return false;
  *new_client = {params.rgrc[0].left - wp->x, params.rgrc[0].top - wp->y,
                 params.rgrc[0].right - wp->x, params.rgrc[0].bottom - wp->y};
  // An inverted answer, as when the frame is larger than the window, becomes an empty client area.
  if (new_client->right < new_client->left)
    new_client->right = new_client->left;
  if (new_client->bottom < new_client->top)
    new_client->bottom = new_client->top;
  return true;
}

// Owned windows brought along hear of their new place.
void TellOwnedWindowsMoved(HWND owner, const std::vector<HWND>& owned) {
  // The restacking is already done, so these messages only report it: what a procedure writes into
  // the structure is not applied. An earlier handler may have destroyed a later window in the
  // list, hence the lookup on each turn.
  for (HWND owned_hwnd : owned) {
    WINDOWPOS owned_wp = {owned_hwnd,
                          owner,
                          0,
                          0,
                          0,
                          0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE |
                              SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE};
    if (!LookupWindow(owned_hwnd))
      continue;
    SendMessageW(owned_hwnd, WM_WINDOWPOSCHANGING, 0,
                 reinterpret_cast<LPARAM>(&owned_wp));
    SendMessageW(owned_hwnd, WM_WINDOWPOSCHANGED, 0,
                 reinterpret_cast<LPARAM>(&owned_wp));
  }
}

// A window just hidden gives up the capture, the activation and a focus
// still inside it.
void LeaveHiddenWindow(HWND hwnd) {
  // The input state is read under the lock, but the calls that change it run outside, since they
  // can send messages.
  bool lost_active, capture;
  {
    WindowsHold hold(UserLock());
    lost_active = Input().active == hwnd;
    capture = Input().capture == hwnd;
  }
  if (capture)
    ReleaseCapture();
  if (lost_active)
    ActivateNextAfter(hwnd);
  // Read only now, because activating another window may already have moved the focus elsewhere.
  HWND focus;
  {
    WindowsHold hold(UserLock());
    focus = Input().focus;
    bool inside = false;
    // Climbs from the focus window through its parents. The focus is inside when the climb meets
    // the hidden window, which includes that window having the focus itself.
    for (HWND at = focus; at && !inside;) {
      inside = at == hwnd;
      std::shared_ptr<Window> up = LookupWindow(at);
      at = up ? up->parent : nullptr;
    }
    if (!inside)
      focus = nullptr;
  }
  if (focus)
    SetFocus(nullptr);
}

// A child that was on the screen and went, moved or changed size leaves its
// old place to its top-level window's picture, shown there again. A normal
// window is shown whole after every paint anyway; a layered one only where
// its next frame's pixels differ, which a child's going does not change.
void ShowWhereChildWas(const std::shared_ptr<Window>& window,
                       const RECT& old_screen,
                       bool still_shown) {
  RECT damage;
  HWND top_hwnd;
  {
    WindowsHold hold(UserLock());
    std::shared_ptr<Window> top = TopLevelOf(window);
    // A top-level window is its own top and has no parent picture to repair.
    if (!top || top == window)
      return;
    damage = old_screen;
    // The window already has its new place here, so the union covers both. A child moved from
    // {110,210,160,260} to {130,210,180,260} damages {110,210,180,260}, which in a top-level
    // window at (100,200) becomes {10,10,80,60}. A hidden child leaves only its old place.
    if (still_shown) {
      RECT now = ScreenRectOf(*window);
      UnionRect(&damage, &old_screen, &now);
    }
    const RECT top_rect = ScreenRectOf(*top);
    OffsetRect(&damage, -top_rect.left, -top_rect.top);
    top_hwnd = top->hwnd;
  }
  backend::CurrentWindowBackend().ContentChanged(top_hwnd, &damage);
}

}  // namespace

// The common path for moving, sizing, stacking, showing and hiding. It works out the request, lets
// the procedure adjust it, stores the result under the lock, and then tells the backend,
// activation, painting and the procedure in that order. Messages are sent with the lock released,
// so the window may be destroyed at any of them; the shared pointer keeps the object alive
// meanwhile.
bool SetWindowPosImpl(HWND hwnd,
                      HWND after,
                      int x,
                      int y,
                      int cx,
                      int cy,
                      UINT flags) {
  std::shared_ptr<Window> window = WindowOrError(hwnd);
  if (!window)
    return false;
  RECT old_rect, old_client, old_screen;
  bool was_visible, top_level, child_on_screen;
  {
    WindowsHold hold(UserLock());
    was_visible = (window->style & WS_VISIBLE) != 0;
    top_level = !window->parent && !window->message_only;
    // Has to be read before the change: after hiding, it could no longer be told whether the child
    // had been on the screen.
    child_on_screen = window->parent && IsShown(*window);
    old_screen = ScreenRectOf(*window);
    // The caller's coordinates are ignored under these flags. Filling in the current ones shows
    // the procedure real values in WM_WINDOWPOSCHANGING.
    if (flags & SWP_NOMOVE) {
      x = window->x;
      y = window->y;
    }
    if (flags & SWP_NOSIZE) {
      cx = window->cx;
      cy = window->cy;
    }
    // Showing a visible window or hiding a hidden one is dropped here, so that it does not repeat
    // the show or hide steps below.
    if (was_visible)
      flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    else
      flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
    // A window cannot be placed behind itself, so its z-order is left alone.
    if (after == hwnd)
      flags |= SWP_NOZORDER;
    old_rect = {window->x, window->y, window->x + window->cx,
                window->y + window->cy};
    old_client = window->client;
  }
  WINDOWPOS wp = {hwnd, after, x, y, std::max(0, cx), std::max(0, cy), flags};
  if (!(flags & SWP_NOSENDCHANGING)) {
    SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!LookupWindow(hwnd))
      return false;
    // The procedure can write any size, so negative ones are clamped a second time.
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
    // The procedure may have added flags (SWP_NOMOVE, ...), not the window.
    wp.hwnd = hwnd;
  }
  flags = wp.flags;
  // A flag the procedure added wins over the coordinates left in the structure, so the old
  // position and size are put back.
  if (flags & SWP_NOMOVE) {
    wp.x = old_rect.left;
    wp.y = old_rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = old_rect.right - old_rect.left;
    wp.cy = old_rect.bottom - old_rect.top;
  }
  bool sized = wp.cx != old_rect.right - old_rect.left ||
               wp.cy != old_rect.bottom - old_rect.top;
  bool moved = wp.x != old_rect.left || wp.y != old_rect.top;
  RECT new_client;
  // The client rectangle is kept relative to the window, so a plain move leaves it valid and the
  // procedure is asked only for a new size or a changed frame.
  if (sized || (flags & SWP_FRAMECHANGED)) {
    if (!AskClientRect(&wp, old_rect, old_client, &new_client))
      return false;
  } else {
    WindowsHold hold(UserLock());
    new_client = window->client;
  }
  bool showing = (flags & SWP_SHOWWINDOW) != 0;
  bool hiding = (flags & SWP_HIDEWINDOW) != 0;
  bool client_sized, client_moved;
  std::vector<HWND> owned_moved;
  {
    // Place, client, visibility and z-order change under one hold, so other threads taking the
    // lock do not see a half-moved window.
    WindowsHold hold(UserLock());
    client_sized = new_client.right - new_client.left !=
                       old_client.right - old_client.left ||
                   new_client.bottom - new_client.top !=
                       old_client.bottom - old_client.top;
    // The client origin is relative to the window, so moving the window moves the client even when
    // that origin stays the same.
    client_moved = moved || new_client.left != old_client.left ||
                   new_client.top != old_client.top;
    window->x = wp.x;
    window->y = wp.y;
    window->cx = wp.cx;
    window->cy = wp.cy;
    window->client = new_client;
    if (showing)
      window->style |= WS_VISIBLE;
    if (hiding)
      window->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (!(flags & SWP_NOZORDER)) {
      if (top_level) {
        RestackTopLevel(window.get(), wp.hwndInsertAfter,
                        !(flags & SWP_NOOWNERZORDER));
        // Read after the restacking, and left empty when the z-order or the owned windows were not
        // to change; TellOwnedWindowsMoved then has nothing to send.
        if (!(flags & SWP_NOOWNERZORDER))
          owned_moved = OwnedChain(hwnd);
      } else if (window->parent)
        RestackChild(window.get(), wp.hwndInsertAfter);
    }
  }
  // Set only in the structure that WM_WINDOWPOSCHANGED carries. The local flags, which steer the
  // steps below, stay as they are.
  if (!client_sized)
    wp.flags |= SWP_NOCLIENTSIZE;
  if (!client_moved)
    wp.flags |= SWP_NOCLIENTMOVE;
  NotifyBackend(window);
  if (child_on_screen && (hiding || moved || sized))
    ShowWhereChildWas(window, old_screen, !hiding);
  if (!(flags & SWP_NOZORDER) && top_level)
    NotifyBackendStack();
  // Shown (or brought forward) and not told otherwise: activated.
  if (top_level && !(flags & SWP_NOACTIVATE) && !hiding) {
    // Checked against the state just stored, so a window that stays hidden, is disabled or refuses
    // activation is passed over, as is one that is already active.
    bool can_activate;
    {
      WindowsHold hold(UserLock());
      can_activate = (window->style & WS_VISIBLE) &&
                     !(window->exstyle & WS_EX_NOACTIVATE) &&
                     !(window->style & WS_DISABLED) && Input().active != hwnd;
    }
    if (can_activate)
      ActivateWindow(hwnd, WA_ACTIVE);
  }
  bool frame_shown;
  {
    WindowsHold hold(UserLock());
    frame_shown = (flags & SWP_FRAMECHANGED) && IsShown(*window);
  }
  if ((showing || frame_shown) && !(flags & SWP_NOREDRAW))
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  // A window that has just appeared is repainted whole, background included. One already shown is
  // invalidated only when its window or client size changed, so a plain move causes no repaint
  // here.
  if (showing && !(flags & SWP_NOREDRAW)) {
    InvalidateAll(window, true);
  } else if ((sized || client_sized) && !hiding) {
    bool shown;
    {
      WindowsHold hold(UserLock());
      shown = IsShown(*window);
    }
    if (shown && !(flags & SWP_NOREDRAW))
      InvalidateAll(window, true);
  }
  // Activation or frame painting may have destroyed the window. The new position had already been
  // applied, so this still counts as success, but there is no one left to notify.
  if (!LookupWindow(hwnd))
    return true;
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  TellAncestorWatchers(hwnd);
  TellOwnedWindowsMoved(hwnd, owned_moved);
  if (hiding)
    LeaveHiddenWindow(hwnd);
  return true;
}

namespace {

// Hides the visible windows owned directly by |owner| and marks them, or shows again just the
// marked ones. A popup the program had hidden itself is not marked on minimising, so it stays
// hidden when the owner returns.
void ShowOwnedPopups(HWND owner, bool show) {
  std::vector<HWND> owned;
  {
    WindowsHold hold(UserLock());
    for (HWND top : TopLevelWindows()) {
      std::shared_ptr<Window> w = LookupWindow(top);
      if (!w || w->owner != owner)
        continue;
      if (show ? w->hidden_by_owner : (w->style & WS_VISIBLE) != 0)
        owned.push_back(top);
    }
  }
  // Works from the collected handles because each message can change the z-order or destroy
  // windows.
  for (HWND hwnd : owned) {
    std::shared_ptr<Window> w = LookupWindow(hwnd);
    if (!w)
      continue;
    {
      WindowsHold hold(UserLock());
      w->hidden_by_owner = !show;
    }
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE,
                 show ? SW_PARENTOPENING : SW_PARENTCLOSING);
    SetWindowPosImpl(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

// Must run before the minimised or maximised style is set. Once either is present the call does
// nothing, which keeps a maximised or off-screen rectangle from replacing the normal one. Called
// under UserLock().
void RememberNormal(Window* window) {
  if (!(window->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    window->normal = {window->x, window->y, window->x + window->cx,
                      window->y + window->cy};
    window->has_normal = true;
  }
}

bool Maximize(const std::shared_ptr<Window>& window, bool activate) {
  HWND hwnd = window->hwnd;
  MINMAXINFO mmi;
  RECT work;
  bool was_visible, was_minimized;
  {
    WindowsHold hold(UserLock());
    mmi = DefaultMinMaxInfo(*window, &work);
    was_visible = (window->style & WS_VISIBLE) != 0;
    was_minimized = (window->style & WS_MINIMIZE) != 0;
  }
  // The defaults go out in the structure and the procedure may change them; the size and position
  // used below are the ones it leaves there.
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (!LookupWindow(hwnd))
    return false;
  {
    WindowsHold hold(UserLock());
    RememberNormal(window.get());
    window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    window->restore_maximized = false;
    window->max_position = mmi.ptMaxPosition;
  }
  if (!was_visible)
    SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // SWP_FRAMECHANGED has the client area calculated anew even if the size happens to stay the
  // same. Without activation the z-order is left alone too.
  UINT flags = SWP_FRAMECHANGED | (was_visible ? 0 : SWP_SHOWWINDOW) |
               (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER);
  // The position is relative to the work area: with -8 on a monitor whose work area starts at
  // 1920, the window goes to 1912.
  bool ok = SetWindowPosImpl(hwnd, HWND_TOP, work.left + mmi.ptMaxPosition.x,
                             work.top + mmi.ptMaxPosition.y, mmi.ptMaxSize.x,
                             mmi.ptMaxSize.y, flags);
  // Minimising had hidden the owned windows. When Restore calls in, the minimised style is already
  // cleared, so this is skipped and Restore shows them itself.
  if (was_minimized)
    ShowOwnedPopups(hwnd, true);
  return ok;
}

bool Minimize(const std::shared_ptr<Window>& window, bool activate_self) {
  HWND hwnd = window->hwnd;
  bool was_visible, was_active;
  {
    WindowsHold hold(UserLock());
    if (window->style & WS_MINIMIZE)
      return true;
    was_visible = (window->style & WS_VISIBLE) != 0;
    was_active = Input().active == hwnd;
    // Comes before the style change, as RememberNormal ignores a window already minimised. The
    // maximised style is likewise noted in restore_maximized before it is cleared.
    RememberNormal(window.get());
    window->restore_maximized = (window->style & WS_MAXIMIZE) != 0;
    window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
  }
  ShowOwnedPopups(hwnd, false);
  if (!was_visible)
    SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
  bool ok = SetWindowPosImpl(hwnd, nullptr, -32000, -32000,
                             GetSystemMetrics(SM_CXMINIMIZED),
                             GetSystemMetrics(SM_CYMINIMIZED),
                             SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE |
                                 (was_visible ? 0 : SWP_SHOWWINDOW));
  // The move above never activates, so activation is settled here: the window itself when asked
  // for, otherwise the next one, but only if this window was active before.
  if (activate_self)
    ActivateWindow(hwnd, WA_ACTIVE);
  else if (was_active)
    ActivateNextAfter(hwnd);
  return ok;
}

bool Restore(const std::shared_ptr<Window>& window, bool activate) {
  HWND hwnd = window->hwnd;
  RECT normal;
  bool was_visible, was_minimized, to_maximized;
  {
    WindowsHold hold(UserLock());
    was_visible = (window->style & WS_VISIBLE) != 0;
    was_minimized = (window->style & WS_MINIMIZE) != 0;
    // Only a minimised window goes back to maximised. Restoring one that is maximised now leads to
    // its normal rectangle.
    to_maximized = was_minimized && window->restore_maximized;
    if (!window->has_normal)
      RememberNormal(window.get());
    normal = window->normal;
    window->style &= ~static_cast<DWORD>(WS_MINIMIZE);
    // Back to maximised: the normal rectangle stays the one kept.
    if (to_maximized)
      window->style |= WS_MAXIMIZE;
    else
      window->style &= ~static_cast<DWORD>(WS_MAXIMIZE);
  }
  bool ok;
  if (to_maximized) {
    // The maximised style is already set, so RememberNormal does nothing inside and the minimised
    // position is not taken for the normal one.
    ok = Maximize(window, activate);
  } else {
    if (!was_visible)
      SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
    ok =
        SetWindowPosImpl(hwnd, HWND_TOP, normal.left, normal.top,
                         normal.right - normal.left, normal.bottom - normal.top,
                         SWP_FRAMECHANGED | (was_visible ? 0 : SWP_SHOWWINDOW) |
                             (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
  }
  if (was_minimized)
    ShowOwnedPopups(hwnd, true);
  return ok;
}

}  // namespace

}  // namespace user
}  // namespace platform

using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowOrError;

namespace {

using WindowsHold = std::lock_guard<std::recursive_mutex>;

}  // namespace

// The batch behind an HDWP. BeginDeferWindowPos allocates it; EndDeferWindowPos frees it, as does
// a DeferWindowPos call that is given a bad window.
struct PlatformDeferredPositions {
  std::vector<WINDOWPOS> positions;
};

extern "C" {

BOOL WINAPI SetWindowPos(HWND hWnd,
                         HWND hWndInsertAfter,
                         int X,
                         int Y,
                         int cx,
                         int cy,
                         UINT uFlags) {
  return platform::user::SetWindowPosImpl(hWnd, hWndInsertAfter, X, Y, cx, cy,
                                          uFlags)
             ? TRUE
             : FALSE;
}

BOOL WINAPI
MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(
      hWnd, nullptr, X, Y, nWidth, nHeight,
      SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is not passed, so a visible top-level window is normally activated as well as
// raised.
BOOL WINAPI BringWindowToTop(HWND hWnd) {
  return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HDWP WINAPI BeginDeferWindowPos(int nNumWindows) {
  if (nNumWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* deferred = new PlatformDeferredPositions();
  // The count only reserves space: zero is accepted, and more windows than announced may be added.
  deferred->positions.reserve(static_cast<size_t>(nNumWindows));
  return deferred;
}

HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo,
                           HWND hWnd,
                           HWND hWndInsertAfter,
                           int x,
                           int y,
                           int cx,
                           int cy,
                           UINT uFlags) {
  if (!hWinPosInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!WindowOrError(hWnd)) {
    // The whole batch is given up, and the handle must not be used again, not even for
    // EndDeferWindowPos.
    delete hWinPosInfo;
    return nullptr;
  }
  // A second position for the same window replaces the first.
  for (WINDOWPOS& wp : hWinPosInfo->positions) {
    if (wp.hwnd == hWnd) {
      // The entry keeps its old turn in the batch, so the order in which windows are positioned
      // does not change.
      wp = {hWnd, hWndInsertAfter, x, y, cx, cy, uFlags};
      return hWinPosInfo;
    }
  }
  hWinPosInfo->positions.push_back(
      {hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
  return hWinPosInfo;
}

BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo) {
  if (!hWinPosInfo) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL ok = TRUE;
  // Applied one after another in the order added, each with its own messages. A failure, such as a
  // window destroyed since, makes the result FALSE but does not stop the rest.
  for (const WINDOWPOS& wp : hWinPosInfo->positions) {
    if (!SetWindowPos(wp.hwnd, wp.hwndInsertAfter, wp.x, wp.y, wp.cx, wp.cy,
                      wp.flags))
      ok = FALSE;
  }
  delete hWinPosInfo;
  return ok;
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  bool was_visible, child, minimized, maximized;
  {
    WindowsHold hold(UserLock());
    was_visible = (window->style & WS_VISIBLE) != 0;
    child = window->parent != nullptr;
    minimized = (window->style & WS_MINIMIZE) != 0;
    maximized = (window->style & WS_MAXIMIZE) != 0;
    // An explicit call overrides the owner: a popup hidden here by the program is not brought back
    // when its owner is restored.
    window->hidden_by_owner = false;
  }
  BOOL result = was_visible ? TRUE : FALSE;
  switch (nCmdShow) {
    case SW_HIDE:
      if (!was_visible)
        return result;
      SendMessageW(hWnd, WM_SHOWWINDOW, FALSE, 0);
      platform::user::SetWindowPosImpl(hWnd, nullptr, 0, 0, 0, 0,
                                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                                           SWP_NOACTIVATE | SWP_HIDEWINDOW);
      return result;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
    case SW_SHOWMINIMIZED:
      // Of these commands only SW_SHOWMINIMIZED activates the minimised window; for the others
      // activation passes on if the window had it.
      platform::user::Minimize(window, nCmdShow == SW_SHOWMINIMIZED);
      return result;
    case SW_SHOWMAXIMIZED:
      if (maximized && was_visible) {
        SetActiveWindow(hWnd);
        return result;
      }
      platform::user::Maximize(window, true);
      return result;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
      bool activate = nCmdShow != SW_SHOWNOACTIVATE && !child;
      // SW_SHOWNOACTIVATE brings back a minimised window but leaves a maximised one at its size;
      // the other commands undo both states.
      if (minimized || (maximized && nCmdShow != SW_SHOWNOACTIVATE)) {
        platform::user::Restore(window, activate);
        return result;
      }
      break;
    }
    case SW_SHOW:
    case SW_SHOWNA:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  bool activate =
      !child && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE;
  if (!was_visible) {
    SendMessageW(hWnd, WM_SHOWWINDOW, TRUE, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window.
    if (!LookupWindow(hWnd))
      return result;
  }
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW;
  if (!activate)
    flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  // Already visible and not to be activated, so nothing would change.
  if (was_visible && !activate)
    return result;
  platform::user::SetWindowPosImpl(hWnd, HWND_TOP, 0, 0, 0, 0, flags);
  return result;
}

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  if (!lpwndpl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<platform::user::MonitorRecord> monitors =
      platform::user::CurrentMonitors();
  WindowsHold hold(UserLock());
  lpwndpl->length = sizeof(WINDOWPLACEMENT);
  lpwndpl->flags = window->restore_maximized ? WPF_RESTORETOMAXIMIZED : 0;
  if (window->style & WS_MINIMIZE)
    lpwndpl->showCmd = SW_SHOWMINIMIZED;
  else if (window->style & WS_MAXIMIZE)
    lpwndpl->showCmd = SW_SHOWMAXIMIZED;
  else
    lpwndpl->showCmd = SW_SHOWNORMAL;
  lpwndpl->ptMinPosition = window->min_position;
  lpwndpl->ptMaxPosition = window->max_position;
  // The saved rectangle counts only while the window is minimised or maximised. Otherwise the
  // current one is the normal one, and the saved copy may be out of date.
  RECT normal =
      window->has_normal && (window->style & (WS_MINIMIZE | WS_MAXIMIZE))
          ? window->normal
          : RECT{window->x, window->y, window->x + window->cx,
                 window->y + window->cy};
  // Workspace coordinates for windows that are not tool windows.
  if (!window->parent && !(window->exstyle & WS_EX_TOOLWINDOW))
    OffsetRect(&normal, -monitors[0].work.left, -monitors[0].work.top);
  lpwndpl->rcNormalPosition = normal;
  return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  if (!lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<platform::user::MonitorRecord> monitors =
      platform::user::CurrentMonitors();
  RECT normal = lpwndpl->rcNormalPosition;
  bool iconic_or_zoomed;
  {
    WindowsHold hold(UserLock());
    if (!window->parent && !(window->exstyle & WS_EX_TOOLWINDOW))
      OffsetRect(&normal, monitors[0].work.left, monitors[0].work.top);
    // For a minimised or maximised window this only stores the rectangle, which Restore uses
    // later.
    window->normal = normal;
    window->has_normal = true;
    window->restore_maximized = (lpwndpl->flags & WPF_RESTORETOMAXIMIZED) != 0;
    if (lpwndpl->flags & WPF_SETMINPOSITION)
      window->min_position = lpwndpl->ptMinPosition;
    iconic_or_zoomed = (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  }
  // A normal window moves at once. This comes before ShowWindow so that a minimise or maximise
  // command there records the new rectangle as the normal one.
  if (!iconic_or_zoomed) {
    SetWindowPos(hWnd, nullptr, normal.left, normal.top,
                 normal.right - normal.left, normal.bottom - normal.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  UINT cmd = lpwndpl->showCmd;
  // Turned into a restore, so that a minimised or maximised window returns to the rectangle just
  // stored.
  if (cmd == SW_SHOWNORMAL && iconic_or_zoomed)
    cmd = SW_RESTORE;
  // A window that is visible and normal and is to stay so is skipped, since ShowWindow would
  // activate it.
  if (cmd != SW_SHOWNORMAL || !IsWindowVisible(hWnd) || iconic_or_zoomed)
    ShowWindow(hWnd, static_cast<int>(cmd));
  return TRUE;
}

}  // extern "C"
