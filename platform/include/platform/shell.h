// Shell calls of the platform layer (rules: platform/DESIGN.md).
//
// Notes on this platform:
// - Special folders are the user's XDG folders: application data (roaming,
//   local and common) is $XDG_DATA_HOME (~/.local/share); the Windows folder
//   is $XDG_DATA_HOME/platform/windows with system32/ and fonts/ below it;
//   My Music, the desktop and documents come from the XDG user folders
//   ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/Music, ~/Desktop, ~/Documents);
//   the program files folder is the executable's folder.
// - ShellExecuteW never opens anything itself: it hands the request to the
//   handler set with PlatformSetShellExecuteHandler (tests record there),
//   else to the open command: xdg-open, or the program named by the
//   environment variable PLATFORM_SHELL_OPEN_COMMAND. "explorer.exe" with
//   "/n,/select,\"<path>\"" opens the path's folder, with a quoted path
//   opens that path; an existing executable file is started with the
//   parameters split as a command line; anything else (a file, a folder, a
//   URL) goes to the open command.
// - SHFileOperationW provides FO_DELETE and FO_COPY without any user
//   interface. The recycle bin is the desktop's trash: FO_DELETE with
//   FOF_ALLOWUNDO moves each file into the trash of its file system
//   (platform/shell/trash.h) and fails, leaving the file, where that file
//   system has no trash the user may write; a copy cannot be undone.

#ifndef PLATFORM_SHELL_H_
#define PLATFORM_SHELL_H_

#include <stddef.h>

#include "platform/errors.h"
#include "platform/guid.h"
#include "platform/types.h"
#include "platform/user.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Special folders.

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_FLAG_CREATE 0x8000

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// lpszPath holds MAX_PATH characters. fCreate makes the folder (and its
// parents) when missing. FALSE for an unknown CSIDL or a path that does not
// fit.
PLATFORM_EXPORT BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd,
                                                    LPWSTR pszPath,
                                                    int csidl,
                                                    BOOL fCreate);
// The Windows folder (CSIDL_WINDOWS); its fonts/ subfolder links the
// platform's font file names (msyh.ttc, simsun.ttc, tahoma.ttf, ...) to the
// installed fonts that stand in for them. The A form answers UTF-8. Returns
// the length without the terminator, or the size needed when |uSize| is too
// small.
PLATFORM_EXPORT UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
PLATFORM_EXPORT UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
// E_INVALIDARG for an unknown CSIDL; S_FALSE when the folder does not exist
// (and CSIDL_FLAG_CREATE is not given), the path filled in either way.
PLATFORM_EXPORT HRESULT WINAPI SHGetFolderPathW(HWND hwnd,
                                                int csidl,
                                                HANDLE hToken,
                                                DWORD dwFlags,
                                                LPWSTR pszPath);

// ---------------------------------------------------------------------------
// Path text.

// Removes the last component and its separator: "/a/b" -> "/a", "/a/" ->
// "/a", "/a" -> "/", "a" -> "". FALSE when nothing was removed ("/", "").
PLATFORM_EXPORT BOOL WINAPI PathRemoveFileSpecW(LPWSTR pszPath);

// The file system's root ("/", or only slashes) counts as a root; any
// other path does not.
PLATFORM_EXPORT BOOL WINAPI PathIsRootW(LPCWSTR pszPath);

// ---------------------------------------------------------------------------
// Choosing a folder.
//
// SHBrowseForFolderW asks the desktop's chooser (see platform/commdlg.h for
// which one) for a folder. The callback sees a window standing for the
// dialog: BFFM_INITIALIZED before the chooser opens (BFFM_SETSELECTIONW
// there picks the folder it starts in), then BFFM_SELCHANGED with the
// chosen item; when the callback leaves OK disabled (BFFM_ENABLEOK 0), the
// choice is refused and the chooser opens again at it. The window also
// keeps BFFM_SETSTATUSTEXTW's text. Items are this layer's item lists: a
// file system path, or a URI for an item without one.

typedef struct _SHITEMID {
  USHORT cb;  // the item's size, this field included
  BYTE abID[1];
} SHITEMID;

typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd,
                                   UINT uMsg,
                                   LPARAM lParam,
                                   LPARAM lpData);

typedef struct _browseinfoW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // ignored: every folder may be chosen
  LPWSTR pszDisplayName;       // MAX_PATH characters: the chosen name
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
} BROWSEINFOW, *LPBROWSEINFOW;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040

// Messages to the callback.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
// Messages the callback sends the dialog.
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONW (WM_USER + 103)
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)
#define BFFM_SETOKTEXT (WM_USER + 105)
#define BFFM_SETEXPANDED (WM_USER + 106)

// The chosen folder's item list (the caller frees it with CoTaskMemFree),
// or NULL when cancelled or when no chooser could start.
PLATFORM_EXPORT PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);
// The item's path into |pszPath| (MAX_PATH characters); FALSE, with an
// empty text, for an item without one or a path that does not fit.
PLATFORM_EXPORT BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl,
                                                 LPWSTR pszPath);

// ---------------------------------------------------------------------------
// The notification area.
//
// Shell_NotifyIconW shows each icon as a StatusNotifierItem over the
// session bus, else in an XEmbed system tray on the display; without
// either, NIM_ADD fails. A click on the icon reaches hWnd as
// uCallbackMessage (wParam uID, lParam the mouse message): the desktop's
// activation as WM_LBUTTONDOWN and WM_LBUTTONUP, its context menu request
// as the right button's, its secondary activation as the middle one's; an
// XEmbed tray gives each press, release and double click. Balloons go to
// the desktop's notification server (org.freedesktop.Notifications);
// without one they are dropped. One StatusNotifierItem per process: a
// second icon goes to the tray.

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010
#define NIF_GUID 0x00000020
#define NIF_REALTIME 0x00000040
#define NIF_SHOWTIP 0x00000080

#define NIIF_NONE 0x00000000
#define NIIF_INFO 0x00000001
#define NIIF_WARNING 0x00000002
#define NIIF_ERROR 0x00000003
#define NIIF_USER 0x00000004

typedef struct _NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  union {
    UINT uTimeout;  // milliseconds the balloon stays
    UINT uVersion;
  };
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
} NOTIFYICONDATAW, *PNOTIFYICONDATAW;

// The record's earlier, shorter layouts: cbSize says which one the caller
// fills, and nothing past it is read (the first has a 64-character tip and
// no balloon).
#define NOTIFYICONDATAW_V1_SIZE offsetof(NOTIFYICONDATAW, szTip[64])
#define NOTIFYICONDATAW_V2_SIZE offsetof(NOTIFYICONDATAW, guidItem)
#define NOTIFYICONDATAW_V3_SIZE offsetof(NOTIFYICONDATAW, hBalloonIcon)

PLATFORM_EXPORT BOOL WINAPI Shell_NotifyIconW(DWORD dwMessage,
                                              PNOTIFYICONDATAW lpData);

// ---------------------------------------------------------------------------
// Opening files and links.

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Answers a value above 32 on success, else an SE_ERR_ code. Verbs: NULL
// and "open"; others give SE_ERR_NOASSOC.
PLATFORM_EXPORT HINSTANCE WINAPI ShellExecuteW(HWND hwnd,
                                               LPCWSTR lpOperation,
                                               LPCWSTR lpFile,
                                               LPCWSTR lpParameters,
                                               LPCWSTR lpDirectory,
                                               INT nShowCmd);

// Ours: the request ShellExecuteW would carry out, after the explorer and
// program rules above. |kind| is what will happen; |target| and |arguments|
// are what will be started or opened.
typedef enum {
  PLATFORM_SHELL_OPEN = 1,     // the open command with |target|
  PLATFORM_SHELL_PROGRAM = 2,  // |target| started with |arguments|
} PlatformShellRequestKind;
// Return TRUE when the request was carried out.
typedef BOOL (*PlatformShellExecuteHandler)(PlatformShellRequestKind kind,
                                            LPCWSTR target,
                                            LPCWSTR arguments,
                                            LPCWSTR directory,
                                            INT show);
// NULL restores the default (start the command or program).
PLATFORM_EXPORT void PlatformSetShellExecuteHandler(
    PlatformShellExecuteHandler handler);

#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNF_IDLIST 0x0000

// Nothing watches for shell changes here: a no-op.
PLATFORM_EXPORT void WINAPI SHChangeNotify(LONG wEventId,
                                           UINT uFlags,
                                           LPCVOID dwItem1,
                                           LPCVOID dwItem2);

// ---------------------------------------------------------------------------
// File operations.

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // one or more paths, each ended by a NUL, then a NUL
  LPCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// FO_DELETE removes files and folder trees (with FOF_FILESONLY, wildcard
// patterns match files only); a missing path gives ERROR_FILE_NOT_FOUND.
// FO_COPY copies files and folder trees into pTo (a folder, made when
// missing) or onto pTo (a file name, for one source). Answers 0 or an error
// code; fAnyOperationsAborted stays FALSE (nothing asks the user).
PLATFORM_EXPORT int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_SHELL_H_
