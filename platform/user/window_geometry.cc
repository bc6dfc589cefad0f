// Rectangles, coordinates, the tree's queries and finding the window under
// a point.

#include "platform/user/window_geometry.h"

#include <algorithm>

#include "platform/gdi/region.h"
#include "platform/input.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

// Resolves a child by recursion: x and y count from the parent's client origin, and ClientOriginOf
// asks for the parent's own rectangle in turn, up to a window without a parent. A child at (10,
// 20) in a parent whose client origin is (103, 226) starts at (113, 246). When the parent handle
// no longer resolves, the rectangle comes back untranslated.
RECT ScreenRectOf(const Window& window) {
  RECT rect = {window.x, window.y, window.x + window.cx, window.y + window.cy};
  if (window.parent) {
    std::shared_ptr<Window> parent = LookupWindow(window.parent);
    if (parent) {
      POINT origin = ClientOriginOf(*parent);
      rect.left += origin.x;
      rect.right += origin.x;
      rect.top += origin.y;
      rect.bottom += origin.y;
    }
  }
  return rect;
}

// The client rectangle is kept relative to the window's own corner: a window at (100, 200) with
// client.left 3 and client.top 26 gives (103, 226).
POINT ClientOriginOf(const Window& window) {
  RECT rect = ScreenRectOf(window);
  return {rect.left + window.client.left, rect.top + window.client.top};
}

// A root that is message-only counts as hidden even with WS_VISIBLE set, and so does a child whose
// parent no longer resolves.
bool IsShown(const Window& window) {
  if (!(window.style & WS_VISIBLE))
    return false;
  if (!window.parent)
    return !window.message_only;
  std::shared_ptr<Window> parent = LookupWindow(window.parent);
  return parent && IsShown(*parent);
}

// Gives null when a parent handle on the way up no longer resolves.
std::shared_ptr<Window> TopLevelOf(const std::shared_ptr<Window>& window) {
  std::shared_ptr<Window> at = window;
  while (at && at->parent)
    at = LookupWindow(at->parent);
  return at;
}

// Tests position and content only; visibility and WS_DISABLED are left to the callers. The right
// and bottom edges are outside the window.
bool TakesPointer(const Window& window, POINT screen) {
  RECT rect = ScreenRectOf(window);
  if (screen.x < rect.left || screen.x >= rect.right || screen.y < rect.top ||
      screen.y >= rect.bottom)
    return false;
  // The shape and the layered pixels are both addressed from the window's corner, frame included,
  // not from the client origin.
  int x = screen.x - rect.left;
  int y = screen.y - rect.top;
  if (window.shape && !window.shape->Contains(x, y))
    return false;
  // Layering counts for top-level windows only; a child with the style is tested like an ordinary
  // window.
  if ((window.exstyle & WS_EX_LAYERED) && !window.parent) {
    if (window.exstyle & WS_EX_TRANSPARENT)
      return false;
    // A layered window shows nothing until it is given its content.
    const backend::LayeredSurface* surface = window.layered_surface.get();
    // With attributes but no surface there are no pixels to ask, so the whole rectangle or shape
    // takes the pointer.
    if (!surface && !window.layered_attributes)
      return false;
    if (surface) {
      // The surface can be smaller than the window, so this bound must come before the pixel is
      // read. The rectangle test above already rules out negative x and y.
      if (x >= surface->width() || y >= surface->height())
        return false;
      uint32_t pixel = surface->Row(y)[x];
      if ((pixel >> 24) == 0 || window.layered_alpha == 0)
        return false;
    }
  }
  return true;
}

// The widest matching border wins, so the order of the tests matters. WS_CAPTION is made of
// WS_BORDER and WS_DLGFRAME, hence the comparison with the whole mask. A thick frame with a
// caption gives 8 on each side and 8 + 23 = 31 on top; WS_EX_CLIENTEDGE makes that 10 and 33.
RECT FrameOf(DWORD style, DWORD exstyle) {
  int edge = 0;
  if (style & WS_THICKFRAME)
    edge = 8;
  else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) ||
           (exstyle & WS_EX_DLGMODALFRAME))
    edge = 3;
  else if (style & WS_BORDER)
    edge = 1;
  if (exstyle & WS_EX_CLIENTEDGE)
    edge += 2;
  RECT frame = {edge, edge, edge, edge};
  if ((style & WS_CAPTION) == WS_CAPTION)
    frame.top += (exstyle & WS_EX_TOOLWINDOW) ? 20 : 23;
  return frame;
}

InputState& Input() {
  static auto* state = new InputState();  // Lives as long as the process.
  return *state;
}

// One window can hold several of these roles at once, so each is tested on its own. The hit code
// and the details of the last press keep their values.
void ForgetWindowInput(HWND hwnd) {
  InputState& input = Input();
  if (input.active == hwnd)
    input.active = nullptr;
  if (input.foreground == hwnd)
    input.foreground = nullptr;
  if (input.focus == hwnd)
    input.focus = nullptr;
  if (input.capture == hwnd)
    input.capture = nullptr;
  if (input.hover == hwnd)
    input.hover = nullptr;
  if (input.last_press_window == hwnd)
    input.last_press_window = nullptr;
}

namespace {

// The window under |pt| among |window| and its descendants, asking
// WM_NCHITTEST; null when the point passes through.
HWND HitInto(const std::shared_ptr<Window>& window, POINT pt, int* hit) {
  // The handles are copied under the lock and walked without it, because the window procedures
  // asked below may change the tree.
  std::vector<HWND> children;
  bool in_client, enabled;
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    POINT origin = ClientOriginOf(*window);
    RECT client = {origin.x, origin.y,
                   origin.x + window->client.right - window->client.left,
                   origin.y + window->client.bottom - window->client.top};
    in_client = pt.x >= client.left && pt.x < client.right &&
                pt.y >= client.top && pt.y < client.bottom;
    enabled = !(window->style & WS_DISABLED);
    // Children are searched only for a point in the client area, which clips them to it. A
    // disabled window leaves the list empty, so its children are not asked.
    if (in_client && enabled)
      children = window->children;
  }
  for (HWND child_hwnd : children) {
    std::shared_ptr<Window> child = LookupWindow(child_hwnd);
    if (!child)
      continue;
    {
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      if (!(child->style & WS_VISIBLE) || !TakesPointer(*child, pt))
        continue;
      // A disabled child gives its parent.
      if (child->style & WS_DISABLED)
        continue;
    }
    // Null means the child and everything in it let the point through; the next sibling is tried,
    // and after the last one this window itself.
    if (HWND found = HitInto(child, pt, hit))
      return found;
  }
  // Disabled children are skipped in the loop above, so this mostly serves a disabled top-level
  // window. It is reported without being sent a message.
  if (!enabled) {
    *hit = HTERROR;
    return window->hwnd;
  }
  // Sent with no lock taken here, since the window procedure may run any code. Each coordinate is
  // cut to 16 bits: x = -5 travels as 0xFFFB, and the receiver has to sign-extend it.
  LRESULT code = SendMessageW(
      window->hwnd, WM_NCHITTEST, 0,
      MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
  // Only HTTRANSPARENT passes the point on. Any other answer, even HTNOWHERE, ends the search at
  // this window.
  if (code == HTTRANSPARENT)
    return nullptr;
  *hit = static_cast<int>(code);
  return window->hwnd;
}

}  // namespace

HWND HitTestPoint(POINT pt, int* hit) {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    tops = TopLevelWindows();
  }
  // The first window to accept the point wins, so the list's order decides. One that answers
  // HTTRANSPARENT throughout lets the next be tried.
  for (HWND top_hwnd : tops) {
    std::shared_ptr<Window> top = LookupWindow(top_hwnd);
    if (!top)
      continue;
    {
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      if (!IsShown(*top) || !TakesPointer(*top, pt))
        continue;
    }
    if (HWND found = HitInto(top, pt, hit))
      return found;
  }
  *hit = HTNOWHERE;
  return nullptr;
}

}  // namespace user
}  // namespace platform

using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowOrError;

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

extern "C" {

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !lpRect) {
    // The error is set only for a null pointer; for a bad handle it stays as WindowOrError left
    // it.
    if (window)
      SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Hold hold(UserLock());
  *lpRect = platform::user::ScreenRectOf(*window);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !lpRect) {
    if (window)
      SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The origin is always (0, 0), and a client area of negative size, as when the frame is larger
  // than the window, is reported as 0.
  Hold hold(UserLock());
  *lpRect = {0, 0,
             std::max<LONG>(0, window->client.right - window->client.left),
             std::max<LONG>(0, window->client.bottom - window->client.top)};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !lpPoint)
    return FALSE;
  Hold hold(UserLock());
  POINT origin = platform::user::ClientOriginOf(*window);
  lpPoint->x += origin.x;
  lpPoint->y += origin.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !lpPoint)
    return FALSE;
  Hold hold(UserLock());
  POINT origin = platform::user::ClientOriginOf(*window);
  lpPoint->x -= origin.x;
  lpPoint->y -= origin.y;
  return TRUE;
}

// A null window stands for the screen, whose origin stays (0, 0). From a client origin of (103,
// 226) to one of (100, 200), every point moves by (3, 26).
int WINAPI MapWindowPoints(HWND hWndFrom,
                           HWND hWndTo,
                           LPPOINT lpPoints,
                           UINT cPoints) {
  POINT from = {0, 0}, to = {0, 0};
  if (hWndFrom && !ClientToScreen(hWndFrom, &from))
    return 0;
  if (hWndTo && !ClientToScreen(hWndTo, &to))
    return 0;
  LONG dx = from.x - to.x, dy = from.y - to.y;
  // A return of 0 also means that the two origins coincide, so the error is cleared to let a
  // caller tell that from a failure.
  SetLastError(ERROR_SUCCESS);
  for (UINT i = 0; i < cPoints && lpPoints; ++i) {
    lpPoints[i].x += dx;
    lpPoints[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Grows a client rectangle to its window rectangle. With WS_CAPTION alone, {0, 0, 200, 100}
// becomes {-3, -26, 203, 103}; a menu moves the top to -46.
BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect,
                               DWORD dwStyle,
                               BOOL bMenu,
                               DWORD dwExStyle) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT frame = platform::user::FrameOf(dwStyle, dwExStyle);
  lpRect->left -= frame.left;
  lpRect->top -= frame.top + (bMenu ? 20 : 0);
  lpRect->right += frame.right;
  lpRect->bottom += frame.bottom;
  return TRUE;
}

BOOL WINAPI SetRect(LPRECT lprc, int l, int t, int r, int b) {
  if (!lprc)
    return FALSE;
  *lprc = {l, t, r, b};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT lprc) {
  return SetRect(lprc, 0, 0, 0, 0);
}

BOOL WINAPI IsRectEmpty(const RECT* lprc) {
  return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
  return lprc && pt.x >= lprc->left && pt.x < lprc->right &&
         pt.y >= lprc->top && pt.y < lprc->bottom;
}

BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
  if (!lprc)
    return FALSE;
  lprc->left += dx;
  lprc->right += dx;
  lprc->top += dy;
  lprc->bottom += dy;
  return TRUE;
}

// Negative amounts shrink and may invert the rectangle: {0, 0, 10, 10} by -6 becomes {6, 6, 4, 4},
// which IsRectEmpty reports as empty.
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
  if (!lprc)
    return FALSE;
  lprc->left -= dx;
  lprc->right += dx;
  lprc->top -= dy;
  lprc->bottom += dy;
  return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b)
    return FALSE;
  // Built apart from |dst|, which may be the same rectangle as |a| or |b|. Rectangles that only
  // touch do not intersect: right edge 10 against left edge 10 leaves no width.
  RECT r = {std::max(a->left, b->left), std::max(a->top, b->top),
            std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b)
    return FALSE;
  if (IsRectEmpty(a) && IsRectEmpty(b)) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  // An empty rectangle is ignored wherever it lies, so it cannot stretch the union towards its
  // position.
  if (IsRectEmpty(a)) {
    *dst = *b;
  } else if (IsRectEmpty(b)) {
    *dst = *a;
  } else {
    *dst = {std::min(a->left, b->left), std::min(a->top, b->top),
            std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top &&
         a->right == b->right && a->bottom == b->bottom;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return nullptr;
  Hold hold(UserLock());
  std::vector<HWND>* siblings = platform::user::SiblingsOf(*window);
  switch (uCmd) {
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
      if (!siblings || siblings->empty())
        return nullptr;
      if (uCmd == GW_HWNDFIRST)
        return siblings->front();
      if (uCmd == GW_HWNDLAST)
        return siblings->back();
      auto it = std::find(siblings->begin(), siblings->end(), hWnd);
      if (it == siblings->end())
        return nullptr;
      if (uCmd == GW_HWNDNEXT)
        return it + 1 == siblings->end() ? nullptr : *(it + 1);
      return it == siblings->begin() ? nullptr : *(it - 1);
    }
    case GW_OWNER:
      return window->parent ? nullptr : window->owner;
    case GW_CHILD:
      return window->children.empty() ? nullptr : window->children.front();
    case GW_ENABLEDPOPUP:
      // Takes the first visible, enabled window in the top-level list that |hWnd| owns directly;
      // windows owned further down are not followed.
      for (HWND top : platform::user::TopLevelWindows()) {
        std::shared_ptr<Window> w = LookupWindow(top);
        if (w && w->owner == hWnd && (w->style & WS_VISIBLE) &&
            !(w->style & WS_DISABLED))
          return top;
      }
      return nullptr;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HWND WINAPI GetTopWindow(HWND hWnd) {
  if (!hWnd) {
    Hold hold(UserLock());
    auto& tops = platform::user::TopLevelWindows();
    return tops.empty() ? nullptr : tops.front();
  }
  return GetWindow(hWnd, GW_CHILD);
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  std::shared_ptr<Window> window = WindowOrError(hwnd);
  if (!window)
    return nullptr;
  Hold hold(UserLock());
  switch (gaFlags) {
    case GA_PARENT:
      if (window->message_only)
        return nullptr;
      return window->parent ? window->parent : GetDesktopWindow();
    case GA_ROOT:
      return platform::user::TopLevelOf(window)->hwnd;
    // Climbs parents and owners by turns, since an owner may itself be a child. An owner that no
    // longer resolves ends the climb at the last window reached.
    case GA_ROOTOWNER: {
      std::shared_ptr<Window> at = platform::user::TopLevelOf(window);
      while (at && at->owner) {
        std::shared_ptr<Window> owner = LookupWindow(at->owner);
        if (!owner)
          break;
        at = platform::user::TopLevelOf(owner);
      }
      return at ? at->hwnd : nullptr;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Matches an ancestor at any depth but not the window itself. The climb ends at the first window
// without WS_CHILD, even if it has a parent.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  Hold hold(UserLock());
  while (window && window->parent && (window->style & WS_CHILD)) {
    if (window->parent == hWndParent)
      return TRUE;
    window = LookupWindow(window->parent);
  }
  return FALSE;
}

// May send WM_NCHITTEST, so it must not be called under UserLock(). A disabled top-level window
// can still be the answer.
HWND WINAPI WindowFromPoint(POINT Point) {
  int hit = HTNOWHERE;
  return platform::user::HitTestPoint(Point, &hit);
}

// Reads the window's own bit only: a child of a disabled parent still counts as enabled. FALSE
// also stands for a handle that does not resolve.
BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  Hold hold(UserLock());
  return (window->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window)
    return FALSE;
  Hold hold(UserLock());
  return (window->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND hWnd) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window)
    return FALSE;
  Hold hold(UserLock());
  return (window->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

}  // extern "C"
