// Mouse and keyboard input, activation, focus, capture, cursors, the caret
// and the input method calls. Declarations are ours, from the public
// documentation.
//
// How a mouse event reaches a window: without capture, the windows under
// the pointer are asked WM_NCHITTEST top-most first (HTTRANSPARENT passes
// the event to the window below; WS_EX_LAYERED|WS_EX_TRANSPARENT windows
// and fully transparent pixels of layered windows are skipped without
// asking). A button press on a window of an inactive top-level window
// sends WM_MOUSEACTIVATE (MA_NOACTIVATE* keeps it inactive, *ANDEAT drops
// the press). Then WM_SETCURSOR (hit code, mouse message), then the client
// message (client coordinates, MK_ flags) or the non-client one (WM_NC*,
// hit code, screen coordinates) is queued as input. With capture every
// event goes to the capture window as a client message. Wheel messages go
// to the focus window, in screen coordinates.
//
// Key events go to the focus window (the active window when none has the
// focus): WM_SYSKEYDOWN/UP while Alt is down (and for F10), WM_KEYDOWN/UP
// otherwise. GetAsyncKeyState reads the state as the events arrive;
// GetKeyState and GetKeyboardState the state as of the last key or mouse
// message the thread retrieved.

#ifndef PLATFORM_INPUT_H_
#define PLATFORM_INPUT_H_

#include "platform/types.h"
#include "platform/user.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Messages and codes.

#define WM_CANCELMODE 0x001F
#define WM_CHILDACTIVATE 0x0022
#define WM_CONTEXTMENU 0x007B
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_NCXBUTTONDOWN 0x00AB
#define WM_NCXBUTTONUP 0x00AC
#define WM_NCXBUTTONDBLCLK 0x00AD
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_NCMOUSEHOVER 0x02A0
#define WM_MOUSEHOVER 0x02A1
#define WM_NCMOUSELEAVE 0x02A2
#define WM_IME_SETCONTEXT 0x0281
#define WM_IME_NOTIFY 0x0282
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_IME_CHAR 0x0286

#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20

// WM_SIZING wParam.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040

#define XBUTTON1 0x0001
#define XBUTTON2 0x0002
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))

#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// ---------------------------------------------------------------------------
// Activation, focus and capture.

PLATFORM_EXPORT HWND WINAPI SetActiveWindow(HWND hWnd);
PLATFORM_EXPORT HWND WINAPI GetActiveWindow(void);
PLATFORM_EXPORT BOOL WINAPI SetForegroundWindow(HWND hWnd);
PLATFORM_EXPORT HWND WINAPI GetForegroundWindow(void);
// Input of two threads of this process is always shared: TRUE.
PLATFORM_EXPORT BOOL WINAPI AttachThreadInput(DWORD idAttach,
                                              DWORD idAttachTo,
                                              BOOL fAttach);
// Activates the window's top-level window first; WM_KILLFOCUS (wParam: the
// new focus) to the old focus, then WM_SETFOCUS (wParam: the old one).
PLATFORM_EXPORT HWND WINAPI SetFocus(HWND hWnd);
PLATFORM_EXPORT HWND WINAPI GetFocus(void);
// WM_CAPTURECHANGED (lParam: the new capture window) to the one losing it.
PLATFORM_EXPORT HWND WINAPI SetCapture(HWND hWnd);
PLATFORM_EXPORT BOOL WINAPI ReleaseCapture(void);
PLATFORM_EXPORT HWND WINAPI GetCapture(void);

#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

// TME_LEAVE: one WM_MOUSELEAVE (WM_NCMOUSELEAVE with TME_NONCLIENT) when the
// pointer leaves the window's client (non-client) area; re-arm after it.
// When the pointer is not there already, the message is posted at once.
// TME_HOVER is not provided (ERROR_CALL_NOT_IMPLEMENTED).
PLATFORM_EXPORT BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
// Captures the mouse and waits for it to leave the drag rectangle
// (SM_CXDRAG x SM_CYDRAG around pt) with the left button down: TRUE; a
// release of the button or Escape: FALSE.
PLATFORM_EXPORT BOOL WINAPI DragDetect(HWND hwnd, POINT pt);
PLATFORM_EXPORT UINT WINAPI GetDoubleClickTime(void);

// ---------------------------------------------------------------------------
// Keys.

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05
#define VK_XBUTTON2 0x06
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_VOLUME_MUTE 0xAD
#define VK_VOLUME_DOWN 0xAE
#define VK_VOLUME_UP 0xAF
#define VK_MEDIA_NEXT_TRACK 0xB0
#define VK_MEDIA_PREV_TRACK 0xB1
#define VK_MEDIA_STOP 0xB2
#define VK_MEDIA_PLAY_PAUSE 0xB3
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2
#define VK_PROCESSKEY 0xE5

// Flags in the high word of a key message's lParam.
#define KF_EXTENDED 0x0100
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// The high bit: down; the low bit: toggled (Caps Lock on).
PLATFORM_EXPORT SHORT WINAPI GetKeyState(int nVirtKey);
// The high bit: down now; the low bit: pressed since the last call.
PLATFORM_EXPORT SHORT WINAPI GetAsyncKeyState(int vKey);
PLATFORM_EXPORT BOOL WINAPI GetKeyboardState(PBYTE lpKeyState);

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// The layer's keyboard is a US layout (see PlatformHeadlessSetKeyboard for
// the international one with dead keys).
PLATFORM_EXPORT UINT WINAPI MapVirtualKeyW(UINT uCode, UINT uMapType);
PLATFORM_EXPORT int WINAPI GetKeyNameTextW(LONG lParam,
                                           LPWSTR lpString,
                                           int cchSize);

// ---------------------------------------------------------------------------
// Cursors.

#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#endif

#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)

// hInstance NULL: the system cursors above (one shared handle each, never
// destroyed); anything else fails with ERROR_RESOURCE_NAME_NOT_FOUND.
PLATFORM_EXPORT HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance,
                                           LPCWSTR lpCursorName);
PLATFORM_EXPORT HCURSOR WINAPI SetCursor(HCURSOR hCursor);
PLATFORM_EXPORT HCURSOR WINAPI GetCursor(void);
PLATFORM_EXPORT BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
// Moves the pointer as a person would (mouse messages follow).
PLATFORM_EXPORT BOOL WINAPI SetCursorPos(int X, int Y);
// The pointer stays inside the rectangle (NULL: anywhere).
PLATFORM_EXPORT BOOL WINAPI ClipCursor(const RECT* lpRect);
PLATFORM_EXPORT BOOL WINAPI GetClipCursor(LPRECT lpRect);
PLATFORM_EXPORT int WINAPI ShowCursor(BOOL bShow);

// ---------------------------------------------------------------------------
// The caret: one per thread's input, kept for the window that made it.

PLATFORM_EXPORT BOOL WINAPI CreateCaret(HWND hWnd,
                                        HBITMAP hBitmap,
                                        int nWidth,
                                        int nHeight);
PLATFORM_EXPORT BOOL WINAPI DestroyCaret(void);
PLATFORM_EXPORT BOOL WINAPI ShowCaret(HWND hWnd);
PLATFORM_EXPORT BOOL WINAPI HideCaret(HWND hWnd);
PLATFORM_EXPORT BOOL WINAPI SetCaretPos(int X, int Y);
PLATFORM_EXPORT BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
PLATFORM_EXPORT UINT WINAPI GetCaretBlinkTime(void);

// ---------------------------------------------------------------------------
// Input method: there is no composition on this platform; contexts and
// composition windows are recorded so callers and tests can read them.

typedef struct PlatformInputContext* HIMC;

#define CFS_DEFAULT 0x0000
#define CFS_RECT 0x0001
#define CFS_POINT 0x0002
#define CFS_FORCE_POSITION 0x0020
#define IMN_OPENCANDIDATE 0x0005

typedef struct tagCOMPOSITIONFORM {
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
} COMPOSITIONFORM, *LPCOMPOSITIONFORM;

PLATFORM_EXPORT HIMC WINAPI ImmGetContext(HWND hWnd);
PLATFORM_EXPORT BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC hIMC);
// Returns the window's previous context; NULL detaches the input method.
PLATFORM_EXPORT HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC);
PLATFORM_EXPORT BOOL WINAPI
ImmSetCompositionWindow(HIMC hIMC, LPCOMPOSITIONFORM lpCompForm);
PLATFORM_EXPORT BOOL WINAPI
ImmGetCompositionWindow(HIMC hIMC, LPCOMPOSITIONFORM lpCompForm);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_INPUT_H_
