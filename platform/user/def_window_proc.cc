// DefWindowProcW: what a window does with a message its procedure passes on.

#include <algorithm>

#include "platform/backend/window_backend.h"
#include "platform/display.h"
#include "platform/gdi/icon.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/user/user_internal.h"
#include "platform/user/window_directory.h"
#include "platform/user/window_geometry.h"

using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;

namespace platform {
namespace user {

// The modal loop of WM_SYSCOMMAND SC_SIZE/SC_MOVE (size_move_loop.cc).
// |press|: the screen point the drag starts from (0: the pointer's).
void RunSizeMoveLoop(HWND hwnd, int edge, LPARAM press);

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Hands the window's icons to the backend, the big one first (the desktop
// picks the size it shows).
void PresentIcons(HWND hwnd, HICON big, HICON small) {
  // Each picture goes to the backend in one list, so the backend gets the full set every time. An
  // icon that is null or whose pixels cannot be copied is left out.
  std::vector<backend::IconPicture> pictures;
  // When both sizes use one handle, the small entry becomes null so the same picture is not sent
  // twice.
  for (HICON icon : {big, small != big ? small : nullptr}) {
    backend::IconPicture picture;
    if (icon && gdi::CopyIconPixels(icon, &picture.width, &picture.height,
                                    &picture.pixels))
      pictures.push_back(std::move(picture));
  }
  // Called even with an empty list, which is how the backend learns that a window has lost its
  // icons.
  backend::CurrentWindowBackend().WindowIconChanged(hwnd, pictures);
}

// Tests run from the outside in: window rectangle, client area, sizing edges, caption, border.
// With a window of {100,100,500,400} and a client area of {108,131,492,392}, the point (102,110)
// is left of the client and within 16 pixels of the top, so it gives HTTOPLEFT.
LRESULT DefaultHitTest(const std::shared_ptr<Window>& window, POINT pt) {
  RECT rect, client;
  DWORD style;
  {
    // The geometry and the style are copied under one lock, so they belong to the same moment; the
    // tests below work on the copies.
    Hold hold(UserLock());
    rect = ScreenRectOf(*window);
    POINT origin = ClientOriginOf(*window);
    client = {origin.x, origin.y,
              origin.x + window->client.right - window->client.left,
              origin.y + window->client.bottom - window->client.top};
    style = window->style;
  }
  if (!PtInRect(&rect, pt))
    return HTNOWHERE;
  if (PtInRect(&client, pt))
    return HTCLIENT;
  if (style & WS_MINIMIZE)
    return HTCAPTION;
  // A maximized window gets no sizing edges; its edge points fall through to the caption and
  // border tests.
  if ((style & WS_THICKFRAME) && !(style & WS_MAXIMIZE)) {
    const int corner = 16;
    bool left = pt.x < client.left, right = pt.x >= client.right;
    // The top edge borrows the thickness of the left one, because client.top also lies below the
    // caption and would make the whole caption a sizing edge.
    bool top = pt.y < rect.top + (client.left - rect.left),
         bottom = pt.y >= client.bottom;
    if (top || bottom || left || right) {
      bool near_left = pt.x < rect.left + corner;
      bool near_right = pt.x >= rect.right - corner;
      bool near_top = pt.y < rect.top + corner;
      bool near_bottom = pt.y >= rect.bottom - corner;
      if (top)
        return near_left ? HTTOPLEFT : near_right ? HTTOPRIGHT : HTTOP;
      if (bottom)
        return near_left ? HTBOTTOMLEFT : near_right ? HTBOTTOMRIGHT : HTBOTTOM;
      if (left)
        return near_top ? HTTOPLEFT : near_bottom ? HTBOTTOMLEFT : HTLEFT;
      return near_top ? HTTOPRIGHT : near_bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
  }
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be compared; a plain
  // non-zero test would give bordered windows a caption.
  if ((style & WS_CAPTION) == WS_CAPTION && pt.y < client.top)
    return HTCAPTION;
  return HTBORDER;
}

LPCWSTR CursorForHit(int hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
  }
  return IDC_ARROW;
}

// Reads the class without locking, so the caller must hold UserLock().
HBRUSH ClassBackground(const Window& window) {
  return window.cls ? window.cls->background : nullptr;
}

// One message passed on to the default procedure.
struct Call {
  HWND hwnd;
  // Refers to the shared pointer held by DefWindowProcW, which keeps the Window object alive until
  // the handler returns, even if the handler destroys the window.
  const std::shared_ptr<Window>& window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// The result is a snapshot: the style may change as soon as the lock is released.
DWORD StyleOf(const Window& window) {
  Hold hold(UserLock());
  return window.style;
}

// The parent of a child window, null for a top-level one.
HWND ChildsParent(const Window& window) {
  Hold hold(UserLock());
  return (window.style & WS_CHILD) ? window.parent : nullptr;
}

// A zero answer to WM_NCCREATE would make window creation fail.
LRESULT OnNcCreate(const Call&) {
  return TRUE;
}

// A procedure that wants to keep its window open must answer WM_CLOSE itself and not pass it on.
LRESULT OnClose(const Call& call) {
  DestroyWindow(call.hwnd);
  return 0;
}

// The window's own text is updated first, then the directory, then the backend. Both of those are
// called after the lock is released, with the local copy of the text.
LRESULT OnSetText(const Call& call) {
  std::wstring text = TextArg(reinterpret_cast<LPCWSTR>(call.lparam));
  {
    Hold hold(UserLock());
    call.window->text = text;
  }
  // Other processes find top-level windows by their titles too.
  if (WindowDirectory::IsDirectoryHandle(call.hwnd)) {
    if (auto* directory = WindowDirectory::Get())
      directory->SetTitle(call.hwnd, text);
  }
  if (IsPresented(*call.window))
    backend::CurrentWindowBackend().WindowTitleChanged(call.hwnd, text);
  return TRUE;
}

// Only the handle is stored, and the replaced one is returned so that the sender can dispose of
// it.
LRESULT OnSetIcon(const Call& call) {
  HICON icon = reinterpret_cast<HICON>(call.lparam);
  HICON old, big, small;
  {
    Hold hold(UserLock());
    // Any wparam other than ICON_BIG selects the small slot.
    HICON& slot = call.wparam == ICON_BIG ? call.window->icon_big
                                          : call.window->icon_small;
    old = slot;
    slot = icon;
    big = call.window->icon_big;
    small = call.window->icon_small;
  }
  if (IsPresented(*call.window))
    PresentIcons(call.hwnd, big, small);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT OnGetIcon(const Call& call) {
  Hold hold(UserLock());
  if (call.wparam == ICON_BIG)
    return reinterpret_cast<LRESULT>(call.window->icon_big);
  // ICON_SMALL2 falls back to the big icon, while ICON_SMALL reports null when no small icon was
  // set.
  if (call.wparam == ICON_SMALL2 && !call.window->icon_small)
    return reinterpret_cast<LRESULT>(call.window->icon_big);
  return reinterpret_cast<LRESULT>(call.window->icon_small);
}

LRESULT OnGetText(const Call& call) {
  auto* out = reinterpret_cast<LPWSTR>(call.lparam);
  int max = static_cast<int>(call.wparam);
  if (!out || max <= 0)
    return 0;
  Hold hold(UserLock());
  return CopyTextToBuffer(call.window->text, out, max);
}

// The count leaves out the terminator, so a buffer for WM_GETTEXT needs one character more.
LRESULT OnGetTextLength(const Call& call) {
  Hold hold(UserLock());
  return static_cast<LRESULT>(call.window->text.size());
}

// The frame of the window's style; the rest is the client area.
LRESULT OnNcCalcSize(const Call& call) {
  RECT frame;
  {
    Hold hold(UserLock());
    frame = FrameOf(call.window->style, call.window->exstyle);
  }
  RECT* rect = reinterpret_cast<RECT*>(call.lparam);
  // With a non-zero wparam the rectangle is the first one of NCCALCSIZE_PARAMS, otherwise lparam
  // points to a bare RECT. Either way it holds the window rectangle on entry and the client
  // rectangle on return.
  if (call.wparam)
    rect = &reinterpret_cast<NCCALCSIZE_PARAMS*>(call.lparam)->rgrc[0];
  if (rect) {
    rect->left += frame.left;
    rect->top += frame.top;
    rect->right -= frame.right;
    rect->bottom -= frame.bottom;
    // A window smaller than its frame gets an empty client area, not an inverted one. With 8
    // pixels on each side, a width from 0 to 10 becomes 8 to 2, and right is then raised to 8.
    if (rect->right < rect->left)
      rect->right = rect->left;
    if (rect->bottom < rect->top)
      rect->bottom = rect->top;
  }
  return 0;
}

// The macros sign-extend each half of lparam, which matters on monitors left of or above the
// primary one: a low word of 0xFFF6 is x = -10.
LRESULT OnNcHitTest(const Call& call) {
  return DefaultHitTest(
      call.window, POINT{GET_X_LPARAM(call.lparam), GET_Y_LPARAM(call.lparam)});
}

LRESULT OnSetCursor(const Call& call) {
  // The parent decides first.
  HWND parent = ChildsParent(*call.window);
  // A parent that passes the message on asks its own parent in turn, so the outermost ancestor
  // gets the first say. A non-zero answer ends the matter for the windows below.
  if (parent && SendMessageW(parent, WM_SETCURSOR, call.wparam, call.lparam))
    return TRUE;
  // The cast to short restores the sign: HTERROR is -2 and would otherwise arrive as 65534 and
  // miss the test below.
  int hit = static_cast<short>(LOWORD(call.lparam));
  if (hit == HTCLIENT) {
    HCURSOR cursor;
    {
      Hold hold(UserLock());
      cursor = call.window->cls ? call.window->cls->cursor : nullptr;
    }
    // A class without a cursor leaves the current shape alone, so the window can set its own.
    if (cursor)
      SetCursor(cursor);
    return FALSE;
  }
  if (hit != HTERROR) {
    SetCursor(LoadCursorW(nullptr, CursorForHit(hit)));
    return FALSE;
  }
  // A press on a window disabled for a modal popup brings the popup.
  UINT mouse = HIWORD(call.lparam);
  if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN ||
      mouse == WM_MBUTTONDOWN || mouse == WM_XBUTTONDOWN) {
    HWND root = GetAncestor(call.hwnd, GA_ROOT);
    HWND popup = root ? GetWindow(root, GW_ENABLEDPOPUP) : nullptr;
    if (popup)
      SetActiveWindow(popup);
  }
  return FALSE;
}

LRESULT OnMouseActivate(const Call& call) {
  if (HWND parent = ChildsParent(*call.window)) {
    LRESULT answer =
        SendMessageW(parent, WM_MOUSEACTIVATE, call.wparam, call.lparam);
    // The MA_ answers start at 1, so zero means that the parent gave no decision.
    if (answer)
      return answer;
  }
  return MA_ACTIVATE;
}

LRESULT OnNcActivate(const Call&) {
  return TRUE;
}

LRESULT OnActivate(const Call& call) {
  // The high word is non-zero for a minimized window, which must not take the keyboard focus.
  if (LOWORD(call.wparam) != WA_INACTIVE && !HIWORD(call.wparam))
    SetFocus(call.hwnd);
  return 0;
}

// Sizable and overlapped windows keep to their tracking limits.
LRESULT OnWindowPosChanging(const Call& call) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(call.lparam);
  DWORD style = StyleOf(*call.window);
  // Limits apply to windows with a thick frame and to those that are neither popup nor child. A
  // popup or child without a thick frame may take any size.
  if (!wp || (wp->flags & SWP_NOSIZE) || (style & WS_MINIMIZE) ||
      !((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))))
    return 0;
  MINMAXINFO mmi;
  {
    Hold hold(UserLock());
    mmi = DefaultMinMaxInfo(*call.window, nullptr);
  }
  // The defaults go to the window's own procedure, which may change them before they are applied.
  // The lock is released by then, since that procedure can run arbitrary code.
  SendMessageW(call.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (!(style & WS_MAXIMIZE)) {
    // With limits of 136 and 1936, a width of 50 becomes 136 and 5000 becomes 1936. The minimum is
    // applied last and wins if the two limits cross.
    wp->cx = std::max<int>(mmi.ptMinTrackSize.x,
                           std::min<int>(wp->cx, mmi.ptMaxTrackSize.x));
    wp->cy = std::max<int>(mmi.ptMinTrackSize.y,
                           std::min<int>(wp->cy, mmi.ptMaxTrackSize.y));
  }
  return 0;
}

// WM_MOVE and WM_SIZE are sent from here, so a procedure that keeps WM_WINDOWPOSCHANGED to itself
// receives neither from this handler.
LRESULT OnWindowPosChanged(const Call& call) {
  auto* wp = reinterpret_cast<const WINDOWPOS*>(call.lparam);
  if (!wp)
    return 0;
  RECT client;
  DWORD style;
  {
    Hold hold(UserLock());
    client = call.window->client;
    style = call.window->style;
  }
  if (!(wp->flags & SWP_NOCLIENTMOVE)) {
    // The client offset is added to the window position, giving the client area's origin. Negative
    // values survive the WORD cast as two's complement: -8 travels as 0xFFF8.
    SendMessageW(call.hwnd, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(wp->x + client.left),
                            static_cast<WORD>(wp->y + client.top)));
  }
  if (!(wp->flags & SWP_NOCLIENTSIZE)) {
    // Minimized is tested first, so a window with both style bits reports SIZE_MINIMIZED.
    WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                  : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                          : SIZE_RESTORED;
    SendMessageW(call.hwnd, WM_SIZE, kind,
                 MAKELPARAM(static_cast<WORD>(client.right - client.left),
                            static_cast<WORD>(client.bottom - client.top)));
  }
  return 0;
}

LRESULT OnEraseBackground(const Call& call) {
  HBRUSH brush;
  {
    Hold hold(UserLock());
    brush = ClassBackground(*call.window);
  }
  // Zero tells the sender that the background has not been erased.
  if (!brush || !call.wparam)
    return 0;
  RECT client;
  GetClientRect(call.hwnd, &client);
  HDC dc = reinterpret_cast<HDC>(call.wparam);
  // A class brush may be a system colour index plus one.
  auto index = reinterpret_cast<uintptr_t>(brush);
  // For example COLOR_WINDOW + 1 is 6, which is turned back into index 5 and painted white. The
  // temporary brush belongs to this function and must be deleted, while a real class brush must
  // not be.
  if (index <= COLOR_HOTLIGHT + 1) {
    HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int>(index) - 1));
    FillRect(dc, &client, solid);
    DeleteObject(solid);
  } else {
    FillRect(dc, &client, brush);
  }
  return 1;
}

// The empty pair validates the update region; without it the window would be asked to paint again
// and again.
LRESULT OnPaint(const Call& call) {
  PAINTSTRUCT ps;
  BeginPaint(call.hwnd, &ps);
  EndPaint(call.hwnd, &ps);
  return 0;
}

// Presses become WM_SYSCOMMAND messages, so the window's procedure can refuse a move or resize.
// lparam carries the screen point on to the drag loop.
LRESULT OnNcLButtonDown(const Call& call) {
  int hit = static_cast<int>(call.wparam);
  if (hit == HTCAPTION) {
    SendMessageW(call.hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, call.lparam);
  } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
    // The HT edge codes run in the same order as the edge numbers 1 to 8 of SC_SIZE: HTTOPLEFT is
    // 13, HTLEFT is 10, so the edge is 4.
    SendMessageW(call.hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1),
                 call.lparam);
  }
  return 0;
}

LRESULT OnNcLButtonDoubleClick(const Call& call) {
  if (call.wparam != HTCAPTION)
    return 0;
  DWORD style = StyleOf(*call.window);
  if (style & WS_MAXIMIZEBOX) {
    SendMessageW(call.hwnd, WM_SYSCOMMAND,
                 (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, call.lparam);
  }
  return 0;
}

LRESULT OnSysCommand(const Call& call) {
  HWND hwnd = call.hwnd;
  // The low four bits carry extra data and must be masked off before comparing: 0xF004 is SC_SIZE
  // with edge 4.
  switch (call.wparam & 0xFFF0) {
    case SC_CLOSE:
      SendMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_SIZE:
      RunSizeMoveLoop(hwnd, static_cast<int>(call.wparam & 0xF), call.lparam);
      break;
    case SC_MOVE:
      // A caption drag arrives as SC_MOVE | HTCAPTION, so its low bits hold 2. Passing 0 keeps
      // that from being read as an edge.
      RunSizeMoveLoop(hwnd, 0, call.lparam);
      break;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_MAXIMIZE);
      break;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      break;
  }
  return 0;
}

// Alt+F4 closes the window's top-level window.
LRESULT OnSysKeyDown(const Call& call) {
  if (call.wparam == VK_F4 && (HIWORD(call.lparam) & KF_ALTDOWN)) {
    HWND root = GetAncestor(call.hwnd, GA_ROOT);
    SendMessageW(root ? root : call.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return 0;
}

// Capture held by another window is left untouched.
LRESULT OnCancelMode(const Call& call) {
  if (GetCapture() == call.hwnd)
    ReleaseCapture();
  return 0;
}

// Passed up to the parent of a child window.
LRESULT PassToParent(const Call& call) {
  HWND parent = ChildsParent(*call.window);
  return parent ? SendMessageW(parent, call.message, call.wparam, call.lparam)
                : 0;
}

LRESULT OnQueryEndSession(const Call&) {
  return TRUE;
}

// Searched from the top, and the first match wins, so a message needs exactly one row. Handlers
// run without UserLock() and take it only for short reads and writes, releasing it before they
// send messages.
const struct {
  UINT message;
  LRESULT (*handle)(const Call& call);
} kHandlers[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_CLOSE, OnClose},
    {WM_SETTEXT, OnSetText},
    {WM_SETICON, OnSetIcon},
    {WM_GETICON, OnGetIcon},
    {WM_GETTEXT, OnGetText},
    {WM_GETTEXTLENGTH, OnGetTextLength},
    {WM_NCCALCSIZE, OnNcCalcSize},
    {WM_NCHITTEST, OnNcHitTest},
    {WM_SETCURSOR, OnSetCursor},
    {WM_MOUSEACTIVATE, OnMouseActivate},
    {WM_NCACTIVATE, OnNcActivate},
    {WM_ACTIVATE, OnActivate},
    {WM_WINDOWPOSCHANGING, OnWindowPosChanging},
    {WM_WINDOWPOSCHANGED, OnWindowPosChanged},
    {WM_ERASEBKGND, OnEraseBackground},
    {WM_PAINT, OnPaint},
    {WM_NCLBUTTONDOWN, OnNcLButtonDown},
    {WM_NCLBUTTONDBLCLK, OnNcLButtonDoubleClick},
    {WM_SYSCOMMAND, OnSysCommand},
    {WM_SYSKEYDOWN, OnSysKeyDown},
    {WM_CANCELMODE, OnCancelMode},
    {WM_MOUSEWHEEL, PassToParent},
    {WM_MOUSEHWHEEL, PassToParent},
    {WM_CONTEXTMENU, PassToParent},
    {WM_QUERYENDSESSION, OnQueryEndSession},
};

}  // namespace

}  // namespace user
}  // namespace platform

extern "C" {

// Every message without a handler of the table is answered 0.
LRESULT WINAPI DefWindowProcW(HWND hWnd,
                              UINT Msg,
                              WPARAM wParam,
                              LPARAM lParam) {
  // This reference keeps the window object alive for the whole call; an unknown handle is answered
  // 0.
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window)
    return 0;
  for (const auto& handler : platform::user::kHandlers) {
    if (handler.message == Msg)
      return handler.handle({hWnd, window, Msg, wParam, lParam});
  }
  return 0;
}

}  // extern "C"
