// The task bar's list of windows with its preview buttons (ITaskbarList4),
// as a program that creates CLSID_TaskbarList sees it. Declarations are
// ours, from the public documentation.
//
// Notes on this platform: no desktop here has such a task bar, and the
// layer registers no CLSID_TaskbarList: CoCreateInstance answers
// REGDB_E_CLASSNOTREG (a program that goes on without it).

#ifndef PLATFORM_TASKBAR_H_
#define PLATFORM_TASKBAR_H_

#include "platform/com.h"
#include "platform/types.h"

// {56FDF344-FD6D-11D0-958A-006097C9A090}
DEFINE_GUID(CLSID_TaskbarList,
            0x56FDF344,
            0xFD6D,
            0x11D0,
            0x95,
            0x8A,
            0x00,
            0x60,
            0x97,
            0xC9,
            0xA0,
            0x90);
// {C43DC798-95D1-4BEA-9030-BB99E2983A1A}
DEFINE_GUID(IID_ITaskbarList4,
            0xC43DC798,
            0x95D1,
            0x4BEA,
            0x90,
            0x30,
            0xBB,
            0x99,
            0xE2,
            0x98,
            0x3A,
            0x1A);

// THUMBBUTTON's dwMask and dwFlags.
#define THB_BITMAP 0x00000001
#define THB_ICON 0x00000002
#define THB_TOOLTIP 0x00000004
#define THB_FLAGS 0x00000008
#define THBF_ENABLED 0x00000000
#define THBF_DISABLED 0x00000001

// A preview button's click: WM_COMMAND with this high word, the button's
// id as the low word.
#define THBN_CLICKED 0x1800

typedef struct THUMBBUTTON {
  DWORD dwMask;
  UINT iId;
  UINT iBitmap;
  HICON hIcon;
  WCHAR szTip[260];
  DWORD dwFlags;
} THUMBBUTTON, *LPTHUMBBUTTON;

typedef void* HIMAGELIST;

// The interfaces in their slot order, ITaskbarList first.
struct ITaskbarList : public IUnknown {
  STDMETHOD(HrInit)() PURE;
  STDMETHOD(AddTab)(HWND hwnd) PURE;
  STDMETHOD(DeleteTab)(HWND hwnd) PURE;
  STDMETHOD(ActivateTab)(HWND hwnd) PURE;
  STDMETHOD(SetActiveAlt)(HWND hwnd) PURE;
};

struct ITaskbarList2 : public ITaskbarList {
  STDMETHOD(MarkFullscreenWindow)(HWND hwnd, BOOL fFullscreen) PURE;
};

struct ITaskbarList3 : public ITaskbarList2 {
  STDMETHOD(SetProgressValue)
  (HWND hwnd, ULONGLONG ullCompleted, ULONGLONG ullTotal) PURE;
  STDMETHOD(SetProgressState)(HWND hwnd, DWORD tbpFlags) PURE;
  STDMETHOD(RegisterTab)(HWND hwndTab, HWND hwndMDI) PURE;
  STDMETHOD(UnregisterTab)(HWND hwndTab) PURE;
  STDMETHOD(SetTabOrder)(HWND hwndTab, HWND hwndInsertBefore) PURE;
  STDMETHOD(SetTabActive)(HWND hwndTab, HWND hwndMDI, DWORD dwReserved) PURE;
  STDMETHOD(ThumbBarAddButtons)
  (HWND hwnd, UINT cButtons, LPTHUMBBUTTON pButton) PURE;
  STDMETHOD(ThumbBarUpdateButtons)
  (HWND hwnd, UINT cButtons, LPTHUMBBUTTON pButton) PURE;
  STDMETHOD(ThumbBarSetImageList)(HWND hwnd, HIMAGELIST himl) PURE;
  STDMETHOD(SetOverlayIcon)
  (HWND hwnd, HICON hIcon, LPCWSTR pszDescription) PURE;
  STDMETHOD(SetThumbnailTooltip)(HWND hwnd, LPCWSTR pszTip) PURE;
  STDMETHOD(SetThumbnailClip)(HWND hwnd, RECT* prcClip) PURE;
};

struct ITaskbarList4 : public ITaskbarList3 {
  STDMETHOD(SetTabProperties)(HWND hwndTab, DWORD stpFlags) PURE;
};

#endif  // PLATFORM_TASKBAR_H_
