/*
 * Plays the web browser control in process: a factory registered for CLSID_WebBrowser makes
 * Browser objects that keep a list of URLs where pages would be. Navigation by the host or by the
 * test ends in Go, which calls the connected sinks directly and moves the history unless they
 * cancelled. Calls from the page to the host start at the client site, which is asked for its UI
 * handler. Host calls into the page pass through short-lived document and script objects that
 * append to the browser's own list. Objects delete themselves at a count of zero, and the
 * registration holds one reference to each browser it lists.
 */
#include "support/fake_web_browser.h"

#include <atomic>
#include <utility>

#include "platform/com.h"

namespace test_support {
namespace {

// Reference counting and the IDispatch members no caller of a fake uses.
template <typename Interface>
class DispatchBase : public Interface {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because references_ is gone once the object deletes itself.
    ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count)
      *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS*,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

 protected:
  // Virtual, so that the delete in Release also destroys the derived object's members.
  virtual ~DispatchBase() = default;

 private:
  // Starts at one for whoever called new: get_Document and get_Script pass that reference to their
  // caller without an AddRef.
  std::atomic<ULONG> references_{1};
};

// Follows one level of VT_BYREF | VT_VARIANT, then formats by type: a VT_I4 of 42 becomes "42" and
// VARIANT_TRUE becomes "true". Types outside the switch, a double for instance, give the same
// empty text as an empty string does.
std::wstring ArgumentText(const VARIANT& value) {
  const VARIANT* v = &value;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->byref)
    v = static_cast<const VARIANT*>(v->byref);
  switch (v->vt) {
    case VT_BSTR:
      // The length comes from the BSTR itself, so embedded nulls survive. A null BSTR counts as an
      // empty string.
      return v->bstrVal ? std::wstring(v->bstrVal, SysStringLen(v->bstrVal))
                        : std::wstring();
    case VT_I4:
      return std::to_wstring(v->lVal);
    case VT_INT:
      return std::to_wstring(v->intVal);
    case VT_BOOL:
      return v->boolVal ? L"true" : L"false";
    default:
      return std::wstring();
  }
}

// The page's script object: its functions are the names the test set.
class FakeScript final : public DispatchBase<IDispatch> {
 public:
  FakeScript(const std::vector<std::wstring>& functions,
             std::vector<ScriptCall>* calls)
      : functions_(functions), calls_(calls) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch)
      return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetIDsOfNames(REFIID,
                             LPOLESTR* names,
                             UINT count,
                             LCID,
                             DISPID* ids) override {
    if (!names || !ids || count == 0)
      return E_INVALIDARG;
    HRESULT hr = S_OK;
    // The first name is the function and later ones would be its named arguments. With a count of
    // 2 and a known function, ids[0] is still filled in while the call as a whole answers
    // DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      if (i > 0) {
        hr = DISP_E_UNKNOWNNAME;  // Functions take no named arguments.
        continue;
      }
      // An id is the position plus one: of {"a", "b"}, "b" gets 2. The match is case-sensitive,
      // and for a name listed twice the later position wins.
      for (size_t f = 0; f < functions_.size(); ++f) {
        if (names[0] && functions_[f] == names[0])
          ids[0] = static_cast<DISPID>(f + 1);
      }
      if (ids[0] == DISPID_UNKNOWN)
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  STDMETHODIMP Invoke(DISPID id,
                      REFIID,
                      LCID,
                      WORD flags,
                      DISPPARAMS* params,
                      VARIANT* result,
                      EXCEPINFO*,
                      UINT*) override {
    // Must mirror the numbering in GetIDsOfNames: valid ids run from 1 to the number of functions,
    // and 0 would index before the first name.
    if (id < 1 || static_cast<size_t>(id) > functions_.size())
      return DISP_E_MEMBERNOTFOUND;
    // Tested as a bit, so a method call combined with a property get passes and a plain property
    // get does not.
    if (!(flags & DISPATCH_METHOD))
      return DISP_E_MEMBERNOTFOUND;
    ScriptCall call;
    call.function = functions_[id - 1];
    // Walking down from the end restores the written order: f(1, 2) arrives as {2, 1} and is
    // recorded as "1", "2".
    if (params) {
      // Arguments come last first.
      for (UINT i = params->cArgs; i > 0; --i)
        call.arguments.push_back(ArgumentText(params->rgvarg[i - 1]));
    }
    calls_->push_back(std::move(call));
    // The recorded call has no return value, so the caller gets VT_EMPTY.
    if (result)
      VariantInit(result);
    return S_OK;
  }

 private:
  // A copy of the names as they were when the document was fetched; a later SetPageFunctions does
  // not reach scripts already handed out.
  std::vector<std::wstring> functions_;
  // Points at the browser's list without owning it or counting a reference, so the browser must
  // outlive calls made through the script.
  std::vector<ScriptCall>* calls_;
};

// The page's document, reduced to a way to the script object. get_Document makes a new one per
// call, so two documents fetched from one browser are different COM objects.
class FakeDocument final : public DispatchBase<IHTMLDocument2> {
 public:
  FakeDocument(const std::vector<std::wstring>& functions,
               std::vector<ScriptCall>* calls)
      : functions_(functions), calls_(calls) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    // One pointer can serve these four interfaces because each is a base of IHTMLDocument2 or that
    // interface itself.
    if (riid != IID_IUnknown && riid != IID_IDispatch &&
        riid != IID_IHTMLDocument && riid != IID_IHTMLDocument2) {
      return E_NOINTERFACE;
    }
    *object = static_cast<IHTMLDocument2*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP get_Script(IDispatch** script) override {
    if (!script)
      return E_POINTER;
    *script = new FakeScript(functions_, calls_);
    return S_OK;
  }
  // Succeeds with a null body, so a caller has to test the pointer as well as the result.
  STDMETHODIMP get_body(IHTMLElement** body) override {
    if (!body)
      return E_POINTER;
    *body = nullptr;
    return S_OK;
  }

 private:
  std::vector<std::wstring> functions_;
  std::vector<ScriptCall>* calls_;
};

// One browser: the control, its in-place object, and the one connection
// point its events go out through.
class Browser final : public FakeWebBrowser,
                      public IWebBrowser2,
                      public IOleObject,
                      public IOleInPlaceObject,
                      public IConnectionPointContainer {
 public:
  Browser() : events_(this) {}
  // Drops the references still held for sinks that never unadvised and for the last client site.
  ~Browser() override {
    for (auto& sink : sinks_)
      sink.second->Release();
    if (site_)
      site_->Release();
  }

  // FakeWebBrowser.
  IWebBrowser2* browser() override { return this; }
  // Borrowed: unlike GetClientSite, this adds no reference.
  IOleClientSite* client_site() override { return site_; }
  HWND parent_window() const override { return parent_; }
  RECT position() const override { return position_; }
  void SetPageFunctions(std::vector<std::wstring> names) override {
    functions_ = std::move(names);
  }
  const std::vector<ScriptCall>& script_calls() const override {
    return calls_;
  }
  void ClearScriptCalls() override { calls_.clear(); }
  // Skips requested_, which lists what the host asked for and not what the page did.
  bool ClickLink(const std::wstring& url) override { return Go(url, true); }
  std::wstring url() const override {
    return history_.empty() ? std::wstring() : history_[current_];
  }
  // With three pages and current_ at 1 there is one page behind and one ahead. The empty case is
  // split off because 0 - 0 - 1 would wrap to a huge size_t in forward_count.
  size_t back_count() const override { return history_.empty() ? 0 : current_; }
  size_t forward_count() const override {
    return history_.empty() ? 0 : history_.size() - current_ - 1;
  }
  const std::vector<std::wstring>& requested_urls() const override {
    return requested_;
  }
  bool RightClick() override {
    IDocHostUIHandler* handler = UiHandler();
    if (!handler)
      return false;
    POINT at = {10, 10};
    HRESULT hr =
        handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &at, nullptr, nullptr);
    handler->Release();
    // Compared with S_OK and not through SUCCEEDED, since S_FALSE also succeeds but leaves the
    // menu to the browser.
    return hr == S_OK;
  }
  DWORD HostFlags() override {
    IDocHostUIHandler* handler = UiHandler();
    if (!handler)
      return 0;
    // Zeroed first, so flags the host leaves alone read as 0; cbSize tells the host which size of
    // structure it was given.
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof(info);
    HRESULT hr = handler->GetHostInfo(&info);
    handler->Release();
    return SUCCEEDED(hr) ? info.dwFlags : 0;
  }
  HRESULT CallExternal(const std::wstring& name,
                       const std::vector<std::wstring>& arguments,
                       VARIANT* result) override;

  // IUnknown, for every interface.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  // One count covers the four interface bases and also events_, which forwards its references
  // here.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --references_;
    if (left == 0)
      delete this;
    return left;
  }

  // IDispatch: the browser's own properties are reached through its
  // interface only.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count)
      *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS*,
                      VARIANT*,
                      EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

  // IWebBrowser2.
  STDMETHODIMP GoBack() override {
    // At the oldest page the call fails without firing events. Otherwise it answers S_OK even when
    // a sink cancels, in which case the position stays where it was.
    if (back_count() == 0)
      return E_FAIL;
    Go(history_[current_ - 1], false, -1);
    return S_OK;
  }
  STDMETHODIMP GoForward() override {
    if (forward_count() == 0)
      return E_FAIL;
    Go(history_[current_ + 1], false, 1);
    return S_OK;
  }
  STDMETHODIMP Navigate(BSTR url,
                        VARIANT*,
                        VARIANT*,
                        VARIANT*,
                        VARIANT*) override {
    if (!url)
      return E_INVALIDARG;
    // Recorded before Go runs, so the entry exists whatever the sinks decide.
    requested_.emplace_back(url, SysStringLen(url));
    Go(requested_.back(), true);
    return S_OK;
  }
  STDMETHODIMP Navigate2(VARIANT* url,
                         VARIANT*,
                         VARIANT*,
                         VARIANT*,
                         VARIANT*) override {
    if (!url)
      return E_INVALIDARG;
    // The URL may come directly or behind one VARIANT reference. What is not a string is refused
    // and leaves no entry in requested_.
    const VARIANT* v = url;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->byref)
      v = static_cast<const VARIANT*>(v->byref);
    if (v->vt != VT_BSTR || !v->bstrVal)
      return E_INVALIDARG;
    requested_.emplace_back(v->bstrVal, SysStringLen(v->bstrVal));
    Go(requested_.back(), true);
    return S_OK;
  }
  STDMETHODIMP get_Document(IDispatch** document) override {
    if (!document)
      return E_POINTER;
    *document = nullptr;
    // Before the first page there is no document: the answer is S_FALSE with a null pointer, which
    // SUCCEEDED lets through.
    if (history_.empty())
      return S_FALSE;
    *document = new FakeDocument(functions_, &calls_);
    return S_OK;
  }
  STDMETHODIMP get_LocationURL(BSTR* url) override {
    if (!url)
      return E_POINTER;
    // Before the first page this yields an empty BSTR. The caller owns the string and frees it.
    std::wstring shown = this->url();
    *url = SysAllocStringLen(shown.data(), static_cast<UINT>(shown.size()));
    return S_OK;
  }
  STDMETHODIMP get_Busy(VARIANT_BOOL* busy) override {
    // Navigation runs to its end inside the call that started it, so the browser never reports
    // itself busy, not even to a sink asking from its handler.
    if (!busy)
      return E_POINTER;
    *busy = VARIANT_FALSE;
    return S_OK;
  }
  STDMETHODIMP get_ReadyState(READYSTATE* state) override {
    // Follows the history alone. During the first BeforeNavigate2 it still reads uninitialized,
    // and by NavigateComplete2 it already reads complete.
    if (!state)
      return E_POINTER;
    *state = history_.empty() ? READYSTATE_UNINITIALIZED : READYSTATE_COMPLETE;
    return S_OK;
  }
  STDMETHODIMP put_Silent(VARIANT_BOOL silent) override {
    silent_ = silent;
    return S_OK;
  }
  STDMETHODIMP get_Silent(VARIANT_BOOL* silent) override {
    if (!silent)
      return E_POINTER;
    *silent = silent_;
    return S_OK;
  }
  STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return S_OK; }

  // IOleObject.
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between. Null detaches the site.
    if (site)
      site->AddRef();
    if (site_)
      site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** site) override {
    if (!site)
      return E_POINTER;
    *site = site_;
    if (site_)
      site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    // Forgets the window but keeps the site and the sinks; those go through SetClientSite,
    // Unadvise or the destructor.
    parent_ = nullptr;
    return S_OK;
  }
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
  STDMETHODIMP DoVerb(LONG,
                      LPMSG,
                      IOleClientSite*,
                      LONG,
                      HWND parent,
                      LPCRECT rect) override {
    // Whatever the verb, the call is taken as activation in place, and it needs SetClientSite to
    // have come first. A null rectangle keeps the earlier position.
    if (!site_)
      return E_UNEXPECTED;
    parent_ = parent;
    if (rect)
      position_ = *rect;
    return S_OK;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* clsid) override {
    if (!clsid)
      return E_POINTER;
    *clsid = CLSID_WebBrowser;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    if (!status)
      return E_POINTER;
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
              OLEMISC_INSIDEOUT | OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(void*) override { return E_NOTIMPL; }

  // IOleInPlaceObject.
  STDMETHODIMP GetWindow(HWND* window) override {
    // Fails with a null window until DoVerb has supplied a parent, and again after Close.
    if (!window)
      return E_POINTER;
    *window = parent_;
    return parent_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT) override {
    if (!position)
      return E_INVALIDARG;
    // Takes over the position and ignores the clipping rectangle.
    position_ = *position;
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IConnectionPointContainer.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP FindConnectionPoint(REFIID riid,
                                   IConnectionPoint** point) override {
    if (!point)
      return E_POINTER;
    *point = nullptr;
    if (riid != DIID_DWebBrowserEvents2)
      return CONNECT_E_NOCONNECTION;
    *point = &events_;
    // The reference is counted on the browser because the Release of events_ ends up there too.
    AddRef();
    return S_OK;
  }

 private:
  // The connection point for the browser's events; it lives and counts
  // references with the browser (IOleObject has an Unadvise of the same
  // shape, so it cannot be a base of the browser itself).
  class Events final : public IConnectionPoint {
   public:
    explicit Events(Browser* browser) : browser_(browser) {}
    // The connection point has its own COM identity: it does not answer for the browser's
    // interfaces, and the way back is GetConnectionPointContainer.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
      if (!object)
        return E_POINTER;
      *object = nullptr;
      if (riid != IID_IUnknown && riid != IID_IConnectionPoint)
        return E_NOINTERFACE;
      *object = static_cast<IConnectionPoint*>(this);
      AddRef();
      return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return browser_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return browser_->Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
      if (!iid)
        return E_POINTER;
      *iid = DIID_DWebBrowserEvents2;
      return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(
        IConnectionPointContainer** container) override {
      if (!container)
        return E_POINTER;
      *container = browser_;
      browser_->AddRef();
      return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
      return browser_->AdviseSink(sink, cookie);
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
      return browser_->UnadviseSink(cookie);
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override {
      return E_NOTIMPL;
    }

   private:
    // Not counted: events_ is a member of the browser, and a reference from it would keep the
    // browser's count from ever reaching zero.
    Browser* browser_;
  };

  HRESULT AdviseSink(IUnknown* sink, DWORD* cookie);
  HRESULT UnadviseSink(DWORD cookie);
  IDocHostUIHandler* UiHandler();
  // Shows |url|: |step| moves through the history instead of adding to it.
  bool Go(const std::wstring& url, bool add, int step = 0);
  void Fire(DISPID id, std::vector<VARIANT>* arguments);
  void FireUrlEvent(DISPID id, const std::wstring& url);

  std::atomic<ULONG> references_{1};
  Events events_;
  IOleClientSite* site_ = nullptr;
  HWND parent_ = nullptr;
  RECT position_ = {};
  VARIANT_BOOL silent_ = VARIANT_FALSE;
  // Each entry pairs a cookie with a sink and owns one reference to that sink.
  std::vector<std::pair<DWORD, IDispatch*>> sinks_;
  // Starts at 1 because AdviseSink writes 0 to the cookie when no connection is made.
  DWORD next_cookie_ = 1;
  std::vector<std::wstring> functions_;
  std::vector<ScriptCall> calls_;
  // Oldest page first; entries after current_ are the pages ahead.
  std::vector<std::wstring> history_;
  // Means something only while history_ is not empty.
  size_t current_ = 0;
  std::vector<std::wstring> requested_;
};

STDMETHODIMP Browser::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // IUnknown has to yield the same pointer each time, as COM compares identity by it, so it comes
  // from the IWebBrowser2 base. The casts matter: the bases sit at different addresses, and a void
  // pointer to the wrong one would call through the wrong table.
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

HRESULT Browser::AdviseSink(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie)
    return E_POINTER;
  *cookie = 0;
  // The event interface is a dispinterface, so a pointer obtained for it can be called as an
  // IDispatch.
  IDispatch* events = nullptr;
  // Sinks answer the event interface or, as most hosts do, IDispatch.
  if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2,
                                  reinterpret_cast<void**>(&events))) &&
      FAILED(sink->QueryInterface(IID_IDispatch,
                                  reinterpret_cast<void**>(&events)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = next_cookie_++;
  // Keeps the reference QueryInterface returned, hence no AddRef; UnadviseSink or the destructor
  // gives it back.
  sinks_.emplace_back(*cookie, events);
  return S_OK;
}

HRESULT Browser::UnadviseSink(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      // Taken out of the list before Release, because releasing the sink may run code that calls
      // back into the browser and changes sinks_.
      IDispatch* sink = it->second;
      sinks_.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

// Asks the site afresh on each use. A handler that comes back carries a reference the caller must
// release; null means no site or a site without the interface.
IDocHostUIHandler* Browser::UiHandler() {
  IDocHostUIHandler* handler = nullptr;
  if (!site_ || FAILED(site_->QueryInterface(
                    IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler))))
    return nullptr;
  return handler;
}

void Browser::Fire(DISPID id, std::vector<VARIANT>* arguments) {
  // A sink may unadvise from its handler: fire to a copy.
  std::vector<std::pair<DWORD, IDispatch*>> sinks = sinks_;
  // References are taken for all sinks before the first call, so one that is unadvised by an
  // earlier handler stays alive for its turn and still gets this event.
  for (auto& sink : sinks)
    sink.second->AddRef();
  for (auto& sink : sinks) {
    DISPPARAMS params = {};
    // The sinks share one argument array, so what one writes through a by-reference argument is
    // seen by the next.
    params.rgvarg = arguments->data();
    params.cArgs = static_cast<UINT>(arguments->size());
    // The result is ignored: a sink that fails does not keep the others from being called.
    sink.second->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                        &params, nullptr, nullptr, nullptr);
    sink.second->Release();
  }
}

void Browser::FireUrlEvent(DISPID id, const std::wstring& url) {
  VARIANT url_value;
  VariantInit(&url_value);
  url_value.vt = VT_BSTR;
  url_value.bstrVal =
      SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  // (IDispatch* pDisp, VARIANT* URL), last first.
  std::vector<VARIANT> arguments(2);
  arguments[0].vt = VT_BYREF | VT_VARIANT;
  arguments[0].byref = &url_value;
  arguments[1].vt = VT_DISPATCH;
  arguments[1].pdispVal = static_cast<IWebBrowser2*>(this);
  Fire(id, &arguments);
  // Frees the string that was lent by reference. The browser pointer in the array had no reference
  // added, so the array itself is not cleared.
  VariantClear(&url_value);
}

// The common path of navigation. With |add| set, |step| is ignored; without it, the caller has
// checked that current_ + |step| is in range and passes the URL found there. Answers false on a
// cancel, with the history unchanged.
bool Browser::Go(const std::wstring& url, bool add, int step) {
  AddRef();  // A sink may release the browser from its handler.
  // Holds URL, Flags, TargetFrameName, PostData and Headers in that order; the last three stay
  // VT_EMPTY.
  VARIANT values[5];
  for (VARIANT& value : values)
    VariantInit(&value);
  values[0].vt = VT_BSTR;  // URL
  values[0].bstrVal =
      SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  values[1].vt = VT_I4;  // Flags
  values[1].lVal = 0;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel), last
  // first.
  std::vector<VARIANT> arguments(7);
  arguments[0].vt = VT_BYREF | VT_BOOL;
  arguments[0].byref = &cancel;
  // Reverses the five values between Cancel at 0 and pDisp at 6: URL (i = 0) lands at 5 and
  // Headers (i = 4) at 1.
  for (int i = 0; i < 5; ++i) {
    arguments[5 - i].vt = VT_BYREF | VT_VARIANT;
    arguments[5 - i].byref = &values[i];
  }
  arguments[6].vt = VT_DISPATCH;
  arguments[6].pdispVal = static_cast<IWebBrowser2*>(this);
  Fire(DISPID_BEFORENAVIGATE2, &arguments);
  for (VARIANT& value : values)
    VariantClear(&value);
  // A nonzero value from a sink cancels. Changes sinks make to the other arguments are not read
  // back.
  bool shown = cancel == VARIANT_FALSE;
  if (shown) {
    if (add) {
      // A new page discards those ahead: {a, b, c} with current_ at 1, then d, becomes {a, b, d}
      // with current_ at 2. On an empty history the resize would leave a blank entry before the
      // first page.
      if (!history_.empty())
        history_.resize(current_ + 1);
      history_.push_back(url);
      current_ = history_.size() - 1;
    } else {
      // Signed arithmetic, so that a step of -1 from 2 gives 1.
      current_ = static_cast<size_t>(static_cast<long>(current_) + step);
    }
    // Fired after the history has moved, so sinks that ask for the location get the new page.
    FireUrlEvent(DISPID_NAVIGATECOMPLETE2, url);
    // Both states are worked out before the first is sent, and both are sent on each shown page,
    // changed or not.
    const std::pair<LONG, bool> commands[] = {
        {CSC_NAVIGATEBACK, back_count() > 0},
        {CSC_NAVIGATEFORWARD, forward_count() > 0}};
    for (const auto& command : commands) {
      // (LONG Command, VARIANT_BOOL Enable), last first.
      std::vector<VARIANT> state(2);
      state[0].vt = VT_BOOL;
      state[0].boolVal = command.second ? VARIANT_TRUE : VARIANT_FALSE;
      state[1].vt = VT_I4;
      state[1].lVal = command.first;
      Fire(DISPID_COMMANDSTATECHANGE, &state);
    }
    FireUrlEvent(DISPID_DOCUMENTCOMPLETE, url);
  }
  // May delete the browser, so nothing after it touches a member; the answer is in a local.
  Release();
  return shown;
}

HRESULT Browser::CallExternal(const std::wstring& name,
                              const std::vector<std::wstring>& arguments,
                              VARIANT* result) {
  // Done before the early returns, so the caller can clear |result| whichever way the call ends.
  if (result)
    VariantInit(result);
  IDocHostUIHandler* handler = UiHandler();
  if (!handler)
    return E_NOINTERFACE;
  IDispatch* external = nullptr;
  HRESULT hr = handler->GetExternal(&external);
  // The external object has its own reference, so the handler can go before the call is made.
  handler->Release();
  if (FAILED(hr) || !external)
    return E_NOINTERFACE;
  // GetIDsOfNames takes pointers to writable characters, which a const string cannot give.
  std::wstring copy = name;
  LPOLESTR names[] = {&copy[0]};
  DISPID id = DISPID_UNKNOWN;
  hr = external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  // When the name is unknown, the host's error is returned and Invoke is not reached.
  if (SUCCEEDED(hr)) {
    std::vector<VARIANT> values(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
      // DISPPARAMS wants the last argument first: of {"a", "b"}, "a" goes to values[1] and "b" to
      // values[0].
      VARIANT& value = values[arguments.size() - 1 - i];
      VariantInit(&value);
      value.vt = VT_BSTR;
      value.bstrVal = SysAllocStringLen(arguments[i].data(),
                                        static_cast<UINT>(arguments[i].size()));
    }
    DISPPARAMS params = {};
    params.rgvarg = values.data();
    params.cArgs = static_cast<UINT>(values.size());
    EXCEPINFO exception = {};
    UINT bad_argument = 0;
    hr = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                          &params, result, &exception, &bad_argument);
    // The caller of Invoke owns the exception strings. Those not set are null from the zeroing
    // above, which SysFreeString accepts.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    for (VARIANT& value : values)
      VariantClear(&value);
  }
  external->Release();
  return hr;
}

// The class's state: one registration at a time.
std::vector<FakeWebBrowser*>* g_browsers = nullptr;

HRESULT CreateBrowser(IUnknown* outer, REFIID riid, void** object) {
  if (outer)
    return CLASS_E_NOAGGREGATION;
  // Born with one reference. A successful QueryInterface makes it two, one for the host and one
  // for the list; when it fails, the Release below brings the count to zero and deletes the
  // browser.
  Browser* browser = new Browser();
  HRESULT hr = browser->QueryInterface(riid, object);
  if (SUCCEEDED(hr) && g_browsers)
    g_browsers->push_back(browser);  // The class keeps the first reference.
  else
    browser->Release();
  return hr;
}

}  // namespace

FakeWebBrowserClass::FakeWebBrowserClass() {
  // The list comes before the registration, since CreateBrowser keeps a browser only if the list
  // exists.
  g_browsers = new std::vector<FakeWebBrowser*>();
  PlatformRegisterClass(CLSID_WebBrowser, &CreateBrowser);
}

FakeWebBrowserClass::~FakeWebBrowserClass() {
  // Unregistered first, so no browser is added while the list is released.
  PlatformUnregisterClass(CLSID_WebBrowser);
  // The cast holds because only CreateBrowser fills the list. A browser the host still references
  // outlives this loop.
  for (FakeWebBrowser* browser : *g_browsers)
    static_cast<Browser*>(browser)->Release();
  delete g_browsers;
  g_browsers = nullptr;
}

const std::vector<FakeWebBrowser*>& FakeWebBrowserClass::browsers() const {
  // The live list, not a copy: it grows as the host creates browsers, which can invalidate
  // iterators into it but not the browser pointers.
  return *g_browsers;
}

FakeWebBrowser* FakeWebBrowserClass::last() const {
  return g_browsers->empty() ? nullptr : g_browsers->back();
}

}  // namespace test_support
