// The web browser control served for CLSID_WebBrowser: the browser
// interface, the embedding the host drives (object, in-place object,
// connection point of DWebBrowserEvents2), and the page's events fired to
// the host's sink in the browser's order. UI thread only.

#ifndef PLATFORM_WEBBROWSER_BROWSER_CONTROL_H_
#define PLATFORM_WEBBROWSER_BROWSER_CONTROL_H_

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "page_view.h"
#include "platform/html_document.h"
#include "platform/web_browser.h"
#include "variant_json.h"

namespace webbrowser {

// Brings several COM interfaces together in one object under a single reference count: each
// inherited IUnknown is served by the same QueryInterface, AddRef and Release. PageView::Delegate
// is the other direction, through which the page reports back to the control. The destructor is
// private, so code outside cannot put the control on the stack or delete it, and gives up its hold
// through Release.
class BrowserControl final : public IWebBrowser2,
                             public IOleObject,
                             public IOleInPlaceObject,
                             public IConnectionPointContainer,
                             public PageView::Delegate {
 public:
  BrowserControl();

  // IUnknown, for every interface.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  // The pre-increment on the atomic returns the new count in one step, as AddRef must report it;
  // reading the count separately afterwards could see another caller's change.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override;

  // IDispatch: the browser's properties are reached through its interface.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS*,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override;

  // IWebBrowser2.
  STDMETHODIMP GoBack() override;
  STDMETHODIMP GoForward() override;
  STDMETHODIMP Navigate(BSTR url,
                        VARIANT*,
                        VARIANT*,
                        VARIANT*,
                        VARIANT*) override;
  STDMETHODIMP Navigate2(VARIANT* url,
                         VARIANT*,
                         VARIANT*,
                         VARIANT*,
                         VARIANT*) override;
  STDMETHODIMP Refresh() override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP get_Document(IDispatch** document) override;
  STDMETHODIMP get_LocationURL(BSTR* url) override;
  STDMETHODIMP get_Busy(VARIANT_BOOL* busy) override;
  STDMETHODIMP get_HWND(SHANDLE_PTR* hwnd) override;
  STDMETHODIMP get_ReadyState(READYSTATE* state) override;
  STDMETHODIMP get_Silent(VARIANT_BOOL* silent) override;
  STDMETHODIMP put_Silent(VARIANT_BOOL silent) override;
  STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL accept) override;

  // IOleObject.
  STDMETHODIMP SetClientSite(IOleClientSite* site) override;
  STDMETHODIMP GetClientSite(IOleClientSite** site) override;
  // The names are accepted and dropped; success lets a host that sets them as part of embedding
  // carry on.
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override;
  // Monikers serve linking and naming the object inside a container. Both moniker methods refuse,
  // so a host has to embed the control directly.
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP DoVerb(LONG verb,
                      LPMSG,
                      IOleClientSite* site,
                      LONG,
                      HWND parent,
                      LPCRECT rect) override;
  // Reports that there is no verb list to enumerate. DoVerb is still there, and a host activates
  // the control by passing it a standard verb such as OLEIVERB_INPLACEACTIVATE.
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
  STDMETHODIMP Update() override { return S_OK; }
  // S_OK here is an answer, not just success: it says the object is up to date, where S_FALSE
  // would say it is not.
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override;
  // A success code that tells the container to look the type name up in the registry. The string
  // pointer is left unwritten, so a caller must compare with this code before using it.
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetExtent(DWORD, SIZEL* size) override;
  STDMETHODIMP GetExtent(DWORD, SIZEL* size) override;
  // This is IOleObject's Advise, for notices such as close, save or rename, and it is refused. A
  // sink for browser events goes to the Advise of the connection point that FindConnectionPoint
  // hands out.
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override;
  STDMETHODIMP SetColorScheme(void*) override { return E_NOTIMPL; }

  // IOleInPlaceObject.
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override;
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IConnectionPointContainer.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP FindConnectionPoint(REFIID riid,
                                   IConnectionPoint** point) override;

  // PageView::Delegate.
  bool OnBeforeNavigate(const std::string& url) override;
  void OnCommitted(const std::string& url) override;
  void OnFinished(const std::string& url) override;
  void OnFailed(const std::string& url, int status) override;
  void OnEnded() override;
  bool OnContextMenu(int x, int y) override;
  std::string OnExternal(const std::string& request) override;

 private:
  // The page's first load committed, failed or was refused: a load held
  // back meanwhile goes now.
  void EndFirstLoad();
  // The connection point of the events; counts with the browser (IOleObject
  // has an Unadvise of the same shape, so it cannot be a base).
  class Events final : public IConnectionPoint {
   public:
    // Takes the browser that contains this object, so the pointer stays valid for as long as the
    // connection point itself exists.
    explicit Events(BrowserControl* browser) : browser_(browser) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    // A reference to the connection point is a reference to the whole browser. The point is a
    // member and cannot outlive its container, so a host that keeps only the point must keep the
    // browser alive too.
    STDMETHODIMP_(ULONG) AddRef() override { return browser_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return browser_->Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(
        IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections**) override {
      return E_NOTIMPL;
    }

   private:
    // Not counted. A counted reference from a member to its own container would keep the count
    // from ever reaching zero.
    BrowserControl* browser_;
  };

  ~BrowserControl();
  IDocHostUIHandler* UiHandler();
  void AskHost();
  HRESULT Load(const std::wstring& url);
  void Fire(DISPID id, std::vector<VARIANT>* arguments);
  void FireUrlEvent(DISPID id, const std::string& url);
  std::string Reply(const Json::Value& request);

  // Starts at 1, so whoever constructs the control already owns a reference and must not add one
  // for itself.
  std::atomic<ULONG> references_{1};
  Events events_;
  // A plain pointer, so nothing is counted automatically: any reference taken on the site has to
  // be released by hand when it is replaced or dropped.
  IOleClientSite* site_ = nullptr;
  // Shared ownership: a copy of this pointer keeps the page view alive even if the member is reset
  // while a call into the view is still running.
  std::shared_ptr<PageView> page_;
  // Pairs a cookie with its event sink. The vector does not count COM references, so erasing an
  // entry does not release the sink; that takes an explicit Release.
  std::vector<std::pair<DWORD, IDispatch*>> sinks_;
  // Begins at 1 because zero is commonly used by COM callers to mean that there is no connection.
  DWORD next_cookie_ = 1;
  // OLE extents are measured in HIMETRIC units (0.01 mm), not pixels, so they must be converted
  // before being compared with a window rectangle.
  SIZEL extent_ = {};
  // Asked for before the page had a window, or while its first load was
  // under way; the last one asked for wins.
  std::wstring pending_url_;
  // VARIANT_TRUE is -1, not 1, so test this against VARIANT_FALSE rather than comparing it with a
  // C++ true.
  VARIANT_BOOL silent_ = VARIANT_FALSE;
  bool loading_ = false;
  // Both first-load flags start false, which is the state before any load has begun.
  bool first_load_open_ = false;
  bool first_load_done_ = false;
};

}  // namespace webbrowser

#endif  // PLATFORM_WEBBROWSER_BROWSER_CONTROL_H_
