// Showing, placing, stacking and painting windows, layered and shaped
// windows. Declarations are ours, from the public documentation; the
// notifications each call sends follow the documented order:
//
// - SetWindowPos / MoveWindow / EndDeferWindowPos: WM_WINDOWPOSCHANGING
//   (mutable WINDOWPOS; DefWindowProcW sends WM_GETMINMAXINFO for
//   WS_THICKFRAME windows and clamps the size), WM_NCCALCSIZE when the size
//   changes or SWP_FRAMECHANGED, WM_WINDOWPOSCHANGED (DefWindowProcW sends
//   WM_MOVE, then WM_SIZE). Showing or hiding through SWP_SHOWWINDOW /
//   SWP_HIDEWINDOW sends no WM_SHOWWINDOW (ShowWindow does).
// - ShowWindow: WM_SHOWWINDOW, then the SetWindowPos messages with the
//   activation (WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, focus) and
//   WM_NCPAINT in between. Maximising sends WM_GETMINMAXINFO first, whose
//   ptMaxPosition/ptMaxSize (relative to the monitor's work area) give the
//   maximised rectangle.
// - Top-level z-order: top-most windows above the others; an owned window
//   stays above its owner (moving the owner to the top brings its owned
//   windows along, above it).
// - Painting: an update region per window, in client coordinates. WM_PAINT
//   is generated only when the queue holds nothing else but timers;
//   BeginPaint sends WM_ERASEBKGND when an erase is pending and validates.
//   UpdateWindow sends WM_PAINT at once when the region is not empty.
// - Layered windows: after UpdateLayeredWindow the window shows the given
//   pixels (premultiplied, ULW_ALPHA: per-pixel alpha times the blend's
//   constant alpha) instead of its DC's; a pixel of alpha 0 does not take
//   the mouse. WS_EX_LAYERED|WS_EX_TRANSPARENT windows take no mouse at all.

#ifndef PLATFORM_WINDOW_MANAGER_H_
#define PLATFORM_WINDOW_MANAGER_H_

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Showing.

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// WM_SHOWWINDOW lParam.
#define SW_PARENTCLOSING 1
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

// Returns whether the window was visible before.
PLATFORM_EXPORT BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
PLATFORM_EXPORT BOOL WINAPI IsIconic(HWND hWnd);
PLATFORM_EXPORT BOOL WINAPI IsZoomed(HWND hWnd);

// ---------------------------------------------------------------------------
// Position, size and z-order.

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
// In WM_WINDOWPOSCHANGED: the client area kept its size / position.
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DRAWFRAME SWP_FRAMECHANGED

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagNCCALCSIZE_PARAMS {
  RECT rgrc[3];
  PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

PLATFORM_EXPORT BOOL WINAPI SetWindowPos(HWND hWnd,
                                         HWND hWndInsertAfter,
                                         int X,
                                         int Y,
                                         int cx,
                                         int cy,
                                         UINT uFlags);
PLATFORM_EXPORT BOOL WINAPI
MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
PLATFORM_EXPORT BOOL WINAPI BringWindowToTop(HWND hWnd);

typedef struct PlatformDeferredPositions* HDWP;
// The positions are applied in order by EndDeferWindowPos; a bad window in
// DeferWindowPos frees the structure and returns NULL.
PLATFORM_EXPORT HDWP WINAPI BeginDeferWindowPos(int nNumWindows);
PLATFORM_EXPORT HDWP WINAPI DeferWindowPos(HDWP hWinPosInfo,
                                           HWND hWnd,
                                           HWND hWndInsertAfter,
                                           int x,
                                           int y,
                                           int cx,
                                           int cy,
                                           UINT uFlags);
PLATFORM_EXPORT BOOL WINAPI EndDeferWindowPos(HDWP hWinPosInfo);

#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
#define WPF_ASYNCWINDOWPLACEMENT 0x0004

// rcNormalPosition is in workspace coordinates (relative to the primary
// monitor's work area) for windows without WS_EX_TOOLWINDOW.
typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;

PLATFORM_EXPORT BOOL WINAPI GetWindowPlacement(HWND hWnd,
                                               WINDOWPLACEMENT* lpwndpl);
PLATFORM_EXPORT BOOL WINAPI SetWindowPlacement(HWND hWnd,
                                               const WINDOWPLACEMENT* lpwndpl);

// ---------------------------------------------------------------------------
// Rectangles and coordinates.

PLATFORM_EXPORT BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
PLATFORM_EXPORT BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
PLATFORM_EXPORT BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
PLATFORM_EXPORT BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
PLATFORM_EXPORT int WINAPI MapWindowPoints(HWND hWndFrom,
                                           HWND hWndTo,
                                           LPPOINT lpPoints,
                                           UINT cPoints);
PLATFORM_EXPORT BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect,
                                               DWORD dwStyle,
                                               BOOL bMenu,
                                               DWORD dwExStyle);

PLATFORM_EXPORT BOOL WINAPI
SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
PLATFORM_EXPORT BOOL WINAPI SetRectEmpty(LPRECT lprc);
PLATFORM_EXPORT BOOL WINAPI IsRectEmpty(const RECT* lprc);
PLATFORM_EXPORT BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
PLATFORM_EXPORT BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
PLATFORM_EXPORT BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
PLATFORM_EXPORT BOOL WINAPI IntersectRect(LPRECT lprcDst,
                                          const RECT* lprcSrc1,
                                          const RECT* lprcSrc2);
PLATFORM_EXPORT BOOL WINAPI UnionRect(LPRECT lprcDst,
                                      const RECT* lprcSrc1,
                                      const RECT* lprcSrc2);
PLATFORM_EXPORT BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);

// ---------------------------------------------------------------------------
// The tree.

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

PLATFORM_EXPORT HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
PLATFORM_EXPORT HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
PLATFORM_EXPORT HWND WINAPI GetTopWindow(HWND hWnd);
PLATFORM_EXPORT BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
// Keeps the window's position relative to its (new) parent's client area.
PLATFORM_EXPORT HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
// The deepest visible, enabled window under the point whose WM_NCHITTEST
// does not answer HTTRANSPARENT (a disabled child gives its parent).
PLATFORM_EXPORT HWND WINAPI WindowFromPoint(POINT Point);
// Sends WM_CANCELMODE when disabling, then WM_ENABLE; returns whether the
// window was disabled before.
PLATFORM_EXPORT BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
PLATFORM_EXPORT BOOL WINAPI IsWindowEnabled(HWND hWnd);

// ---------------------------------------------------------------------------
// Painting.

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// hWnd NULL: every top-level window of the process. The children the area
// reaches are invalidated too unless the window has WS_CLIPCHILDREN
// (RedrawWindow: RDW_ALLCHILDREN always, RDW_NOCHILDREN never); the parent
// gets its WM_PAINT first.
PLATFORM_EXPORT BOOL WINAPI InvalidateRect(HWND hWnd,
                                           const RECT* lpRect,
                                           BOOL bErase);
PLATFORM_EXPORT BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
PLATFORM_EXPORT BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
PLATFORM_EXPORT BOOL WINAPI ValidateRgn(HWND hWnd, HRGN hRgn);
PLATFORM_EXPORT BOOL WINAPI RedrawWindow(HWND hWnd,
                                         const RECT* lprcUpdate,
                                         HRGN hrgnUpdate,
                                         UINT flags);
PLATFORM_EXPORT BOOL WINAPI GetUpdateRect(HWND hWnd,
                                          LPRECT lpRect,
                                          BOOL bErase);
PLATFORM_EXPORT int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
PLATFORM_EXPORT BOOL WINAPI UpdateWindow(HWND hWnd);
PLATFORM_EXPORT HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
PLATFORM_EXPORT BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010

// Moves the pixels of |prcScroll| (client coordinates; NULL: the client
// area) by (dx, dy); only pixels inside |prcClip| (NULL: the client area)
// change. The part of the scrolled area no moved pixel covers is the update
// region, copied into |hrgnUpdate| and bounded by |prcUpdate| when given and
// invalidated with SW_INVALIDATE (erased too with SW_ERASE).
// SW_SCROLLCHILDREN moves the children that meet |prcScroll| as well;
// SW_SMOOTHSCROLL scrolls at once. Answers the update region's complexity
// (NULLREGION, SIMPLEREGION, COMPLEXREGION), ERROR on failure.
PLATFORM_EXPORT int WINAPI ScrollWindowEx(HWND hWnd,
                                          int dx,
                                          int dy,
                                          const RECT* prcScroll,
                                          const RECT* prcClip,
                                          HRGN hrgnUpdate,
                                          LPRECT prcUpdate,
                                          UINT flags);

// Scroll bar ids and arrow states, as a text host receives them.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003

// ---------------------------------------------------------------------------
// Layered and shaped windows.

#define ULW_COLORKEY 0x00000001
#define ULW_ALPHA 0x00000002
#define ULW_OPAQUE 0x00000004
#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

// Needs WS_EX_LAYERED. pptDst/psize NULL keep the window's position and
// size; hdcSrc's selected 32-bit bitmap gives the pixels from pptSrc.
// ULW_COLORKEY is not provided (ERROR_CALL_NOT_IMPLEMENTED).
PLATFORM_EXPORT BOOL WINAPI UpdateLayeredWindow(HWND hWnd,
                                                HDC hdcDst,
                                                POINT* pptDst,
                                                SIZE* psize,
                                                HDC hdcSrc,
                                                POINT* pptSrc,
                                                COLORREF crKey,
                                                BLENDFUNCTION* pblend,
                                                DWORD dwFlags);
typedef struct tagUPDATELAYEREDWINDOWINFO {
  DWORD cbSize;
  HDC hdcDst;
  const POINT* pptDst;
  const SIZE* psize;
  HDC hdcSrc;
  const POINT* pptSrc;
  COLORREF crKey;
  const BLENDFUNCTION* pblend;
  DWORD dwFlags;
  const RECT* prcDirty;
} UPDATELAYEREDWINDOWINFO, *PUPDATELAYEREDWINDOWINFO;

// UpdateLayeredWindow's arguments in one structure. prcDirty (window
// coordinates), when given, is the only part of the source that changed
// since the window's last update at the same size and alpha: only it is
// copied and shown, and nothing else is looked at. Without it the whole
// source is compared with what the window shows.
PLATFORM_EXPORT BOOL WINAPI
UpdateLayeredWindowIndirect(HWND hwnd, const UPDATELAYEREDWINDOWINFO* pULWInfo);
// LWA_ALPHA only: the window's DC pixels shown with a constant alpha.
PLATFORM_EXPORT BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd,
                                                       COLORREF crKey,
                                                       BYTE bAlpha,
                                                       DWORD dwFlags);
// The window takes ownership of hRgn (window coordinates); NULL removes
// the shape.
PLATFORM_EXPORT int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the shape into hRgn; ERROR (0) when the window has none.
PLATFORM_EXPORT int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn);

// The display's own window behind a top-level window (an X window id on a
// display), so another toolkit's window can be embedded into it; FALSE for
// child windows, before the display shows the window, and headless.
PLATFORM_EXPORT BOOL PlatformGetDisplayWindow(HWND top_level,
                                              ULONG_PTR* display_window);

// Posts |message| (wParam and lParam 0) to |hwnd| whenever one of its
// ancestors has moved, been sized, shown, hidden or given a new parent: a
// child window keeping another toolkit's window over itself must follow its
// place and visibility in its top-level window, and WM_WINDOWPOSCHANGED
// reaches only the window that changed. |message| 0 stops the notices.
// FALSE (ERROR_INVALID_WINDOW_HANDLE) for a window that does not exist.
PLATFORM_EXPORT BOOL PlatformWatchAncestors(HWND hwnd, UINT message);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_WINDOW_MANAGER_H_
