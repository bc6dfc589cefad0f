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
  std::vector<backend::IconPicture> pictures;
  for (HICON icon : {big, small != big ? small : nullptr}) {
    backend::IconPicture picture;
    if (icon && gdi::CopyIconPixels(icon, &picture.width, &picture.height,
                                    &picture.pixels))
      pictures.push_back(std::move(picture));
  }
  backend::CurrentWindowBackend().WindowIconChanged(hwnd, pictures);
}

LRESULT DefaultHitTest(const std::shared_ptr<Window>& window, POINT pt) {
  RECT rect, client;
  DWORD style;
  {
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
  if ((style & WS_THICKFRAME) && !(style & WS_MAXIMIZE)) {
    const int corner = 16;
    bool left = pt.x < client.left, right = pt.x >= client.right;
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

HBRUSH ClassBackground(const Window& window) {
  return window.cls ? window.cls->background : nullptr;
}

}  // namespace

}  // namespace user
}  // namespace platform

extern "C" {

LRESULT WINAPI DefWindowProcW(HWND hWnd,
                              UINT Msg,
                              WPARAM wParam,
                              LPARAM lParam) {
  using Hold = std::lock_guard<std::recursive_mutex>;
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window)
    return 0;
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SETTEXT: {
      std::wstring text =
          platform::user::TextArg(reinterpret_cast<LPCWSTR>(lParam));
      {
        Hold hold(UserLock());
        window->text = text;
      }
      // Other processes find top-level windows by their titles too.
      if (platform::user::WindowDirectory::IsDirectoryHandle(hWnd)) {
        if (auto* directory = platform::user::WindowDirectory::Get())
          directory->SetTitle(hWnd, text);
      }
      if (platform::user::IsPresented(*window))
        platform::backend::CurrentWindowBackend().WindowTitleChanged(hWnd,
                                                                     text);
      return TRUE;
    }
    case WM_SETICON: {
      HICON icon = reinterpret_cast<HICON>(lParam);
      HICON old, big, small;
      {
        Hold hold(UserLock());
        HICON& slot =
            wParam == ICON_BIG ? window->icon_big : window->icon_small;
        old = slot;
        slot = icon;
        big = window->icon_big;
        small = window->icon_small;
      }
      if (platform::user::IsPresented(*window))
        platform::user::PresentIcons(hWnd, big, small);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Hold hold(UserLock());
      if (wParam == ICON_BIG)
        return reinterpret_cast<LRESULT>(window->icon_big);
      if (wParam == ICON_SMALL2 && !window->icon_small)
        return reinterpret_cast<LRESULT>(window->icon_big);
      return reinterpret_cast<LRESULT>(window->icon_small);
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      int max = static_cast<int>(wParam);
      if (!out || max <= 0)
        return 0;
      Hold hold(UserLock());
      return platform::user::CopyTextToBuffer(window->text, out, max);
    }
    case WM_GETTEXTLENGTH: {
      Hold hold(UserLock());
      return static_cast<LRESULT>(window->text.size());
    }
    case WM_NCCALCSIZE: {
      // The frame of the window's style; the rest is the client area.
      RECT frame;
      {
        Hold hold(UserLock());
        frame = platform::user::FrameOf(window->style, window->exstyle);
      }
      RECT* rect = reinterpret_cast<RECT*>(lParam);
      if (wParam)
        rect = &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
      if (rect) {
        rect->left += frame.left;
        rect->top += frame.top;
        rect->right -= frame.right;
        rect->bottom -= frame.bottom;
        if (rect->right < rect->left)
          rect->right = rect->left;
        if (rect->bottom < rect->top)
          rect->bottom = rect->top;
      }
      return 0;
    }
    case WM_NCHITTEST:
      return platform::user::DefaultHitTest(
          window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETCURSOR: {
      // The parent decides first.
      HWND parent;
      {
        Hold hold(UserLock());
        parent = (window->style & WS_CHILD) ? window->parent : nullptr;
      }
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam))
        return TRUE;
      int hit = static_cast<short>(LOWORD(lParam));
      if (hit == HTCLIENT) {
        HCURSOR cursor;
        {
          Hold hold(UserLock());
          cursor = window->cls ? window->cls->cursor : nullptr;
        }
        if (cursor)
          SetCursor(cursor);
        return FALSE;
      }
      if (hit != HTERROR) {
        SetCursor(LoadCursorW(nullptr, platform::user::CursorForHit(hit)));
        return FALSE;
      }
      // A press on a window disabled for a modal popup brings the popup.
      UINT mouse = HIWORD(lParam);
      if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN ||
          mouse == WM_MBUTTONDOWN || mouse == WM_XBUTTONDOWN) {
        HWND root = GetAncestor(hWnd, GA_ROOT);
        HWND popup = root ? GetWindow(root, GW_ENABLEDPOPUP) : nullptr;
        if (popup)
          SetActiveWindow(popup);
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND parent;
      {
        Hold hold(UserLock());
        parent = (window->style & WS_CHILD) ? window->parent : nullptr;
      }
      if (parent) {
        LRESULT answer = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (answer)
          return answer;
      }
      return MA_ACTIVATE;
    }
    case WM_NCACTIVATE:
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
        SetFocus(hWnd);
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      DWORD style;
      {
        Hold hold(UserLock());
        style = window->style;
      }
      // Sizable and overlapped windows keep to their tracking limits.
      if (wp && !(wp->flags & SWP_NOSIZE) && !(style & WS_MINIMIZE) &&
          ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
        MINMAXINFO mmi;
        {
          Hold hold(UserLock());
          mmi = platform::user::DefaultMinMaxInfo(*window, nullptr);
        }
        SendMessageW(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!(style & WS_MAXIMIZE)) {
          wp->cx = std::max<int>(mmi.ptMinTrackSize.x,
                                 std::min<int>(wp->cx, mmi.ptMaxTrackSize.x));
          wp->cy = std::max<int>(mmi.ptMinTrackSize.y,
                                 std::min<int>(wp->cy, mmi.ptMaxTrackSize.y));
        }
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!wp)
        return 0;
      RECT client;
      DWORD style;
      {
        Hold hold(UserLock());
        client = window->client;
        style = window->style;
      }
      if (!(wp->flags & SWP_NOCLIENTMOVE)) {
        SendMessageW(hWnd, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(wp->x + client.left),
                                static_cast<WORD>(wp->y + client.top)));
      }
      if (!(wp->flags & SWP_NOCLIENTSIZE)) {
        WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED;
        SendMessageW(hWnd, WM_SIZE, kind,
                     MAKELPARAM(static_cast<WORD>(client.right - client.left),
                                static_cast<WORD>(client.bottom - client.top)));
      }
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        Hold hold(UserLock());
        brush = platform::user::ClassBackground(*window);
      }
      if (!brush || !wParam)
        return 0;
      RECT client;
      GetClientRect(hWnd, &client);
      // A class brush may be a system colour index plus one.
      auto index = reinterpret_cast<uintptr_t>(brush);
      if (index <= COLOR_HOTLIGHT + 1) {
        HBRUSH solid =
            CreateSolidBrush(GetSysColor(static_cast<int>(index) - 1));
        FillRect(reinterpret_cast<HDC>(wParam), &client, solid);
        DeleteObject(solid);
      } else {
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      }
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_NCLBUTTONDOWN: {
      int hit = static_cast<int>(wParam);
      if (hit == HTCAPTION)
        SendMessageW(hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
        SendMessageW(hWnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lParam);
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION) {
        DWORD style;
        {
          Hold hold(UserLock());
          style = window->style;
        }
        if (style & WS_MAXIMIZEBOX)
          SendMessageW(hWnd, WM_SYSCOMMAND,
                       (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE,
                       lParam);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageW(hWnd, WM_CLOSE, 0, 0);
          break;
        case SC_SIZE:
          platform::user::RunSizeMoveLoop(hWnd, static_cast<int>(wParam & 0xF),
                                          lParam);
          break;
        case SC_MOVE:
          platform::user::RunSizeMoveLoop(hWnd, 0, lParam);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hWnd, SW_MAXIMIZE);
          break;
        case SC_MINIMIZE:
          ShowWindow(hWnd, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hWnd, SW_RESTORE);
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window's top-level window.
      if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
        HWND root = GetAncestor(hWnd, GA_ROOT);
        SendMessageW(root ? root : hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hWnd)
        ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU: {
      // Passed up to the parent of a child window.
      HWND parent;
      {
        Hold hold(UserLock());
        parent = (window->style & WS_CHILD) ? window->parent : nullptr;
      }
      if (parent)
        return SendMessageW(parent, Msg, wParam, lParam);
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;
  }
  return 0;
}

}  // extern "C"
