// The window and message core of the platform layer: window classes,
// windows, per-thread message queues, sent and posted messages, waits that
// include the queue, window/thread timers and multimedia timers. Names,
// signatures, constants and documented behaviour are the platform's
// (platform/DESIGN.md); declarations and implementation are ours
// (platform/user/).
//
// Notes on this platform:
// - Window handles are checked (values below 2^31, multiples of four; a
//   destroyed window's handle fails with ERROR_INVALID_WINDOW_HANDLE and is
//   not issued again soon). Top-level and message-only windows take theirs
//   from a directory shared by the user's processes, so such a handle means
//   the same window in every process of the user (it may be stored in 32
//   bits and read by another process); child windows take theirs from the
//   layer's handle table.
// - One message queue per thread, created at the first call that needs it
//   (creating a window, peeking, getting, waiting, setting a timer, ...).
//   PostThreadMessageW to a thread without a queue fails with
//   ERROR_INVALID_THREAD_ID, as on the platform.
// - Retrieval order: messages sent from other threads are delivered first
//   (to their window procedures, inside PeekMessageW/GetMessageW/
//   WaitMessage/SendMessageW), then posted messages in the order they were
//   posted, then input, then WM_QUIT (once PostQuitMessage was called and no
//   posted message is left), then WM_PAINT, then WM_TIMER (generated only
//   when nothing else is there).
// - Windows of the user's other processes (platform/DESIGN.md): FindWindowW
//   and FindWindowExW(NULL or HWND_MESSAGE, NULL, ...) search this process
//   first, then the others (class names, not atoms). IsWindow,
//   GetWindowThreadProcessId, SendMessageW, SendMessageTimeoutW,
//   SendNotifyMessageW and PostMessageW take their handles. Only messages
//   whose parameters are numbers cross (WM_USER and up, registered messages,
//   WM_CLOSE, WM_NULL, WM_COMMAND, WM_SYSCOMMAND, WM_HOTKEY, key and mouse
//   messages, ...), and WM_COPYDATA, whose cbData bytes are copied (lpData
//   points at the copy in the receiver while it handles the message).
//   Sending another system message fails with ERROR_ACCESS_DENIED; posting
//   it, or posting WM_COPYDATA, with ERROR_MESSAGE_SYNC_ONLY. A sent message
//   is delivered as one from another thread (the sender serves messages
//   sent to its own thread meanwhile); when the receiving process ends
//   first, the send fails with ERROR_INVALID_WINDOW_HANDLE. SMTO_ABORTIFHUNG
//   is not told apart from the time-out for them. Other calls (text, class
//   name, long values) fail on another process's window with
//   ERROR_INVALID_WINDOW_HANDLE.
// - Showing, placing, stacking and painting windows are in
//   window_manager.h, input, focus and capture in input.h, monitors and
//   metrics in display.h. The headless backend composes the shown windows
//   on an in-memory screen that tests read back (headless.h).

#ifndef PLATFORM_USER_H_
#define PLATFORM_USER_H_

#include "platform/kernel.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef DWORD_PTR* PDWORD_PTR;

#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// ---------------------------------------------------------------------------
// Window classes.

typedef struct tagWNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
#define CS_DROPSHADOW 0x00020000

// Classes are per process, keyed by name (case-insensitive) and instance.
// A second registration of the same name and instance fails with
// ERROR_CLASS_ALREADY_EXISTS. Returns the class atom (0xC000 and up).
PLATFORM_EXPORT ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx);
PLATFORM_EXPORT ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
// Fails with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while a
// window of the class exists.
PLATFORM_EXPORT BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName,
                                             HINSTANCE hInstance);
PLATFORM_EXPORT BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance,
                                            LPCWSTR lpszClass,
                                            LPWNDCLASSEXW lpwcx);
PLATFORM_EXPORT BOOL WINAPI GetClassInfoW(HINSTANCE hInstance,
                                          LPCWSTR lpClassName,
                                          LPWNDCLASSW lpWndClass);
PLATFORM_EXPORT int WINAPI GetClassNameW(HWND hWnd,
                                         LPWSTR lpClassName,
                                         int nMaxCount);

// ---------------------------------------------------------------------------
// Windows.

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW                                                   \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | \
   WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CW_USEDEFAULT ((int)0x80000000)

// Special window handles.
#define HWND_DESKTOP ((HWND)0)
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

typedef struct tagSTYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// Sends, before returning: WM_NCCREATE (lParam: the CREATESTRUCTW whose
// lpCreateParams is lpParam; FALSE ends the creation), WM_NCCALCSIZE,
// WM_CREATE (-1 ends the creation), WM_SIZE and WM_MOVE. hWndParent
// HWND_MESSAGE makes a message-only window. Fails with
// ERROR_CANNOT_FIND_WND_CLASS, ERROR_INVALID_WINDOW_HANDLE (parent).
// The class is looked up by name for hInstance, then among CS_GLOBALCLASS
// classes, then by name alone.
PLATFORM_EXPORT HWND WINAPI CreateWindowExW(DWORD dwExStyle,
                                            LPCWSTR lpClassName,
                                            LPCWSTR lpWindowName,
                                            DWORD dwStyle,
                                            int X,
                                            int Y,
                                            int nWidth,
                                            int nHeight,
                                            HWND hWndParent,
                                            HMENU hMenu,
                                            HINSTANCE hInstance,
                                            LPVOID lpParam);
// Destroys the window's owned windows first, then sends WM_DESTROY to the
// window and then to its children (parent first), WM_NCDESTROY to the
// children and last to the window; nothing is sent after WM_NCDESTROY. The
// window's timers and posted messages go with it. Safe from inside the
// window's own procedure (the handle is invalid once DestroyWindow
// returns). Only the window's own thread may destroy it
// (ERROR_ACCESS_DENIED).
PLATFORM_EXPORT BOOL WINAPI DestroyWindow(HWND hWnd);
PLATFORM_EXPORT BOOL WINAPI IsWindow(HWND hWnd);
// Top-level windows of this process, most recently created first; NULL
// arguments match any. Message-only windows are found through
// FindWindowExW(HWND_MESSAGE, ...).
PLATFORM_EXPORT HWND WINAPI FindWindowW(LPCWSTR lpClassName,
                                        LPCWSTR lpWindowName);
PLATFORM_EXPORT HWND WINAPI FindWindowExW(HWND hWndParent,
                                          HWND hWndChildAfter,
                                          LPCWSTR lpszClass,
                                          LPCWSTR lpszWindow);
PLATFORM_EXPORT DWORD WINAPI GetWindowThreadProcessId(HWND hWnd,
                                                      LPDWORD lpdwProcessId);
// The parent of a child window, the owner of a top-level window, else NULL.
PLATFORM_EXPORT HWND WINAPI GetParent(HWND hWnd);
PLATFORM_EXPORT HWND WINAPI GetDesktopWindow(void);
PLATFORM_EXPORT BOOL WINAPI IsWindowVisible(HWND hWnd);

// Window text through WM_SETTEXT / WM_GETTEXT (DefWindowProcW keeps it).
PLATFORM_EXPORT BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
PLATFORM_EXPORT int WINAPI GetWindowTextW(HWND hWnd,
                                          LPWSTR lpString,
                                          int nMaxCount);
PLATFORM_EXPORT int WINAPI GetWindowTextLengthW(HWND hWnd);

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// Indexes >= 0 address the class's cbWndExtra bytes (ERROR_INVALID_INDEX
// past them). Setting GWL_STYLE/GWL_EXSTYLE sends WM_STYLECHANGING and
// WM_STYLECHANGED. A result of 0 is told from a failure by the last error.
PLATFORM_EXPORT LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
PLATFORM_EXPORT LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd,
                                                  int nIndex,
                                                  LONG_PTR dwNewLong);
PLATFORM_EXPORT LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
PLATFORM_EXPORT LONG WINAPI SetWindowLongW(HWND hWnd,
                                           int nIndex,
                                           LONG dwNewLong);

PLATFORM_EXPORT LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc,
                                               HWND hWnd,
                                               UINT Msg,
                                               WPARAM wParam,
                                               LPARAM lParam);
// The default handling: WM_NCCREATE answers TRUE, WM_CLOSE destroys the
// window, WM_SETTEXT/WM_GETTEXT/WM_GETTEXTLENGTH keep the text,
// WM_NCCALCSIZE takes the style's frame off, WM_NCHITTEST answers from the
// frame (sizing borders, caption, client), WM_SETCURSOR asks a child's
// parent first, then sets the class cursor in the client area and the
// sizing cursors on the borders, WM_MOUSEACTIVATE asks a child's parent,
// then MA_ACTIVATE, WM_NCACTIVATE answers TRUE, WM_ACTIVATE sets the focus
// to the window (unless minimised), WM_WINDOWPOSCHANGING sends
// WM_GETMINMAXINFO to sizable and overlapped windows and holds the size to
// its tracking limits, WM_WINDOWPOSCHANGED sends WM_MOVE then WM_SIZE for
// what changed, WM_ERASEBKGND fills with the class brush (answering 1),
// WM_PAINT validates through BeginPaint/EndPaint, WM_NCLBUTTONDOWN on the
// caption or a border starts the move or size loop (WM_SYSCOMMAND), a
// double click on the caption maximises or restores, WM_SYSCOMMAND runs
// the size and move loops (WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, WM_SIZING or
// WM_MOVING per move, WM_EXITSIZEMOVE; Escape puts the window back) and
// SC_MAXIMIZE/SC_MINIMIZE/SC_RESTORE/SC_CLOSE, Alt+F4 (WM_SYSKEYDOWN)
// sends SC_CLOSE to the top-level window, WM_CANCELMODE releases the
// window's capture, wheel messages and WM_CONTEXTMENU go up to a child's
// parent, WM_QUERYENDSESSION answers TRUE; everything else answers 0.
PLATFORM_EXPORT LRESULT WINAPI DefWindowProcW(HWND hWnd,
                                              UINT Msg,
                                              WPARAM wParam,
                                              LPARAM lParam);

// ---------------------------------------------------------------------------
// Messages.

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

// The header of a WM_NOTIFY (and of a text host's notification data).
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_DISPLAYCHANGE 0x007E
#define WM_SETTINGCHANGE 0x001A
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_UNICHAR 0x0109
// WM_UNICHAR's wParam asking whether the window takes WM_UNICHAR.
#define UNICODE_NOCHAR 0xFFFF
#define WM_KEYLAST 0x0109
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_XBUTTONDBLCLK 0x020D
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_MOUSELEAVE 0x02A3
#define WM_HOTKEY 0x0312
#define WM_USER 0x0400
#define WM_APP 0x8000

#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS \
  (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT \
  (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

#define PM_QS_INPUT (QS_INPUT << 16)
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define PM_QS_PAINT (QS_PAINT << 16)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)

#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020

#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
#define ISMEX_REPLIED 0x00000008

// Posts to the window's thread (hWnd NULL: a thread message to the calling
// thread). FALSE with ERROR_INVALID_WINDOW_HANDLE for a bad window,
// ERROR_NOT_ENOUGH_QUOTA when the queue holds 10000 posted messages.
PLATFORM_EXPORT BOOL WINAPI PostMessageW(HWND hWnd,
                                         UINT Msg,
                                         WPARAM wParam,
                                         LPARAM lParam);
PLATFORM_EXPORT BOOL WINAPI PostThreadMessageW(DWORD idThread,
                                               UINT Msg,
                                               WPARAM wParam,
                                               LPARAM lParam);
// Same thread: a direct call of the window procedure. Another thread: the
// message is queued for that thread, which delivers it when it next peeks,
// gets or waits for messages; meanwhile the caller delivers messages sent to
// its own thread, so two threads sending to each other do not deadlock.
PLATFORM_EXPORT LRESULT WINAPI SendMessageW(HWND hWnd,
                                            UINT Msg,
                                            WPARAM wParam,
                                            LPARAM lParam);
// As SendMessageW with a time-out (0 with ERROR_TIMEOUT); SMTO_BLOCK does
// not deliver incoming sent messages while waiting.
PLATFORM_EXPORT LRESULT WINAPI SendMessageTimeoutW(HWND hWnd,
                                                   UINT Msg,
                                                   WPARAM wParam,
                                                   LPARAM lParam,
                                                   UINT fuFlags,
                                                   UINT uTimeout,
                                                   PDWORD_PTR lpdwResult);
// Queued like a sent message for another thread, without waiting.
PLATFORM_EXPORT BOOL WINAPI SendNotifyMessageW(HWND hWnd,
                                               UINT Msg,
                                               WPARAM wParam,
                                               LPARAM lParam);
PLATFORM_EXPORT BOOL WINAPI ReplyMessage(LRESULT lResult);
PLATFORM_EXPORT BOOL WINAPI InSendMessage(void);
PLATFORM_EXPORT DWORD WINAPI InSendMessageEx(LPVOID lpReserved);

// Returns 0 for WM_QUIT, -1 on error (a window filter that is not a window
// of this thread), else nonzero. hWnd (HWND)-1 takes thread messages only.
// WM_QUIT is returned whatever the filters.
PLATFORM_EXPORT BOOL WINAPI GetMessageW(LPMSG lpMsg,
                                        HWND hWnd,
                                        UINT wMsgFilterMin,
                                        UINT wMsgFilterMax);
PLATFORM_EXPORT BOOL WINAPI PeekMessageW(LPMSG lpMsg,
                                         HWND hWnd,
                                         UINT wMsgFilterMin,
                                         UINT wMsgFilterMax,
                                         UINT wRemoveMsg);
// Posts WM_CHAR (WM_SYSCHAR for WM_SYSKEYDOWN) for a key that makes a
// character on the keyboard layout with the key state as of that message:
// Shift, Caps Lock (letters only), Ctrl combinations as control codes.
// A dead key posts WM_DEADCHAR and combines with the next key. TRUE for
// key messages.
PLATFORM_EXPORT BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// Calls the window procedure (or the TIMERPROC of a WM_TIMER); thread
// messages (hwnd NULL) are not dispatched (0).
PLATFORM_EXPORT LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
// High word: the kinds of messages in the queue; low word: the kinds that
// arrived since the last GetQueueStatus, GetMessageW or PeekMessageW.
PLATFORM_EXPORT DWORD WINAPI GetQueueStatus(UINT flags);
PLATFORM_EXPORT BOOL WINAPI GetInputState(void);
// Returns when a message arrives that the thread has not yet seen through
// GetQueueStatus/GetMessageW/PeekMessageW; delivers sent messages.
PLATFORM_EXPORT BOOL WINAPI WaitMessage(void);
// Waits for the handles and for input of dwWakeMask in the calling thread's
// queue (WAIT_OBJECT_0 + nCount). Without MWMO_INPUTAVAILABLE only input
// that arrived since the last look at the queue counts. Sent messages are
// not delivered here (QS_SENDMESSAGE reports them).
PLATFORM_EXPORT DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD nCount,
                                                         const HANDLE* pHandles,
                                                         DWORD dwMilliseconds,
                                                         DWORD dwWakeMask,
                                                         DWORD dwFlags);
PLATFORM_EXPORT DWORD WINAPI MsgWaitForMultipleObjects(DWORD nCount,
                                                       const HANDLE* pHandles,
                                                       BOOL fWaitAll,
                                                       DWORD dwMilliseconds,
                                                       DWORD dwWakeMask);
PLATFORM_EXPORT void WINAPI PostQuitMessage(int nExitCode);

// Message-filter hooks. Only WH_MSGFILTER is provided, and only for a
// thread of this process (dwThreadId 0, a hook of every thread, fails with
// ERROR_CALL_NOT_IMPLEMENTED, as does every other kind of hook); hMod is not
// looked at. A hook runs on its thread, inside that thread's CallMsgFilterW,
// newest first; CallNextHookEx (hhk is not looked at) hands the message to
// the next older one and answers 0 past the last. A hook removed while the
// chain runs is skipped from then on.
#define WH_MSGFILTER (-1)
#define WH_MIN (-1)
#define WH_MAX 14
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2
#define MSGF_USER 4096
PLATFORM_DECLARE_HANDLE(HHOOK);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
PLATFORM_EXPORT HHOOK WINAPI SetWindowsHookExW(int idHook,
                                               HOOKPROC lpfn,
                                               HINSTANCE hMod,
                                               DWORD dwThreadId);
PLATFORM_EXPORT BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
PLATFORM_EXPORT LRESULT WINAPI CallNextHookEx(HHOOK hhk,
                                              int nCode,
                                              WPARAM wParam,
                                              LPARAM lParam);
// Runs the calling thread's WH_MSGFILTER hooks with nCode, wParam 0 and
// lParam the message; TRUE when one of them answered non-zero (the message
// was handled and is not to be dispatched). FALSE without hooks.
PLATFORM_EXPORT BOOL WINAPI CallMsgFilterW(LPMSG lpMsg, int nCode);
// 0xC000..0xFFFF, the same number for the same name (case-insensitive) in
// this process.
PLATFORM_EXPORT UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString);
PLATFORM_EXPORT LONG WINAPI GetMessageTime(void);
PLATFORM_EXPORT DWORD WINAPI GetMessagePos(void);

// ---------------------------------------------------------------------------
// Window and thread timers.

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// hWnd NULL: a thread timer (the id returned is new unless nIDEvent names a
// thread timer of this thread, which is then replaced). Elapse times are
// clamped to 10 ms .. USER_TIMER_MAXIMUM. WM_TIMER (wParam: id, lParam: the
// TIMERPROC) is generated when the timer is due and the queue holds nothing
// else; missed periods are not made up.
PLATFORM_EXPORT UINT_PTR WINAPI SetTimer(HWND hWnd,
                                         UINT_PTR nIDEvent,
                                         UINT uElapse,
                                         TIMERPROC lpTimerFunc);
PLATFORM_EXPORT BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---------------------------------------------------------------------------
// Multimedia timers: callbacks on the layer's one timer thread.

typedef void(CALLBACK* LPTIMECALLBACK)(UINT uTimerID,
                                       UINT uMsg,
                                       DWORD_PTR dwUser,
                                       DWORD_PTR dw1,
                                       DWORD_PTR dw2);
typedef LPTIMECALLBACK TIMECALLBACK;

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIME_CALLBACK_EVENT_SET 0x0010
#define TIME_CALLBACK_EVENT_PULSE 0x0020
#define TIME_KILL_SYNCHRONOUS 0x0100

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_INVALPARAM 11

typedef struct timecaps_tag {
  UINT wPeriodMin;
  UINT wPeriodMax;
} TIMECAPS, *PTIMECAPS, *LPTIMECAPS;

// uDelay 1..1000000 ms. TIME_CALLBACK_FUNCTION calls lpTimeProc(id, 0,
// dwUser, 0, 0); TIME_CALLBACK_EVENT_SET sets the event whose handle is
// lpTimeProc. (TIME_CALLBACK_EVENT_PULSE is not provided: 0.) Returns the
// timer id, 0 on failure.
PLATFORM_EXPORT MMRESULT WINAPI timeSetEvent(UINT uDelay,
                                             UINT uResolution,
                                             LPTIMECALLBACK lpTimeProc,
                                             DWORD_PTR dwUser,
                                             UINT fuEvent);
// With TIME_KILL_SYNCHRONOUS, waits for a callback of the timer that is
// running (unless called from that callback). MMSYSERR_INVALPARAM for an
// unknown id (a one-shot timer that has fired is gone).
PLATFORM_EXPORT MMRESULT WINAPI timeKillEvent(UINT uTimerID);
PLATFORM_EXPORT MMRESULT WINAPI timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_USER_H_
