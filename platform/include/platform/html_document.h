// The page side of the web browser control: the document (IHTMLDocument2,
// whose script object is an IDispatch over the page's global functions),
// its body element (IHTMLBodyElement), and the document host UI handler
// (IDocHostUIHandler) through which the browser asks its host for context
// menus, drop targets, host flags and window.external. Declarations are
// ours, from the public documentation.
//
// The document interfaces carry the leading members of their documented
// slot order, up to the last one this system calls; members it never calls
// answer E_NOTIMPL unless an implementation overrides them.

#ifndef PLATFORM_HTML_DOCUMENT_H_
#define PLATFORM_HTML_DOCUMENT_H_

#include "platform/ole_embedding.h"

struct IOleCommandTarget;
struct IHTMLElementCollection;

// DOCHOSTUIINFO's flags (DOCHOSTUIFLAG).
#define DOCHOSTUIFLAG_DIALOG 0x00000001
#define DOCHOSTUIFLAG_DISABLE_HELP_MENU 0x00000002
#define DOCHOSTUIFLAG_NO3DBORDER 0x00000004
#define DOCHOSTUIFLAG_SCROLL_NO 0x00000008
#define DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE 0x00000010
#define DOCHOSTUIFLAG_OPENNEWWIN 0x00000020
#define DOCHOSTUIFLAG_DISABLE_OFFSCREEN 0x00000040
#define DOCHOSTUIFLAG_FLAT_SCROLLBAR 0x00000080
#define DOCHOSTUIFLAG_DIV_BLOCKDEFAULT 0x00000100
#define DOCHOSTUIFLAG_ACTIVATE_CLIENTHIT_ONLY 0x00000200
#define DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE 0x00004000
#define DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION 0x00010000
#define DOCHOSTUIFLAG_THEME 0x00040000
#define DOCHOSTUIFLAG_NOTHEME 0x00080000

// DOCHOSTUIINFO's double-click actions (DOCHOSTUIDBLCLK).
#define DOCHOSTUIDBLCLK_DEFAULT 0
#define DOCHOSTUIDBLCLK_SHOWPROPERTIES 1
#define DOCHOSTUIDBLCLK_SHOWCODE 2

// ShowContextMenu's menu kinds.
#define CONTEXT_MENU_DEFAULT 0
#define CONTEXT_MENU_IMAGE 1
#define CONTEXT_MENU_CONTROL 2
#define CONTEXT_MENU_TABLE 3
#define CONTEXT_MENU_TEXTSELECT 4
#define CONTEXT_MENU_ANCHOR 5
#define CONTEXT_MENU_UNKNOWN 6

typedef struct _DOCHOSTUIINFO {
  ULONG cbSize;
  DWORD dwFlags;
  DWORD dwDoubleClick;
  OLECHAR* pchHostCss;
  OLECHAR* pchHostNS;
} DOCHOSTUIINFO;

// clang-format off
DEFINE_GUID(IID_IDocHostUIHandler, 0xBD3F23C0, 0xD43E, 0x11CF, 0x89, 0x3B, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x1A);
DEFINE_GUID(IID_IHTMLDocument, 0x626FC520, 0xA41E, 0x11CF, 0xA7, 0x31, 0x00, 0xA0, 0xC9, 0x08, 0x26, 0x37);
DEFINE_GUID(IID_IHTMLDocument2, 0x332C4425, 0x26CB, 0x11D0, 0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19);
DEFINE_GUID(IID_IHTMLElement, 0x3050F1FF, 0x98B5, 0x11CF, 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B);
DEFINE_GUID(IID_IHTMLBodyElement, 0x3050F1D8, 0x98B5, 0x11CF, 0xBB, 0x82, 0x00, 0xAA, 0x00, 0xBD, 0xCE, 0x0B);
// clang-format on

// An element of the page. The system reaches its body only.
struct IHTMLElement : public IDispatch {};

struct IHTMLDocument : public IDispatch {
  // The script object: GetIDsOfNames finds the page's global functions,
  // Invoke (DISPATCH_METHOD) calls them.
  STDMETHOD(get_Script)(IDispatch**) { return E_NOTIMPL; }
};

struct IHTMLDocument2 : public IHTMLDocument {
  STDMETHOD(get_all)(IHTMLElementCollection**) { return E_NOTIMPL; }
  // Null with S_OK while the page has no body yet.
  STDMETHOD(get_body)(IHTMLElement**) { return E_NOTIMPL; }
};

struct IHTMLBodyElement : public IDispatch {
  STDMETHOD(put_background)(BSTR) { return E_NOTIMPL; }
  STDMETHOD(get_background)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(put_bgProperties)(BSTR) { return E_NOTIMPL; }
  STDMETHOD(get_bgProperties)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(put_leftMargin)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_leftMargin)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_topMargin)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_topMargin)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_rightMargin)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_rightMargin)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_bottomMargin)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_bottomMargin)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_noWrap)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_noWrap)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_bgColor)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_bgColor)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_text)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_text)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_link)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_link)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_vLink)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_vLink)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_aLink)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_aLink)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_onload)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_onload)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(put_onunload)(VARIANT) { return E_NOTIMPL; }
  STDMETHOD(get_onunload)(VARIANT*) { return E_NOTIMPL; }
  // "yes", "no" (no scroll bars, no scrolling) or "auto".
  STDMETHOD(put_scroll)(BSTR) { return E_NOTIMPL; }
  STDMETHOD(get_scroll)(BSTR*) { return E_NOTIMPL; }
};

// What the browser asks its host, found by querying the client site.
struct IDocHostUIHandler : public IUnknown {
  // S_OK: the host showed a menu (or none), the browser shows none.
  STDMETHOD(ShowContextMenu)
  (DWORD dwID,
   POINT* ppt,
   IUnknown* pcmdtReserved,
   IDispatch* pdispReserved) PURE;
  // The host's DOCHOSTUIFLAG_ bits and double-click action.
  STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* pInfo) PURE;
  STDMETHOD(ShowUI)
  (DWORD dwID,
   IOleInPlaceActiveObject* pActiveObject,
   IOleCommandTarget* pCommandTarget,
   IOleInPlaceFrame* pFrame,
   IOleInPlaceUIWindow* pDoc) PURE;
  STDMETHOD(HideUI)() PURE;
  STDMETHOD(UpdateUI)() PURE;
  STDMETHOD(EnableModeless)(BOOL fEnable) PURE;
  STDMETHOD(OnDocWindowActivate)(BOOL fActivate) PURE;
  STDMETHOD(OnFrameWindowActivate)(BOOL fActivate) PURE;
  STDMETHOD(ResizeBorder)
  (LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow, BOOL fRameWindow) PURE;
  STDMETHOD(TranslateAccelerator)
  (LPMSG lpMsg, const GUID* pguidCmdGroup, DWORD nCmdID) PURE;
  STDMETHOD(GetOptionKeyPath)(LPOLESTR* pchKey, DWORD dw) PURE;
  // S_OK with a target of the host's: drops into the page go to it instead
  // of the browser's own.
  STDMETHOD(GetDropTarget)
  (IDropTarget* pDropTarget, IDropTarget** ppDropTarget) PURE;
  // The object pages reach as window.external.
  STDMETHOD(GetExternal)(IDispatch** ppDispatch) PURE;
  STDMETHOD(TranslateUrl)
  (DWORD dwTranslate, LPWSTR pchURLIn, LPWSTR* ppchURLOut) PURE;
  STDMETHOD(FilterDataObject)(IDataObject* pDO, IDataObject** ppDORet) PURE;
};

#endif  // PLATFORM_HTML_DOCUMENT_H_
