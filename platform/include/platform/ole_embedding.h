// OLE embedding: the interfaces between a control hosted in place in a
// window (IOleObject, IOleInPlaceObject, IPersistStreamInit, connection
// points for its events) and the container's sites (IOleClientSite,
// IOleControlSite, IOleInPlaceSite). Declarations are ours, from the public
// documentation, in the documented slot order.
//
// Nothing here is implemented by the layer itself: the web browser module
// (webbrowser.so) serves the control's side and the program the sites.

#ifndef PLATFORM_OLE_EMBEDDING_H_
#define PLATFORM_OLE_EMBEDDING_H_

#include "platform/dispatch.h"
#include "platform/moniker.h"
#include "platform/ole.h"
#include "platform/oleauto.h"
#include "platform/user.h"

// An accelerator table (the frame's, which the embedding never reads).
PLATFORM_DECLARE_HANDLE(HACCEL);

// Only an alias, so the compiler cannot tell HIMETRIC extents from pixel sizes; convert before
// passing one as the other.
typedef SIZE SIZEL;
typedef SIZEL* LPSIZEL;
// The four fields are thicknesses of strips along each edge, not coordinates: {0, 30, 0, 0} means
// 30 pixels at the top and nothing elsewhere.
typedef RECT BORDERWIDTHS;
typedef LPRECT LPBORDERWIDTHS;
typedef LPCRECT LPCBORDERWIDTHS;

typedef struct tagPOINTF {
  FLOAT x;
  FLOAT y;
} POINTF;

// IOleObject::DoVerb verbs.
#define OLEIVERB_PRIMARY 0
// The predefined verbs below zero leave the positive numbers to verbs an object defines itself.
// The parentheses keep the minus sign bound to the number inside larger expressions.
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
// Activates the object in its window without its menus and toolbars, which OLEIVERB_UIACTIVATE
// brings as well.
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLEIVERB_DISCARDUNDOSTATE (-6)

// IOleObject::GetMiscStatus flags (OLEMISC).
#define OLEMISC_RECOMPOSEONRESIZE 0x00000001
#define OLEMISC_ONLYICONIC 0x00000002
#define OLEMISC_INSERTNOTREPLACE 0x00000004
#define OLEMISC_STATIC 0x00000008
#define OLEMISC_CANTLINKINSIDE 0x00000010
#define OLEMISC_CANLINKBYOLE1 0x00000020
#define OLEMISC_ISLINKOBJECT 0x00000040
#define OLEMISC_INSIDEOUT 0x00000080
#define OLEMISC_ACTIVATEWHENVISIBLE 0x00000100
#define OLEMISC_RENDERINGISDEVICEINDEPENDENT 0x00000200
#define OLEMISC_INVISIBLEATRUNTIME 0x00000400
#define OLEMISC_ALWAYSRUN 0x00000800
#define OLEMISC_ACTSLIKEBUTTON 0x00001000
#define OLEMISC_ACTSLIKELABEL 0x00002000
#define OLEMISC_NOUIACTIVATE 0x00004000
#define OLEMISC_ALIGNABLE 0x00008000
#define OLEMISC_SIMPLEFRAME 0x00010000
// Asks the container to call SetClientSite before Load or InitNew, so the object can consult its
// site while it initializes.
#define OLEMISC_SETCLIENTSITEFIRST 0x00020000

// IOleObject::Close options.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2

// IOleControlSite::TransformCoords flags.
#define XFORMCOORDS_POSITION 0x1
// Combine one of POSITION or SIZE with one direction flag: 0x2 | 0x4 = 0x6 converts a size from
// HIMETRIC to container units.
#define XFORMCOORDS_SIZE 0x2
#define XFORMCOORDS_HIMETRICTOCONTAINER 0x4
#define XFORMCOORDS_CONTAINERTOHIMETRIC 0x8

// HRESULTs of embedding and connection points.
#define OLEOBJ_E_NOVERBS ((HRESULT)0x80040180L)
// The top bit is clear, so SUCCEEDED accepts this code although the verb was not recognized;
// OLEOBJ_E_NOVERBS, 0x80040180, has the same low bits but is a failure.
#define OLEOBJ_S_INVALIDVERB ((HRESULT)0x00040180L)
#define OLE_E_NOCONNECTION ((HRESULT)0x80040004L)
#define OLE_E_NOT_INPLACEACTIVE ((HRESULT)0x80040010L)
#define OLE_E_BLANK ((HRESULT)0x80040007L)
#define OLE_S_USEREG ((HRESULT)0x00040000L)
// Serves both an unknown cookie in Unadvise and an interface without a connection point in
// FindConnectionPoint.
#define CONNECT_E_NOCONNECTION ((HRESULT)0x80040200L)
#define CONNECT_E_ADVISELIMIT ((HRESULT)0x80040201L)
#define CONNECT_E_CANNOTCONNECT ((HRESULT)0x80040202L)
#define INPLACE_E_NOTOOLSPACE ((HRESULT)0x800401A1L)

typedef struct tagOLEINPLACEFRAMEINFO {
  // The object sets this to sizeof(OLEINPLACEFRAMEINFO) before GetWindowContext, so that the
  // container can check which layout it is filling.
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
} OLEINPLACEFRAMEINFO, *LPOLEINPLACEFRAMEINFO;

typedef struct tagOLEMENUGROUPWIDTHS {
  // Counts of menus per group, with container and object alternating: the container fills elements
  // 0, 2 and 4, the object 1, 3 and 5.
  LONG width[6];
} OLEMENUGROUPWIDTHS, *LPOLEMENUGROUPWIDTHS;

typedef HANDLE HOLEMENU;

typedef struct tagCONNECTDATA {
  // Handed out by an enumerator with a reference, which the caller releases; dwCookie is the value
  // Unadvise takes.
  IUnknown* pUnk;
  DWORD dwCookie;
} CONNECTDATA, *LPCONNECTDATA;

typedef struct tagOLEVERB {
  LONG lVerb;
  LPOLESTR lpszVerbName;
  DWORD fuFlags;
  DWORD grfAttribs;
} OLEVERB, *LPOLEVERB;

struct IEnumOLEVERB;
struct IEnumUnknown;
struct IEnumConnections;
struct IEnumConnectionPoints;
struct IOleInPlaceActiveObject;
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct IOleContainer;
struct IConnectionPointContainer;

// clang-format off
DEFINE_GUID(IID_IOleObject, 0x00000112, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleInPlaceObject, 0x00000113, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleWindow, 0x00000114, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleInPlaceUIWindow, 0x00000115, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleInPlaceFrame, 0x00000116, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleInPlaceActiveObject, 0x00000117, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleClientSite, 0x00000118, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleInPlaceSite, 0x00000119, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IOleContainer, 0x0000011B, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersistStreamInit, 0x7FD52380, 0x4E07, 0x101B, 0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13);
// The three connection and control site IIDs here differ only in the last byte of the first field
// (84, 86, 89), so check that byte when editing.
DEFINE_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IOleControlSite, 0xB196B289, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
// clang-format on

struct IOleClientSite : public IUnknown {
  STDMETHOD(SaveObject)() PURE;
  STDMETHOD(GetMoniker)
  (DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) PURE;
  STDMETHOD(GetContainer)(IOleContainer** ppContainer) PURE;
  STDMETHOD(ShowObject)() PURE;
  STDMETHOD(OnShowWindow)(BOOL fShow) PURE;
  STDMETHOD(RequestNewObjectLayout)() PURE;
};

struct IOleObject : public IUnknown {
  // The object keeps a reference to the site while the container usually holds one to the object.
  // Passing NULL at shutdown breaks that cycle; without it neither side may be freed.
  STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) PURE;
  STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) PURE;
  STDMETHOD(SetHostNames)
  (LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) PURE;
  STDMETHOD(Close)(DWORD dwSaveOption) PURE;
  STDMETHOD(SetMoniker)(DWORD dwWhichMoniker, IMoniker* pmk) PURE;
  STDMETHOD(GetMoniker)
  (DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) PURE;
  STDMETHOD(InitFromData)
  (IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) PURE;
  STDMETHOD(GetClipboardData)
  (DWORD dwReserved, IDataObject** ppDataObject) PURE;
  // In-place activation starts here: the object calls back into pActiveSite, where IOleInPlaceSite
  // supplies the window context. lprcPosRect is in client coordinates of hwndParent.
  STDMETHOD(DoVerb)
  (LONG iVerb,
   LPMSG lpmsg,
   IOleClientSite* pActiveSite,
   LONG lindex,
   HWND hwndParent,
   LPCRECT lprcPosRect) PURE;
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) PURE;
  STDMETHOD(Update)() PURE;
  STDMETHOD(IsUpToDate)() PURE;
  STDMETHOD(GetUserClassID)(CLSID* pClsid) PURE;
  STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) PURE;
  // The extent is in HIMETRIC units of 0.01 mm, not pixels: one inch is 2540, which at 96 dpi is
  // 96 pixels.
  STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) PURE;
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) PURE;
  STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) PURE;
  STDMETHOD(Unadvise)(DWORD dwConnection) PURE;
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;
  STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) PURE;
  // An untyped pointer keeps the slot in its place without needing a palette structure here.
  STDMETHOD(SetColorScheme)(void* pLogpal) PURE;
};

// The base of the in-place object, site and UI window interfaces. Inheritance is not virtual, so a
// class implementing both a site and a frame holds two IOleWindow bases, and a cast to IOleWindow
// must go through one of them.
struct IOleWindow : public IUnknown {
  STDMETHOD(GetWindow)(HWND* phwnd) PURE;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) PURE;
};

struct IOleInPlaceObject : public IOleWindow {
  STDMETHOD(InPlaceDeactivate)() PURE;
  STDMETHOD(UIDeactivate)() PURE;
  // lprcPosRect is the object's full rectangle and lprcClipRect the part that may show. The window
  // covers their intersection, while content is still laid out by the full rectangle: position
  // 0..200 clipped to 0..150 shows 150 and does not shrink the content.
  STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT lprcClipRect) PURE;
  STDMETHOD(ReactivateAndUndo)() PURE;
};

struct IOleInPlaceUIWindow : public IOleWindow {
  STDMETHOD(GetBorder)(LPRECT lprectBorder) PURE;
  // Only asks whether the space could be granted; SetBorderSpace is the call that claims it.
  // INPLACE_E_NOTOOLSPACE is the refusal.
  STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS pborderwidths) PURE;
  STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS pborderwidths) PURE;
  // Called with NULL when the object gives up its UI, so that the frame drops its pointer to the
  // old active object.
  STDMETHOD(SetActiveObject)
  (IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) PURE;
};

struct IOleInPlaceFrame : public IOleInPlaceUIWindow {
  STDMETHOD(InsertMenus)
  (HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) PURE;
  STDMETHOD(SetMenu)
  (HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) PURE;
  STDMETHOD(RemoveMenus)(HMENU hmenuShared) PURE;
  STDMETHOD(SetStatusText)(LPCOLESTR pszStatusText) PURE;
  STDMETHOD(EnableModeless)(BOOL fEnable) PURE;
  // S_OK means the keystroke was used and S_FALSE that it was not. Both are success codes, so test
  // for S_OK.
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg, WORD wID) PURE;
};

struct IOleInPlaceSite : public IOleWindow {
  // S_FALSE is a refusal although SUCCEEDED accepts it. This question comes before
  // OnInPlaceActivate, and OnUIActivate follows only if the object also shows its UI.
  STDMETHOD(CanInPlaceActivate)() PURE;
  STDMETHOD(OnInPlaceActivate)() PURE;
  STDMETHOD(OnUIActivate)() PURE;
  // The returned frame and document pointers carry references the object releases. *ppDoc is NULL
  // when the document window is the frame window itself, so check it before use.
  STDMETHOD(GetWindowContext)
  (IOleInPlaceFrame** ppFrame,
   IOleInPlaceUIWindow** ppDoc,
   LPRECT lprcPosRect,
   LPRECT lprcClipRect,
   LPOLEINPLACEFRAMEINFO lpFrameInfo) PURE;
  STDMETHOD(Scroll)(SIZE scrollExtant) PURE;
  STDMETHOD(OnUIDeactivate)(BOOL fUndoable) PURE;
  STDMETHOD(OnInPlaceDeactivate)() PURE;
  STDMETHOD(DiscardUndoState)() PURE;
  STDMETHOD(DeactivateAndUndo)() PURE;
  // The object requests a new rectangle here and does not resize itself first; the container
  // answers with SetObjectRects, possibly with a different rectangle.
  STDMETHOD(OnPosRectChange)(LPCRECT lprcPosRect) PURE;
};

struct IOleControlSite : public IUnknown {
  STDMETHOD(OnControlInfoChanged)() PURE;
  STDMETHOD(LockInPlaceActive)(BOOL fLock) PURE;
  STDMETHOD(GetExtendedControl)(IDispatch** ppDisp) PURE;
  // Both pointers are in-out: the direction flag in dwFlags decides which one is read and which
  // one is written.
  STDMETHOD(TransformCoords)
  (POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags) PURE;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg, DWORD grfModifiers) PURE;
  STDMETHOD(OnFocus)(BOOL fGotFocus) PURE;
  STDMETHOD(ShowPropertyFrame)() PURE;
};

// Repeats the IPersistStream slots but derives from IPersist, so it cannot be cast to
// IPersistStream; the two are queried by separate IIDs.
struct IPersistStreamInit : public IPersist {
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(IStream* pStm) PURE;
  STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) PURE;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) PURE;
  // Initializes a fresh object in place of Load; a container calls one or the other, not both.
  STDMETHOD(InitNew)() PURE;
};

struct IConnectionPoint : public IUnknown {
  STDMETHOD(GetConnectionInterface)(IID* pIID) PURE;
  STDMETHOD(GetConnectionPointContainer)
  (IConnectionPointContainer** ppCPC) PURE;
  // The point queries the sink for its own event interface, answering CONNECT_E_CANNOTCONNECT if
  // it is absent, and holds a reference until Unadvise gets the cookie.
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) PURE;
  STDMETHOD(Unadvise)(DWORD dwCookie) PURE;
  STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) PURE;
};

struct IConnectionPointContainer : public IUnknown {
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) PURE;
  // riid is the event interface the control calls, not one it implements. The caller releases the
  // returned point, and keeps it or finds it again to Unadvise.
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) PURE;
};

#endif  // PLATFORM_OLE_EMBEDDING_H_
