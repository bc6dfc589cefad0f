// Windowless text services: an edit engine without a window of its own. A
// host (ITextHost) gives it a client rectangle, a device context, the
// caret, timers, scroll bars, formats and property bits, forwards window
// messages to it (ITextServices::TxSendMessage) and has it draw
// (ITextServices::TxDraw). Declarations are ours, from the public
// documentation.
//
// The layer's engine (CreateTextServices): a plain-text story of UTF-32
// characters whose paragraphs end with U+000D, caret and selection, a
// single line that scrolls sideways to keep the caret in view, or several
// lines wrapped at the line breaks of the Unicode rules (CJK included) with
// a vertical scroll bar; keys, mouse, the clipboard as Unicode text, text
// committed by an input method (WM_CHAR, WM_UNICHAR, WM_IME_CHAR),
// read-only, password and maximum length; EN_CHANGE and EN_SELCHANGE as the
// event mask asks, EN_MAXTEXT always. It draws with GDI text into the
// host's DC, so pixels it covers get the colour and GDI's alpha, the rest is
// untouched (TXTBACK_TRANSPARENT). The text document face (text_document.h)
// answers the same object. UI thread only; a notification may call back
// into the services, which are in a settled state whenever they notify.

#ifndef PLATFORM_TEXT_SERVICES_H_
#define PLATFORM_TEXT_SERVICES_H_

#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/ole.h"
#include "platform/oleauto.h"
#include "platform/richedit.h"
#include "platform/window_manager.h"

typedef RECT RECTL;

// Property bits (ITextHost::TxGetPropertyBits, OnTxPropertyBitsChange).
#define TXTBIT_RICHTEXT 0x00000001
#define TXTBIT_MULTILINE 0x00000002
#define TXTBIT_READONLY 0x00000004
#define TXTBIT_SHOWACCELERATOR 0x00000008
#define TXTBIT_USEPASSWORD 0x00000010
#define TXTBIT_HIDESELECTION 0x00000020
#define TXTBIT_SAVESELECTION 0x00000040
#define TXTBIT_AUTOWORDSEL 0x00000080
#define TXTBIT_VERTICAL 0x00000100
#define TXTBIT_SELBARCHANGE 0x00000200
#define TXTBIT_WORDWRAP 0x00000400
#define TXTBIT_ALLOWBEEP 0x00000800
#define TXTBIT_DISABLEDRAG 0x00001000
#define TXTBIT_VIEWINSETCHANGE 0x00002000
#define TXTBIT_BACKSTYLECHANGE 0x00004000
#define TXTBIT_MAXLENGTHCHANGE 0x00008000
#define TXTBIT_SCROLLBARCHANGE 0x00010000
#define TXTBIT_CHARFORMATCHANGE 0x00020000
#define TXTBIT_PARAFORMATCHANGE 0x00040000
#define TXTBIT_EXTENTCHANGE 0x00080000
#define TXTBIT_CLIENTRECTCHANGE 0x00100000

typedef enum _TXTBACKSTYLE {
  TXTBACK_TRANSPARENT = 0,
  TXTBACK_OPAQUE = 1
} TXTBACKSTYLE;

// TxDraw's lViewId.
typedef enum _TXTVIEW { TXTVIEW_ACTIVE = 0, TXTVIEW_INACTIVE = -1 } TXTVIEW;

typedef enum _TXTHITRESULT {
  TXTHITRESULT_NOHIT = 0,
  TXTHITRESULT_TRANSPARENT = 1,
  TXTHITRESULT_CLOSE = 2,
  TXTHITRESULT_HIT = 3
} TXTHITRESULT;

// EN_CHANGE's data.
#define CN_GENERIC 0
#define CN_TEXTCHANGED 1
typedef struct _CHANGENOTIFY {
  DWORD dwChangeType;
  void* pvCookieData;
} CHANGENOTIFY;

// clang-format off
DEFINE_GUID(IID_ITextServices, 0x8D33F740, 0xCF58, 0x11CE, 0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5);
DEFINE_GUID(IID_ITextHost, 0xC5BDD8D0, 0xD26E, 0x11CE, 0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5);
// clang-format on

// The engine. Messages it does not take answer S_FALSE (and *plresult 0),
// so the host may handle them itself.
struct ITextServices : public IUnknown {
  STDMETHOD(TxSendMessage)
  (UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* plresult) PURE;
  // Draws the view into |hdcDraw|: |lprcBounds| is the client rectangle
  // (NULL: the one the host gave), |lprcUpdate| the part to draw (NULL:
  // all).
  STDMETHOD(TxDraw)
  (DWORD dwDrawAspect,
   LONG lindex,
   void* pvAspect,
   DVTARGETDEVICE* ptd,
   HDC hdcDraw,
   HDC hicTargetDev,
   LPCRECT lprcBounds,
   LPCRECT lprcWBounds,
   LPRECT lprcUpdate,
   BOOL(CALLBACK* pfnContinue)(DWORD),
   DWORD dwContinue,
   LONG lViewId) PURE;
  STDMETHOD(TxGetHScroll)
  (LONG* plMin, LONG* plMax, LONG* plPos, LONG* plPage, BOOL* pfEnabled) PURE;
  STDMETHOD(TxGetVScroll)
  (LONG* plMin, LONG* plMax, LONG* plPos, LONG* plPage, BOOL* pfEnabled) PURE;
  STDMETHOD(OnTxSetCursor)
  (DWORD dwDrawAspect,
   LONG lindex,
   void* pvAspect,
   DVTARGETDEVICE* ptd,
   HDC hdcDraw,
   HDC hicTargetDev,
   LPCRECT lprcClient,
   INT x,
   INT y) PURE;
  STDMETHOD(TxQueryHitPoint)
  (DWORD dwDrawAspect,
   LONG lindex,
   void* pvAspect,
   DVTARGETDEVICE* ptd,
   HDC hdcDraw,
   HDC hicTargetDev,
   LPCRECT lprcClient,
   INT x,
   INT y,
   DWORD* pHitResult) PURE;
  STDMETHOD(OnTxInPlaceActivate)(LPCRECT prcClient) PURE;
  STDMETHOD(OnTxInPlaceDeactivate)() PURE;
  STDMETHOD(OnTxUIActivate)() PURE;
  STDMETHOD(OnTxUIDeactivate)() PURE;
  STDMETHOD(TxGetText)(BSTR* pbstrText) PURE;
  STDMETHOD(TxSetText)(LPCWSTR pszText) PURE;
  STDMETHOD(TxGetCurTargetX)(LONG* px) PURE;
  STDMETHOD(TxGetBaseLinePos)(LONG* pBaseLinePos) PURE;
  STDMETHOD(TxGetNaturalSize)
  (DWORD dwAspect,
   HDC hdcDraw,
   HDC hicTargetDev,
   DVTARGETDEVICE* ptd,
   DWORD dwMode,
   const SIZE* psizelExtent,
   LONG* pwidth,
   LONG* pheight) PURE;
  STDMETHOD(TxGetDropTarget)(IUnknown** ppDropTarget) PURE;
  STDMETHOD(OnTxPropertyBitsChange)(DWORD dwMask, DWORD dwBits) PURE;
  STDMETHOD(TxGetCachedSize)(DWORD* pdwWidth, DWORD* pdwHeight) PURE;
};

// What the host gives the engine. Coordinates are the host window's client
// coordinates; insets are HIMETRIC.
struct ITextHost : public IUnknown {
  STDMETHOD_(HDC, TxGetDC)() PURE;
  STDMETHOD_(INT, TxReleaseDC)(HDC hdc) PURE;
  STDMETHOD_(BOOL, TxShowScrollBar)(INT fnBar, BOOL fShow) PURE;
  STDMETHOD_(BOOL, TxEnableScrollBar)(INT fuSBFlags, INT fuArrowflags) PURE;
  STDMETHOD_(BOOL, TxSetScrollRange)
  (INT fnBar, LONG nMinPos, INT nMaxPos, BOOL fRedraw) PURE;
  STDMETHOD_(BOOL, TxSetScrollPos)(INT fnBar, INT nPos, BOOL fRedraw) PURE;
  STDMETHOD_(void, TxInvalidateRect)(LPCRECT prc, BOOL fMode) PURE;
  STDMETHOD_(void, TxViewChange)(BOOL fUpdate) PURE;
  STDMETHOD_(BOOL, TxCreateCaret)
  (HBITMAP hbmp, INT xWidth, INT yHeight) PURE;
  STDMETHOD_(BOOL, TxShowCaret)(BOOL fShow) PURE;
  STDMETHOD_(BOOL, TxSetCaretPos)(INT x, INT y) PURE;
  STDMETHOD_(BOOL, TxSetTimer)(UINT idTimer, UINT uTimeout) PURE;
  STDMETHOD_(void, TxKillTimer)(UINT idTimer) PURE;
  STDMETHOD_(void, TxScrollWindowEx)
  (INT dx,
   INT dy,
   LPCRECT lprcScroll,
   LPCRECT lprcClip,
   HRGN hrgnUpdate,
   LPRECT lprcUpdate,
   UINT fuScroll) PURE;
  STDMETHOD_(void, TxSetCapture)(BOOL fCapture) PURE;
  STDMETHOD_(void, TxSetFocus)() PURE;
  STDMETHOD_(void, TxSetCursor)(HCURSOR hcur, BOOL fText) PURE;
  STDMETHOD_(BOOL, TxScreenToClient)(LPPOINT lppt) PURE;
  STDMETHOD_(BOOL, TxClientToScreen)(LPPOINT lppt) PURE;
  STDMETHOD(TxActivate)(LONG* plOldState) PURE;
  STDMETHOD(TxDeactivate)(LONG lNewState) PURE;
  STDMETHOD(TxGetClientRect)(LPRECT prc) PURE;
  STDMETHOD(TxGetViewInset)(LPRECT prc) PURE;
  STDMETHOD(TxGetCharFormat)(const CHARFORMAT2W** ppCF) PURE;
  STDMETHOD(TxGetParaFormat)(const PARAFORMAT2** ppPF) PURE;
  STDMETHOD_(COLORREF, TxGetSysColor)(int nIndex) PURE;
  STDMETHOD(TxGetBackStyle)(TXTBACKSTYLE* pstyle) PURE;
  STDMETHOD(TxGetMaxLength)(DWORD* plength) PURE;
  STDMETHOD(TxGetScrollBars)(DWORD* pdwScrollBar) PURE;
  STDMETHOD(TxGetPasswordChar)(WCHAR* pch) PURE;
  STDMETHOD(TxGetAcceleratorPos)(LONG* pcp) PURE;
  STDMETHOD(TxGetExtent)(SIZE* lpExtent) PURE;
  STDMETHOD(OnTxCharFormatChange)(const CHARFORMAT2W* pCF) PURE;
  STDMETHOD(OnTxParaFormatChange)(const PARAFORMAT2* pPF) PURE;
  STDMETHOD(TxGetPropertyBits)(DWORD dwMask, DWORD* pdwBits) PURE;
  STDMETHOD(TxNotify)(DWORD iNotify, void* pv) PURE;
  STDMETHOD_(HIMC, TxImmGetContext)() PURE;
  STDMETHOD_(void, TxImmReleaseContext)(HIMC himc) PURE;
  STDMETHOD(TxGetSelectionBarWidth)(LONG* lSelBarWidth) PURE;
};

// Makes text services for |pITextHost| (not reference counted by them: the
// host outlives its services). *ppUnk is the object's own IUnknown, which
// answers IID_ITextServices, IID_ITextDocument and IID_IUnknown. Aggregation
// is not offered (CLASS_E_NOAGGREGATION).
extern "C" PLATFORM_EXPORT HRESULT WINAPI
CreateTextServices(IUnknown* punkOuter,
                   ITextHost* pITextHost,
                   IUnknown** ppUnk);

#endif  // PLATFORM_TEXT_SERVICES_H_
