// Global memory blocks and the clipboard. Declarations are ours, from the
// public documentation.
//
// A global memory handle is the block's address (GMEM_MOVEABLE blocks never
// move here), so GlobalLock answers the handle itself; GlobalFree of a
// block that is not one fails with ERROR_INVALID_HANDLE.
//
// The clipboard is shared by the process's windows on every backend; on a
// display it is the CLIPBOARD selection too: text set here (CF_UNICODETEXT)
// is offered to other programs as UTF8_STRING with the desktop's line ends
// (CR LF becomes LF), a file list (CF_HDROP) as text/uri-list, and what
// another program holds is read back in the same formats (its LF line ends
// as CR LF).

#ifndef PLATFORM_CLIPBOARD_H_
#define PLATFORM_CLIPBOARD_H_

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE GMEM_DDESHARE
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

PLATFORM_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// NULL on success, the handle on failure.
PLATFORM_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);
PLATFORM_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL hMem);
// Whether the block is still locked.
PLATFORM_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
PLATFORM_EXPORT SIZE_T WINAPI GlobalSize(HGLOBAL hMem);

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16

// The DROPFILES header of a CF_HDROP block: 20 bytes, the names after it
// from pFiles on, each terminated, the list ended by an empty name. fWide:
// UTF-16LE names (two bytes a unit), else code page 936.
typedef struct _DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
} DROPFILES, *LPDROPFILES;

// hWndNewOwner may be NULL. Fails (ERROR_ACCESS_DENIED) while another
// thread has the clipboard open.
PLATFORM_EXPORT BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
PLATFORM_EXPORT BOOL WINAPI CloseClipboard(void);
// Frees what the clipboard held; the opener becomes its owner.
PLATFORM_EXPORT BOOL WINAPI EmptyClipboard(void);
// The clipboard takes ownership of hMem (a global block). Needs the
// clipboard open and emptied by this thread.
PLATFORM_EXPORT HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// The clipboard's block (still owned by the clipboard); needs it open.
PLATFORM_EXPORT HANDLE WINAPI GetClipboardData(UINT uFormat);
PLATFORM_EXPORT BOOL WINAPI IsClipboardFormatAvailable(UINT format);
PLATFORM_EXPORT HWND WINAPI GetClipboardOwner(void);
PLATFORM_EXPORT DWORD WINAPI GetClipboardSequenceNumber(void);
// The same number (0xC000 and up) for the same name, in any case.
PLATFORM_EXPORT UINT WINAPI RegisterClipboardFormatW(LPCWSTR lpszFormat);
// Reads the names of a CF_HDROP block: iFile 0xFFFFFFFF answers the
// count; lpszFile NULL the length of name iFile.
PLATFORM_EXPORT UINT WINAPI DragQueryFileW(HANDLE hDrop,
                                           UINT iFile,
                                           LPWSTR lpszFile,
                                           UINT cch);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_CLIPBOARD_H_
