// Common dialogs: choosing files to open and choosing a colour.
// Declarations are ours, from the public documentation.
//
// Notes on this platform:
// - The file chooser is the desktop's: a handler set with
//   PlatformSetChooserHandler (tests) answers first; else the XDG desktop
//   portal's FileChooser over the session bus; else `zenity` (on a
//   display); else the dialog cannot start: GetOpenFileNameW and
//   SHBrowseForFolderW fail and CommDlgExtendedError answers
//   CDERR_DIALOGFAILURE. While a chooser is open its owner is disabled and
//   the calling thread's messages keep flowing; a WM_QUIT closes the
//   chooser as cancelled and is posted again.
// - Paths are POSIX paths. A multiple selection from several folders gives
//   their common folder first and each file's path below it.
// - OFN_ENABLEHOOK, templates and custom filters are not provided (the
//   desktop's dialog has no hooks): CDERR_DIALOGFAILURE.
// - ChooseColorW: a handler set with PlatformSetColorChooserHandler
//   answers first; else a small modal picker of the layer's own.

#ifndef PLATFORM_COMMDLG_H_
#define PLATFORM_COMMDLG_H_

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------
// Choosing files.

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  DWORD lStructSize;  // sizeof(OPENFILENAMEW)
  HWND hwndOwner;
  HINSTANCE hInstance;
  // Pairs of a description and its patterns (";" between them), each ended
  // by a NUL, the whole by a second NUL.
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; the chosen filter on return
  // In: an initial file name or empty. Out: the chosen path; with
  // OFN_ALLOWMULTISELECT and several files, the folder, then each name,
  // each ended by a NUL, the list by a second NUL.
  LPWSTR lpstrFile;
  DWORD nMaxFile;  // characters
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

// CommDlgExtendedError's answers.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_DIALOGFAILURE 0xFFFF
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// TRUE once files are chosen; FALSE when cancelled (CommDlgExtendedError
// 0) or failed. A result longer than nMaxFile fails with
// FNERR_BUFFERTOOSMALL, the characters needed in lpstrFile[0].
PLATFORM_EXPORT BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn);
// The calling thread's last common dialog error; 0 after a success or a
// cancellation.
PLATFORM_EXPORT DWORD WINAPI CommDlgExtendedError(void);

// Ours: what a file or folder chooser is asked.
typedef enum {
  PLATFORM_CHOOSE_FILES = 1,
  PLATFORM_CHOOSE_FOLDER = 2,
} PlatformChooserKind;

typedef struct {
  PlatformChooserKind kind;
  HWND owner;
  BOOL multiple;
  LPCWSTR title;   // never NULL ("" for none)
  LPCWSTR folder;  // the folder to start in, "" for none
  // As OPENFILENAMEW's lpstrFilter (double-NUL list of pairs); "" for none.
  LPCWSTR filters;
  DWORD filter_index;  // 1-based
} PLATFORM_CHOOSER_REQUEST;

// Ours: answers a chooser in the desktop's place, on the calling thread
// while the owner is disabled. Returns the chosen items, each ended by a
// NUL and the list by a second NUL (a path, or a URI for an item without
// one), valid until the handler is called again or replaced; NULL when
// cancelled. |filter_index| may be set to the filter used.
typedef LPCWSTR (*PlatformChooserHandler)(
    const PLATFORM_CHOOSER_REQUEST* request,
    DWORD* filter_index,
    void* context);
// NULL restores the desktop's chooser.
PLATFORM_EXPORT void PlatformSetChooserHandler(PlatformChooserHandler handler,
                                               void* context);

// ---------------------------------------------------------------------------
// Choosing a colour.

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;  // sizeof(CHOOSECOLORW)
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;      // in with CC_RGBINIT; the chosen colour out
  COLORREF* lpCustColors;  // 16 colours, kept up to date by the dialog
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;

// TRUE with rgbResult set once a colour is chosen; FALSE when cancelled
// (CommDlgExtendedError 0) or failed.
PLATFORM_EXPORT BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc);

// Ours: answers ChooseColorW in the picker's place, on the calling thread.
// Returns TRUE with |*color| (and |custom|, the 16 custom colours, as it
// wants them kept) for a chosen colour, FALSE for a cancelled one.
typedef BOOL (*PlatformColorChooserHandler)(HWND owner,
                                            COLORREF* color,
                                            COLORREF* custom,
                                            void* context);
// NULL restores the layer's own picker.
PLATFORM_EXPORT void PlatformSetColorChooserHandler(
    PlatformColorChooserHandler handler,
    void* context);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_COMMDLG_H_
