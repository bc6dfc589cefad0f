// The desktop window manager's interface, as a program that loads
// "dwmapi.dll" itself sees it: the blur-behind record and the entry points'
// types. The layer ships no such module, so LoadLibraryW fails and a caller
// goes on without glass.

#ifndef PLATFORM_DWM_H_
#define PLATFORM_DWM_H_

#include "platform/types.h"

#define DWM_BB_ENABLE 0x00000001
#define DWM_BB_BLURREGION 0x00000002
#define DWM_BB_TRANSITIONONMAXIMIZED 0x00000004

typedef struct _DWM_BLURBEHIND {
  DWORD dwFlags;
  BOOL fEnable;
  HRGN hRgnBlur;
  BOOL fTransitionOnMaximized;
} DWM_BLURBEHIND, *PDWM_BLURBEHIND;

// Window attributes of DwmSetWindowAttribute (each a 4-byte BOOL here).
#define DWMWA_NCRENDERING_ENABLED 1
#define DWMWA_FORCE_ICONIC_REPRESENTATION 7
#define DWMWA_HAS_ICONIC_BITMAP 10
#define DWMWA_DISALLOW_PEEK 11

// The task bar asks for a window's preview picture: HIWORD(lParam) the
// largest width, LOWORD(lParam) the largest height.
#define WM_DWMSENDICONICTHUMBNAIL 0x0323

typedef HRESULT(WINAPI* DwmSetWindowAttributeProc)(HWND hwnd,
                                                   DWORD dwAttribute,
                                                   LPCVOID pvAttribute,
                                                   DWORD cbAttribute);
typedef HRESULT(WINAPI* DwmSetIconicThumbnailProc)(HWND hwnd,
                                                   HBITMAP hbmp,
                                                   DWORD dwSITFlags);
typedef HRESULT(WINAPI* DwmInvalidateIconicBitmapsProc)(HWND hwnd);

typedef HRESULT(WINAPI* DwmEnableBlurBehindWindowProc)(
    HWND hWnd,
    const DWM_BLURBEHIND* pBlurBehind);
typedef HRESULT(WINAPI* DwmIsCompositionEnabledProc)(BOOL* pfEnabled);
typedef HRESULT(WINAPI* DwmGetColorizationColorProc)(DWORD* pcrColorization,
                                                     BOOL* pfOpaqueBlend);

#endif  // PLATFORM_DWM_H_
