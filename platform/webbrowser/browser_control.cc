/*
 * Presents a WebKitGTK page to an OLE host as a web browser control. The host sets a client site
 * and calls DoVerb, which creates the page; an address asked for earlier waits in pending_url_.
 * Navigation calls act on the page's web view, while the On... methods take its reports, keep
 * loading_ and the first-load flags up to date and fire events to the sinks registered through
 * Events. Script calls to window.external arrive in OnExternal as JSON and are passed to the
 * host's IDispatch. Host code may re-enter the control from most of these calls, so the order of
 * steps matters.
 */
#include "browser_control.h"

#include <webkit2/webkit2.h>

#include "glib_pump.h"
#include "page_document.h"

namespace webbrowser {

BrowserControl::BrowserControl() : events_(this) {}

// Close gives up the page and the site. The sinks remain until here, each with the reference that
// Advise took.
BrowserControl::~BrowserControl() {
  Close(OLECLOSE_NOSAVE);
  for (auto& sink : sinks_)
    sink.second->Release();
}

// Each interface is cast to its own base because each has its own vtable pointer. IUnknown is
// answered with the IWebBrowser2 pointer each time, as COM compares IUnknown pointers to tell
// whether two objects are the same.
STDMETHODIMP BrowserControl::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch ||
      riid == IID_IWebBrowser || riid == IID_IWebBrowserApp ||
      riid == IID_IWebBrowser2) {
    *object = static_cast<IWebBrowser2*>(this);
  } else if (riid == IID_IOleObject) {
    *object = static_cast<IOleObject*>(this);
  } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) {
    *object = static_cast<IOleInPlaceObject*>(this);
  } else if (riid == IID_IConnectionPointContainer) {
    *object = static_cast<IConnectionPointContainer*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) BrowserControl::Release() {
  // Kept in a local because no member may be touched after the delete.
  ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

STDMETHODIMP BrowserControl::GetTypeInfoCount(UINT* count) {
  // No type information is offered, so the count is 0 and GetTypeInfo fails to match.
  if (!count)
    return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP BrowserControl::GetTypeInfo(UINT, LCID, ITypeInfo**) {
  return E_NOTIMPL;
}

STDMETHODIMP BrowserControl::GetIDsOfNames(REFIID,
                                           LPOLESTR*,
                                           UINT,
                                           LCID,
                                           DISPID*) {
  return E_NOTIMPL;
}

// There is no late binding: names are not resolved and nothing can be invoked by number. Hosts
// call the IWebBrowser2 methods directly.
STDMETHODIMP BrowserControl::Invoke(DISPID,
                                    REFIID,
                                    LCID,
                                    WORD,
                                    DISPPARAMS*,
                                    VARIANT*,
                                    EXCEPINFO*,
                                    UINT*) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Navigation.

HRESULT BrowserControl::Load(const std::wstring& url) {
  // Loaded once the page has its window, and once its first load came to
  // something: a second load while the engine still starts the page's
  // first process was seen left hanging for good on a busy machine (no
  // request made, no event fired), so a search right after the start
  // showed nothing.
  if (!page_ || !page_->view() || first_load_open_) {
    // Only one address is held, and a later one replaces it. The caller gets S_OK although nothing
    // has been requested yet.
    pending_url_ = url;
    return S_OK;
  }
  // Only the first load holds back others. With Navigate(a) and then Navigate(b), a sets the flag
  // to true and b is held; EndFirstLoad marks the first load done and calls Load(b), which leaves
  // the flag false, so later loads start at once.
  first_load_open_ = !first_load_done_;
  page_->DropRetry();
  webkit_web_view_load_uri(page_->view(), WideToUtf8(url).c_str());
  GlibPump::Get()->Schedule();
  return S_OK;
}

STDMETHODIMP BrowserControl::Navigate(BSTR url,
                                      VARIANT*,
                                      VARIANT*,
                                      VARIANT*,
                                      VARIANT*) {
  if (!url)
    return E_INVALIDARG;
  // The length comes from the BSTR itself and not from a terminator.
  return Load(std::wstring(url, SysStringLen(url)));
}

STDMETHODIMP BrowserControl::Navigate2(VARIANT* url,
                                       VARIANT*,
                                       VARIANT*,
                                       VARIANT*,
                                       VARIANT*) {
  if (!url)
    return E_INVALIDARG;
  const VARIANT* v = url;
  // Some callers wrap the address in a VARIANT that refers to another one. One such level is
  // followed; what is found there must be a plain VT_BSTR, and anything else is refused.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->byref)
    v = static_cast<const VARIANT*>(v->byref);
  if (v->vt != VT_BSTR || !v->bstrVal)
    return E_INVALIDARG;
  return Load(std::wstring(v->bstrVal, SysStringLen(v->bstrVal)));
}

STDMETHODIMP BrowserControl::GoBack() {
  // The history is checked first, so a host that asks with nowhere to go gets E_FAIL and the page
  // is left alone.
  if (!page_ || !page_->view() || !webkit_web_view_can_go_back(page_->view()))
    return E_FAIL;
  page_->DropRetry();
  webkit_web_view_go_back(page_->view());
  GlibPump::Get()->Schedule();
  return S_OK;
}

STDMETHODIMP BrowserControl::GoForward() {
  if (!page_ || !page_->view() ||
      !webkit_web_view_can_go_forward(page_->view()))
    return E_FAIL;
  page_->DropRetry();
  webkit_web_view_go_forward(page_->view());
  GlibPump::Get()->Schedule();
  return S_OK;
}

STDMETHODIMP BrowserControl::Refresh() {
  if (!page_ || !page_->view())
    return E_FAIL;
  page_->DropRetry();
  webkit_web_view_reload(page_->view());
  GlibPump::Get()->Schedule();
  return S_OK;
}

STDMETHODIMP BrowserControl::Stop() {
  // What was held back goes with the rest. A first load stopped before it
  // began tells nothing more, so it no longer holds later loads: the next
  // one is the first again.
  pending_url_.clear();
  first_load_open_ = false;
  // Without a page there is nothing to stop, but the held address has been dropped above, so a
  // later activation will not load it.
  if (page_ && page_->view()) {
    page_->DropRetry();
    webkit_web_view_stop_loading(page_->view());
    GlibPump::Get()->Schedule();
  }
  return S_OK;
}

STDMETHODIMP BrowserControl::get_Document(IDispatch** document) {
  if (!document)
    return E_POINTER;
  *document = nullptr;
  // The view has no address until something was loaded. The host then gets S_FALSE and a null
  // document, which is not a failure.
  if (!page_ || !page_->view() || !webkit_web_view_get_uri(page_->view()))
    return S_FALSE;
  *document = NewPageDocument(page_);
  return S_OK;
}

STDMETHODIMP BrowserControl::get_LocationURL(BSTR* url) {
  if (!url)
    return E_POINTER;
  const char* shown =
      page_ && page_->view() ? webkit_web_view_get_uri(page_->view()) : nullptr;
  // With no page or no address the host gets an empty string and S_OK.
  std::wstring text = Utf8ToWide(shown ? shown : "");
  *url = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

// True from the moment OnBeforeNavigate lets a navigation through until OnFinished or OnFailed. An
// address still held in pending_url_ does not count as busy.
STDMETHODIMP BrowserControl::get_Busy(VARIANT_BOOL* busy) {
  if (!busy)
    return E_POINTER;
  *busy = loading_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

STDMETHODIMP BrowserControl::get_HWND(SHANDLE_PTR* hwnd) {
  if (!hwnd)
    return E_POINTER;
  *hwnd = page_ ? reinterpret_cast<SHANDLE_PTR>(page_->hwnd()) : 0;
  return S_OK;
}

STDMETHODIMP BrowserControl::get_ReadyState(READYSTATE* state) {
  if (!state)
    return E_POINTER;
  // Uninitialized until the view has an address; after that loading_ alone chooses between loading
  // and complete.
  if (!page_ || !page_->view() || !webkit_web_view_get_uri(page_->view()))
    *state = READYSTATE_UNINITIALIZED;
  else
    *state = loading_ ? READYSTATE_LOADING : READYSTATE_COMPLETE;
  return S_OK;
}

STDMETHODIMP BrowserControl::get_Silent(VARIANT_BOOL* silent) {
  if (!silent)
    return E_POINTER;
  *silent = silent_;
  return S_OK;
}

STDMETHODIMP BrowserControl::put_Silent(VARIANT_BOOL silent) {
  // Pages never show dialogs of their own here: silent or not.
  silent_ = silent;
  return S_OK;
}

STDMETHODIMP BrowserControl::put_RegisterAsDropTarget(VARIANT_BOOL accept) {
  // Only a refusal is acted on; VARIANT_TRUE leaves the page as it is.
  if (!accept && page_)
    page_->RefuseDrops();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Embedding.

STDMETHODIMP BrowserControl::SetClientSite(IOleClientSite* site) {
  // The new site is referenced before the old one is released. If both are the same object,
  // releasing first could destroy it.
  if (site)
    site->AddRef();
  if (site_)
    site_->Release();
  site_ = site;
  return S_OK;
}

STDMETHODIMP BrowserControl::GetClientSite(IOleClientSite** site) {
  if (!site)
    return E_POINTER;
  *site = site_;
  // The caller gets a reference of its own to release. Without a site it gets null and still S_OK.
  if (site_)
    site_->AddRef();
  return S_OK;
}

// Can be called again without effect, as the destructor does after a host has closed the control.
// The save option is ignored.
STDMETHODIMP BrowserControl::Close(DWORD) {
  if (page_) {
    // page_ is shared, so resetting it would not end a page that another owner still holds.
    // Discard is called first for that reason.
    page_->Discard();
    page_.reset();
  }
  if (site_) {
    IOleClientSite* site = site_;
    // Cleared before the release, so that a host calling back from it finds no site instead of one
    // on its way out.
    site_ = nullptr;
    site->Release();
  }
  return S_OK;
}

STDMETHODIMP BrowserControl::DoVerb(LONG verb,
                                    LPMSG,
                                    IOleClientSite* site,
                                    LONG,
                                    HWND parent,
                                    LPCRECT rect) {
  // These four verbs all mean the same here: create the page if there is none yet. Any other verb
  // is refused.
  if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW &&
      verb != OLEIVERB_UIACTIVATE && verb != OLEIVERB_PRIMARY) {
    return E_NOTIMPL;
  }
  if (site && site != site_)
    SetClientSite(site);
  // A site is needed to ask the host for permission and a parent to put the page's window in.
  if (!site_ || !parent)
    return E_UNEXPECTED;
  if (page_)
    return S_OK;  // Active already.
  IOleInPlaceSite* in_place = nullptr;
  if (FAILED(site_->QueryInterface(IID_IOleInPlaceSite,
                                   reinterpret_cast<void**>(&in_place)))) {
    return E_NOINTERFACE;
  }
  // S_FALSE is how a site says no, and SUCCEEDED would take it for a yes, so the result is
  // compared with S_OK.
  if (in_place->CanInPlaceActivate() != S_OK) {
    in_place->Release();
    return E_FAIL;
  }
  RECT place = {};
  if (rect)
    place = *rect;
  page_ = std::make_shared<PageView>(this);
  if (!page_->Create(parent, place)) {
    // Reset on failure, because a page left here would make the next DoVerb believe the control is
    // active already.
    page_.reset();
    in_place->Release();
    return E_FAIL;
  }
  // Asked before the held address is loaded, so that the host's choices on scrolling and drops
  // apply from the first page on.
  AskHost();
  // The site sets the object's rectangles from here.
  in_place->OnInPlaceActivate();
  in_place->Release();
  if (!pending_url_.empty()) {
    std::wstring url;
    // Taken out of pending_url_ before the call, because Load puts the address back there if the
    // view is not ready yet.
    url.swap(pending_url_);
    Load(url);
  }
  return S_OK;
}

// Needs page_, which it uses without a check, so it may run only once the page has been created. A
// host without IDocHostUIHandler keeps the page's defaults.
void BrowserControl::AskHost() {
  IDocHostUIHandler* handler = UiHandler();
  if (!handler)
    return;
  DOCHOSTUIINFO info = {};
  info.cbSize = sizeof(info);
  if (SUCCEEDED(handler->GetHostInfo(&info)))
    page_->SetNoScroll((info.dwFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0);
  // A drop target of the host's: drops go there, and the page takes none.
  IDropTarget* target = nullptr;
  // S_OK alone decides, even if no target came with it. The target itself is not used, so its
  // reference is given back at once.
  if (handler->GetDropTarget(nullptr, &target) == S_OK) {
    page_->RefuseDrops();
    if (target)
      target->Release();
  }
  handler->Release();
}

STDMETHODIMP BrowserControl::GetUserClassID(CLSID* clsid) {
  if (!clsid)
    return E_POINTER;
  *clsid = CLSID_WebBrowser;
  return S_OK;
}

STDMETHODIMP BrowserControl::SetExtent(DWORD, SIZEL* size) {
  if (!size)
    return E_INVALIDARG;
  // Kept only to be returned by GetExtent. The page's size comes from DoVerb and SetObjectRects.
  extent_ = *size;
  return S_OK;
}

STDMETHODIMP BrowserControl::GetExtent(DWORD, SIZEL* size) {
  if (!size)
    return E_INVALIDARG;
  *size = extent_;
  return S_OK;
}

STDMETHODIMP BrowserControl::GetMiscStatus(DWORD, DWORD* status) {
  // OLEMISC_SETCLIENTSITEFIRST asks the host to set the site before anything else, and DoVerb
  // fails without one.
  if (!status)
    return E_POINTER;
  *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
            OLEMISC_INSIDEOUT | OLEMISC_RECOMPOSEONRESIZE;
  return S_OK;
}

STDMETHODIMP BrowserControl::GetWindow(HWND* window) {
  if (!window)
    return E_POINTER;
  *window = page_ ? page_->hwnd() : nullptr;
  // E_FAIL when there is no window, whereas get_HWND reports 0 with S_OK.
  return *window ? S_OK : E_FAIL;
}

STDMETHODIMP BrowserControl::InPlaceDeactivate() {
  // Gives up the page but keeps the site, so a later DoVerb can activate the control again. Close
  // gives up both.
  if (page_) {
    page_->Discard();
    page_.reset();
  }
  return S_OK;
}

STDMETHODIMP BrowserControl::SetObjectRects(LPCRECT position, LPCRECT) {
  if (!position)
    return E_INVALIDARG;
  if (page_)
    page_->SetRect(*position);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Events.

STDMETHODIMP BrowserControl::FindConnectionPoint(REFIID riid,
                                                 IConnectionPoint** point) {
  if (!point)
    return E_POINTER;
  *point = nullptr;
  if (riid != DIID_DWebBrowserEvents2)
    return CONNECT_E_NOCONNECTION;
  *point = &events_;
  // events_ is a member of the browser and has no lifetime of its own, so the reference that keeps
  // it alive is the browser's.
  AddRef();
  return S_OK;
}

STDMETHODIMP BrowserControl::Events::QueryInterface(REFIID riid,
                                                    void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // The connection point is a COM object with its own identity: it does not answer the browser's
  // interfaces. GetConnectionPointContainer leads back to the browser.
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint)
    return E_NOINTERFACE;
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP BrowserControl::Events::GetConnectionInterface(IID* iid) {
  if (!iid)
    return E_POINTER;
  *iid = DIID_DWebBrowserEvents2;
  return S_OK;
}

STDMETHODIMP BrowserControl::Events::GetConnectionPointContainer(
    IConnectionPointContainer** container) {
  if (!container)
    return E_POINTER;
  *container = browser_;
  browser_->AddRef();
  return S_OK;
}

// Adds a sink. QueryInterface has already taken a reference for |events|; sinks_ keeps it until
// Unadvise or the destructor releases it. The cookie is the only means of removing the sink again.
STDMETHODIMP BrowserControl::Events::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie)
    return E_POINTER;
  *cookie = 0;
  IDispatch* events = nullptr;
  // Sinks answer the event interface or, as most hosts do, IDispatch.
  if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2,
                                  reinterpret_cast<void**>(&events))) &&
      FAILED(sink->QueryInterface(IID_IDispatch,
                                  reinterpret_cast<void**>(&events)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = browser_->next_cookie_++;
  browser_->sinks_.emplace_back(*cookie, events);
  return S_OK;
}

STDMETHODIMP BrowserControl::Events::Unadvise(DWORD cookie) {
  auto& sinks = browser_->sinks_;
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (it->first == cookie) {
      IDispatch* sink = it->second;
      // Erased before the release, because the sink may call back while it goes and must find the
      // list in order. The erase invalidates |it|, so the method returns straight away.
      sinks.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

void BrowserControl::Fire(DISPID id, std::vector<VARIANT>* arguments) {
  // A sink may unadvise, or release the browser, from its handler.
  AddRef();
  // Works on a copy with a reference to each sink, so a change to sinks_ from a handler does not
  // upset the loop. A sink removed meanwhile still gets this event, and one added meanwhile does
  // not.
  std::vector<std::pair<DWORD, IDispatch*>> sinks = sinks_;
  for (auto& sink : sinks)
    sink.second->AddRef();
  for (auto& sink : sinks) {
    DISPPARAMS params = {};
    // All sinks get the same array in turn, so a by-reference value such as Cancel reaches the
    // next sink as the previous one left it.
    params.rgvarg = arguments->data();
    params.cArgs = static_cast<UINT>(arguments->size());
    sink.second->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                        &params, nullptr, nullptr, nullptr);
    sink.second->Release();
  }
  // May delete the browser, so it has to come last.
  Release();
}

void BrowserControl::FireUrlEvent(DISPID id, const std::string& url) {
  std::wstring text = Utf8ToWide(url);
  VARIANT url_value;
  VariantInit(&url_value);
  url_value.vt = VT_BSTR;
  url_value.bstrVal =
      SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // (IDispatch* pDisp, VARIANT* URL), last first.
  std::vector<VARIANT> arguments(2);
  arguments[0].vt = VT_BYREF | VT_VARIANT;
  // Passed by reference, so url_value has to live until Fire returns; it is cleared only after
  // that.
  arguments[0].byref = &url_value;
  arguments[1].vt = VT_DISPATCH;
  // No reference is added, and |arguments| is never cleared, so none is given back either.
  arguments[1].pdispVal = static_cast<IWebBrowser2*>(this);
  Fire(id, &arguments);
  VariantClear(&url_value);
}

// Asks the sinks whether a navigation may go on and returns false if one of them cancelled it.
bool BrowserControl::OnBeforeNavigate(const std::string& url) {
  std::wstring text = Utf8ToWide(url);
  VARIANT values[5];
  for (VARIANT& value : values)
    VariantInit(&value);
  values[0].vt = VT_BSTR;  // URL
  values[0].bstrVal =
      SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  values[1].vt = VT_I4;  // Flags
  values[1].lVal = 0;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel), last
  // first.
  std::vector<VARIANT> arguments(7);
  arguments[0].vt = VT_BYREF | VT_BOOL;
  arguments[0].byref = &cancel;
  for (int i = 0; i < 5; ++i) {
    // Reverses the order: URL (i = 0) goes to arguments[5] and Headers (i = 4) to arguments[1],
    // with Cancel at 0 and pDisp at 6. TargetFrameName, PostData and Headers stay VT_EMPTY.
    arguments[5 - i].vt = VT_BYREF | VT_VARIANT;
    arguments[5 - i].byref = &values[i];
  }
  arguments[6].vt = VT_DISPATCH;
  arguments[6].pdispVal = static_cast<IWebBrowser2*>(this);
  Fire(DISPID_BEFORENAVIGATE2, &arguments);
  for (VARIANT& value : values)
    VariantClear(&value);
  // Compared with VARIANT_FALSE because a sink may write 1 instead of VARIANT_TRUE, which is -1;
  // any value but 0 cancels.
  bool proceed = cancel == VARIANT_FALSE;
  // A cancelled first load has come to its result, so an address that waited for it may go now.
  if (!proceed)
    EndFirstLoad();
  // A cancelled navigation leaves the flag as it was, since an earlier load may still be running.
  loading_ = loading_ || proceed;
  return proceed;
}

// Called from each place where the first load can come to a result: cancelled, committed, failed
// or ended. The first call counts and the others return at once.
void BrowserControl::EndFirstLoad() {
  if (first_load_done_)
    return;
  first_load_done_ = true;
  // Both flags are set before Load runs, since Load would otherwise hold the address back again.
  first_load_open_ = false;
  if (!pending_url_.empty()) {
    std::wstring url;
    url.swap(pending_url_);
    Load(url);
  }
}

void BrowserControl::OnCommitted(const std::string& url) {
  EndFirstLoad();
  FireUrlEvent(DISPID_NAVIGATECOMPLETE2, url);
  // A sink may have closed the control during the event, so the page is checked again.
  if (!page_ || !page_->view())
    return;
  const std::pair<LONG, bool> commands[] = {
      {CSC_NAVIGATEBACK, webkit_web_view_can_go_back(page_->view()) != FALSE},
      {CSC_NAVIGATEFORWARD,
       webkit_web_view_can_go_forward(page_->view()) != FALSE}};
  for (const auto& command : commands) {
    // (LONG Command, VARIANT_BOOL Enable), last first.
    std::vector<VARIANT> state(2);
    state[0].vt = VT_BOOL;
    state[0].boolVal = command.second ? VARIANT_TRUE : VARIANT_FALSE;
    state[1].vt = VT_I4;
    state[1].lVal = command.first;
    // One event for each command, so the host can enable its back and forward buttons separately.
    Fire(DISPID_COMMANDSTATECHANGE, &state);
  }
}

void BrowserControl::OnFinished(const std::string& url) {
  // Cleared before the event, so that a sink asking for the ready state from its handler gets
  // READYSTATE_COMPLETE.
  loading_ = false;
  FireUrlEvent(DISPID_DOCUMENTCOMPLETE, url);
}

void BrowserControl::OnEnded() {
  // Only lets later loads go; loading_ is not touched and no event is fired.
  EndFirstLoad();
}

// Reports a failed load to the sinks. The first-load hold ends before they are told, and loading_
// is already false when they run.
void BrowserControl::OnFailed(const std::string& url, int status) {
  EndFirstLoad();
  loading_ = false;
  std::wstring text = Utf8ToWide(url);
  VARIANT values[3];
  for (VARIANT& value : values)
    VariantInit(&value);
  values[0].vt = VT_BSTR;  // URL
  values[0].bstrVal =
      SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  values[1].vt = VT_BSTR;  // Frame: the page itself.
  values[1].bstrVal = SysAllocString(L"");
  values[2].vt = VT_I4;  // StatusCode
  values[2].lVal = status;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // (pDisp, URL, Frame, StatusCode, Cancel), last first.
  std::vector<VARIANT> arguments(5);
  arguments[0].vt = VT_BYREF | VT_BOOL;
  arguments[0].byref = &cancel;
  for (int i = 0; i < 3; ++i) {
    // Reversed as in OnBeforeNavigate: URL goes to arguments[3], Frame to 2 and StatusCode to 1,
    // with Cancel at 0 and pDisp at 4. Cancel is there for the event's signature; its value is not
    // read afterwards.
    arguments[3 - i].vt = VT_BYREF | VT_VARIANT;
    arguments[3 - i].byref = &values[i];
  }
  arguments[4].vt = VT_DISPATCH;
  arguments[4].pdispVal = static_cast<IWebBrowser2*>(this);
  Fire(DISPID_NAVIGATEERROR, &arguments);
  for (VARIANT& value : values)
    VariantClear(&value);
}

// Returns a reference the caller must release, or null when there is no site or the host does not
// offer the interface.
IDocHostUIHandler* BrowserControl::UiHandler() {
  IDocHostUIHandler* handler = nullptr;
  if (!site_ || FAILED(site_->QueryInterface(
                    IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler))))
    return nullptr;
  return handler;
}

bool BrowserControl::OnContextMenu(int x, int y) {
  IDocHostUIHandler* handler = UiHandler();
  if (!handler)
    return false;
  POINT at = {x, y};
  HRESULT hr =
      handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr);
  handler->Release();
  // True only when the host answered S_OK, which means it showed a menu of its own. S_FALSE, a
  // failure or a missing handler gives false.
  return hr == S_OK;
}

std::string BrowserControl::OnExternal(const std::string& request) {
  Json::Value parsed;
  // Text that is not a JSON object gets an empty object back, so the caller receives valid JSON in
  // either case.
  if (!ReadJson(request, &parsed) || !parsed.isObject())
    return "{}";
  AddRef();  // The host may close the browser from its handler.
  std::string reply = Reply(parsed);
  Release();
  return reply;
}

// Serves two requests. "id" turns a member's name into its number, and "call" invokes that number
// with "args" and returns "value" or "error". If the host gives a member the number 5,
// {"op":"id","name":...} yields {"id":5}, and {"op":"call","id":5,"args":[1,2]} then calls it.
// Anything else yields an empty object.
std::string BrowserControl::Reply(const Json::Value& request) {
  Json::Value reply(Json::objectValue);
  IDocHostUIHandler* handler = UiHandler();
  IDispatch* external = nullptr;
  if (handler) {
    if (FAILED(handler->GetExternal(&external)))
      external = nullptr;
    handler->Release();
  }
  if (!external) {
    // A lookup without a host object gets an empty reply, as for an unknown name; only a call
    // reports an error.
    if (request["op"].asString() == "call")
      reply["error"] = "window.external is not available";
    return WriteJson(reply);
  }
  if (request["op"].asString() == "id" && request["name"].isString()) {
    std::wstring name = Utf8ToWide(request["name"].asString());
    LPOLESTR names[] = {&name[0]};
    DISPID id = DISPID_UNKNOWN;
    // An empty name is refused before the host is asked. A name the host does not know leaves "id"
    // out of the reply.
    if (!name.empty() && SUCCEEDED(external->GetIDsOfNames(
                             IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
      reply["id"] = id;
    }
  } else if (request["op"].asString() == "call" && request["id"].isInt()) {
    const Json::Value& args = request["args"];
    std::vector<VARIANT> values(args.isArray() ? args.size() : 0);
    for (size_t i = 0; i < values.size(); ++i)  // Last argument first.
      JsonToVariant(args[static_cast<Json::ArrayIndex>(i)],
                    &values[values.size() - 1 - i]);
    DISPPARAMS params = {};
    params.rgvarg = values.data();
    params.cArgs = static_cast<UINT>(values.size());
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    UINT bad_argument = 0;
    // Invoked as a method only, so the host's properties are not read or set this way.
    HRESULT hr = external->Invoke(request["id"].asInt(), IID_NULL,
                                  LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                  &result, &exception, &bad_argument);
    if (FAILED(hr))
      reply["error"] = "window.external call failed";
    else
      reply["value"] = VariantToJson(result);
    VariantClear(&result);
    // The caller owns the strings a host puts into EXCEPINFO. The structure starts zeroed, and
    // SysFreeString accepts null, so they can be freed whether or not the call failed.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    for (VARIANT& value : values)
      VariantClear(&value);
  }
  external->Release();
  return WriteJson(reply);
}

}  // namespace webbrowser
