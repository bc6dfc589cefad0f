// The web browser control: its class id, the browser interface
// (IWebBrowser2 with its bases, in the documented slot order) and the
// dispatch ids and argument types of its event interface
// DWebBrowserEvents2. Declarations are ours, from the public documentation.
//
// CLSID_WebBrowser is served by the module that shows pages; where none is
// registered (the headless backend) CoCreateInstance fails with
// REGDB_E_CLASSNOTREG and the host shows no page; where the module cannot be
// loaded it fails with HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND).
//
// Members this system never calls keep their slots but answer E_NOTIMPL
// unless an implementation overrides them.

#ifndef PLATFORM_WEB_BROWSER_H_
#define PLATFORM_WEB_BROWSER_H_

#include "platform/ole_embedding.h"

typedef LONG_PTR SHANDLE_PTR;

typedef enum tagREADYSTATE {
  READYSTATE_UNINITIALIZED = 0,
  READYSTATE_LOADING = 1,
  READYSTATE_LOADED = 2,
  READYSTATE_INTERACTIVE = 3,
  READYSTATE_COMPLETE = 4
} READYSTATE;

typedef LONG OLECMDID;
typedef LONG OLECMDF;
typedef LONG OLECMDEXECOPT;

// DWebBrowserEvents2: each event is an IDispatch::Invoke on the sink with
// its arguments in reverse order (the first parameter last in rgvarg).
//   BeforeNavigate2(IDispatch* pDisp, VARIANT* URL, VARIANT* Flags,
//       VARIANT* TargetFrameName, VARIANT* PostData, VARIANT* Headers,
//       VARIANT_BOOL* Cancel): VT_DISPATCH, five VT_BYREF|VT_VARIANT,
//       VT_BYREF|VT_BOOL. Setting *Cancel to VARIANT_TRUE cancels.
//   NavigateComplete2(IDispatch* pDisp, VARIANT* URL)
//   DocumentComplete(IDispatch* pDisp, VARIANT* URL)
//   NavigateError(IDispatch* pDisp, VARIANT* URL, VARIANT* Frame,
//       VARIANT* StatusCode, VARIANT_BOOL* Cancel)
//   CommandStateChange(LONG Command, VARIANT_BOOL Enable): VT_I4, VT_BOOL.
#define DISPID_COMMANDSTATECHANGE 105
#define DISPID_BEFORENAVIGATE2 250
#define DISPID_NEWWINDOW2 251
#define DISPID_NAVIGATECOMPLETE2 252
#define DISPID_DOCUMENTCOMPLETE 259
#define DISPID_NAVIGATEERROR 271

// CommandStateChange's commands.
#define CSC_UPDATECOMMANDS (-1)
#define CSC_NAVIGATEFORWARD 1
#define CSC_NAVIGATEBACK 2

// clang-format off
DEFINE_GUID(CLSID_WebBrowser, 0x8856F961, 0x340A, 0x11D0, 0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2);
DEFINE_GUID(IID_IWebBrowser, 0xEAB22AC1, 0x30C1, 0x11CF, 0xA7, 0xEB, 0x00, 0x00, 0xC0, 0x5B, 0xAE, 0x0B);
DEFINE_GUID(IID_IWebBrowserApp, 0x0002DF05, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IWebBrowser2, 0xD30C1661, 0xCDAF, 0x11D0, 0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E);
DEFINE_GUID(DIID_DWebBrowserEvents2, 0x34A715A0, 0x6587, 0x11D0, 0x92, 0x4D, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D);
// clang-format on

struct IWebBrowser : public IDispatch {
  STDMETHOD(GoBack)() { return E_NOTIMPL; }
  STDMETHOD(GoForward)() { return E_NOTIMPL; }
  STDMETHOD(GoHome)() { return E_NOTIMPL; }
  STDMETHOD(GoSearch)() { return E_NOTIMPL; }
  STDMETHOD(Navigate)
  (BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(Refresh)() { return E_NOTIMPL; }
  STDMETHOD(Refresh2)(VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(Stop)() { return E_NOTIMPL; }
  STDMETHOD(get_Application)(IDispatch**) { return E_NOTIMPL; }
  STDMETHOD(get_Parent)(IDispatch**) { return E_NOTIMPL; }
  STDMETHOD(get_Container)(IDispatch**) { return E_NOTIMPL; }
  // The document of the page shown (an IHTMLDocument2); S_FALSE with null
  // while there is none.
  STDMETHOD(get_Document)(IDispatch**) { return E_NOTIMPL; }
  STDMETHOD(get_TopLevelContainer)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(get_Type)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(get_Left)(LONG*) { return E_NOTIMPL; }
  STDMETHOD(put_Left)(LONG) { return E_NOTIMPL; }
  STDMETHOD(get_Top)(LONG*) { return E_NOTIMPL; }
  STDMETHOD(put_Top)(LONG) { return E_NOTIMPL; }
  STDMETHOD(get_Width)(LONG*) { return E_NOTIMPL; }
  STDMETHOD(put_Width)(LONG) { return E_NOTIMPL; }
  STDMETHOD(get_Height)(LONG*) { return E_NOTIMPL; }
  STDMETHOD(put_Height)(LONG) { return E_NOTIMPL; }
  STDMETHOD(get_LocationName)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(get_LocationURL)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(get_Busy)(VARIANT_BOOL*) { return E_NOTIMPL; }
};

struct IWebBrowserApp : public IWebBrowser {
  STDMETHOD(Quit)() { return E_NOTIMPL; }
  STDMETHOD(ClientToWindow)(int*, int*) { return E_NOTIMPL; }
  STDMETHOD(PutProperty)(BSTR, VARIANT) { return E_NOTIMPL; }
  STDMETHOD(GetProperty)(BSTR, VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(get_Name)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(get_HWND)(SHANDLE_PTR*) { return E_NOTIMPL; }
  STDMETHOD(get_FullName)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(get_Path)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(get_Visible)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_Visible)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_StatusBar)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_StatusBar)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_StatusText)(BSTR*) { return E_NOTIMPL; }
  STDMETHOD(put_StatusText)(BSTR) { return E_NOTIMPL; }
  STDMETHOD(get_ToolBar)(int*) { return E_NOTIMPL; }
  STDMETHOD(put_ToolBar)(int) { return E_NOTIMPL; }
  STDMETHOD(get_MenuBar)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_MenuBar)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_FullScreen)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_FullScreen)(VARIANT_BOOL) { return E_NOTIMPL; }
};

struct IWebBrowser2 : public IWebBrowserApp {
  // URL: a VT_BSTR (or a VT_BYREF|VT_VARIANT holding one).
  STDMETHOD(Navigate2)
  (VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(QueryStatusWB)(OLECMDID, OLECMDF*) { return E_NOTIMPL; }
  STDMETHOD(ExecWB)
  (OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(ShowBrowserBar)(VARIANT*, VARIANT*, VARIANT*) { return E_NOTIMPL; }
  STDMETHOD(get_ReadyState)(READYSTATE*) { return E_NOTIMPL; }
  STDMETHOD(get_Offline)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_Offline)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_Silent)(VARIANT_BOOL*) { return E_NOTIMPL; }
  // Silent: script errors and dialogs of the page show nothing.
  STDMETHOD(put_Silent)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_RegisterAsBrowser)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_RegisterAsBrowser)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_RegisterAsDropTarget)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_RegisterAsDropTarget)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_TheaterMode)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_TheaterMode)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_AddressBar)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_AddressBar)(VARIANT_BOOL) { return E_NOTIMPL; }
  STDMETHOD(get_Resizable)(VARIANT_BOOL*) { return E_NOTIMPL; }
  STDMETHOD(put_Resizable)(VARIANT_BOOL) { return E_NOTIMPL; }
};

#endif  // PLATFORM_WEB_BROWSER_H_
