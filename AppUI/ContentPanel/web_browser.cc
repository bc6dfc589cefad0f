/*
 * Hosts the browser control: hooks called by ActiveXControl fill and clear browser_, and page
 * calls made without it do nothing, except that Navigate keeps the address for OnControlReady.
 * Browser events arrive at Invoke, which checks argument types before handing them to the one
 * callback; a do-nothing object stands in when none is set. The browser's questions to its host
 * come through IDocHostUIHandler, where pages obtain external_. COM references are counted by
 * hand: browser_ and external_ each own one.
 */
#include "AppUI/ContentPanel/web_browser.h"

#include <new>
#include <stdexcept>

#include "AppUI/ContentPanel/web_interface.h"
#include "platform/com.h"
#include "platform/errors.h"

namespace {

// The drop target the host gives pages: it takes nothing.
class CBrowserDropTarget final : public IDropTarget {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    // Success adds no reference: the object is static and its count is fixed at 1, so handing out
    // the pointer needs no bookkeeping.
    if (riid != IID_IUnknown && riid != IID_IDropTarget)
      return E_NOINTERFACE;
    *object = static_cast<IDropTarget*>(this);
    return S_OK;
  }
  // Static: never freed.
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    if (effect)
      *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD*) override { return E_INVALIDARG; }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD*) override {
    return S_OK;
  }
};

CBrowserDropTarget g_drop_target;
// Keeps callback_ from ever being null, so the event code calls it without a check.
WebBrowserCallback g_no_callback;

bool Is(const VARIANT& value, VARTYPE type) {
  return value.vt == type;
}

}  // namespace

WebBrowser::WebBrowser()
    : ActiveXControl(CLSID_WebBrowser, DIID_DWebBrowserEvents2),
      callback_(&g_no_callback) {}

WebBrowser::~WebBrowser() {
  // Called here and not left to the base destructor: virtual hooks reach this class's overrides
  // only while this destructor runs.
  ReleaseControl();
  if (external_)
    external_->Release();
  external_ = nullptr;
  // OnControlReleasing sets browser_ to null after its own release, so this drops the reference
  // only if that hook has not.
  if (browser_)
    browser_->Release();
  browser_ = nullptr;
}

void WebBrowser::SetExternal(IDispatch* external) {
  // The new object gains its reference before the old one loses its own, so setting the same
  // object twice cannot destroy it in between.
  if (external)
    external->AddRef();
  if (external_)
    external_->Release();
  external_ = external;
}

void WebBrowser::SetCallback(WebBrowserCallback* callback) {
  callback_ = callback ? callback : &g_no_callback;
}

void WebBrowser::Navigate(const std::wstring& url) {
  // Stored before the control is checked: OnControlReady loads it later and Reload falls back on
  // it. Both pass url_ itself, so this can be a self-assignment, which std::wstring allows.
  url_ = url;
  if (!browser_)
    return;
  // Silent mode keeps the browser from opening its own dialogs, such as script error boxes.
  browser_->put_Silent(VARIANT_TRUE);
  VARIANT target, empty;
  VariantInit(&target);
  VariantInit(&empty);
  target.vt = VT_BSTR;
  target.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  if (!target.bstrVal && !url.empty())
    throw std::bad_alloc();  // E_OUTOFMEMORY, as a COM error.
  browser_->Navigate2(&target, &empty, &empty, &empty, &empty);
  // Frees the BSTR: under COM rules an input argument still belongs to the caller after the call.
  VariantClear(&target);
}

void WebBrowser::Reload() {
  if (!browser_)
    return;
  BSTR location = nullptr;
  browser_->get_LocationURL(&location);
  std::wstring shown =
      location ? std::wstring(location, SysStringLen(location)) : L"";
  SysFreeString(location);
  // Looks at the first 11 characters only, so "about:blank#x" counts as blank too. An empty
  // address, also the result when the browser gives no location, does not match and is refreshed.
  if (shown.compare(0, 11, L"about:blank") == 0)
    Navigate(url_);
  else
    browser_->Refresh();
}

void WebBrowser::GoBack() {
  if (browser_)
    browser_->GoBack();
}

void WebBrowser::GoForward() {
  if (browser_)
    browser_->GoForward();
}

IDispatch* WebBrowser::GetScript() {
  if (!browser_)
    return nullptr;
  IDispatch* document = nullptr;
  // S_FALSE would pass a SUCCEEDED test, so only S_OK with a document that is not null goes on.
  if (browser_->get_Document(&document) != S_OK || !document)
    return nullptr;
  IHTMLDocument2* html = nullptr;
  HRESULT hr = document->QueryInterface(IID_IHTMLDocument2,
                                        reinterpret_cast<void**>(&html));
  // Released before the result is checked, so the failure path leaks nothing; html holds a
  // reference of its own.
  document->Release();
  if (FAILED(hr))
    return nullptr;
  IDispatch* script = nullptr;
  if (FAILED(html->get_Script(&script)))
    script = nullptr;
  html->Release();
  return script;
}

void WebBrowser::OnCreate() {
  callback_->OnBrowserWindowCreated();
}

void WebBrowser::OnDestroy() {
  callback_->OnBrowserWindowDestroyed();
}

void WebBrowser::OnControlCreated() {
  // The query adds the reference that OnControlReleasing or the destructor gives back. On failure
  // browser_ is null, which the other methods read as having no control.
  if (control() &&
      FAILED(control()->QueryInterface(IID_IWebBrowser2,
                                       reinterpret_cast<void**>(&browser_)))) {
    browser_ = nullptr;
  }
}

void WebBrowser::OnControlFailed(HRESULT hr) {
  // ERROR_MOD_NOT_FOUND is 126, so only 0x8007007E passes. Other failures, such as an unregistered
  // class, are not reported as a missing module.
  if (hr != HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND))
    return;
  WebInterface::GetInstance()->NotifyBrowserModuleMissing();
  if (module_missing_)
    module_missing_();
}

void WebBrowser::OnControlReady() {
  if (browser_ && !url_.empty())
    Navigate(url_);
}

void WebBrowser::OnControlReleasing() {
  if (browser_)
    browser_->Release();
  browser_ = nullptr;
}

STDMETHODIMP WebBrowser::QueryInterface(REFIID riid, void** object) {
  // The cast selects the IDocHostUIHandler part of the object, whose address differs from that of
  // the ActiveXControl part. Every other request, and a null object, goes to the base.
  if (object && riid == IID_IDocHostUIHandler) {
    *object = static_cast<IDocHostUIHandler*>(this);
    AddRef();
    return S_OK;
  }
  return ActiveXControl::QueryInterface(riid, object);
}

STDMETHODIMP WebBrowser::Invoke(DISPID id,
                                REFIID,
                                LCID,
                                WORD,
                                DISPPARAMS* params,
                                VARIANT*,
                                EXCEPINFO*,
                                UINT*) {
  // Types an argument must carry exactly. Each case tests them before touching the union, since
  // reading a wrong member would yield a wild pointer; an event that does not fit is dropped, yet
  // still answered with S_OK.
  const VARTYPE kVariantRef = VT_BYREF | VT_VARIANT;
  const VARTYPE kBoolRef = VT_BYREF | VT_BOOL;
  UINT count = params ? params->cArgs : 0;
  VARIANT* args = params ? params->rgvarg : nullptr;
  // The first parameter is the last in the array.
  auto arg = [&](UINT i) -> VARIANT& { return args[count - 1 - i]; };
  auto ref = [&](UINT i) { return static_cast<VARIANT*>(arg(i).byref); };
  switch (id) {
    case DISPID_COMMANDSTATECHANGE:
      if (count >= 2 && Is(arg(0), VT_I4) && Is(arg(1), VT_BOOL))
        callback_->OnCommandStateChange(arg(0).lVal, arg(1).boolVal);
      return S_OK;
    case DISPID_BEFORENAVIGATE2:
      if (count == 7 && Is(arg(0), VT_DISPATCH) && Is(arg(1), kVariantRef) &&
          Is(arg(2), kVariantRef) && Is(arg(3), kVariantRef) &&
          Is(arg(4), kVariantRef) && Is(arg(5), kVariantRef) &&
          Is(arg(6), kBoolRef)) {
        // The last argument points at the browser's own flag: a callback that writes VARIANT_TRUE
        // there stops the navigation.
        callback_->OnBeforeNavigate(arg(0).pdispVal, ref(1), ref(2), ref(3),
                                    ref(4), ref(5),
                                    static_cast<VARIANT_BOOL*>(arg(6).byref));
      }
      return S_OK;
    case DISPID_NAVIGATECOMPLETE2:
      if (count >= 2 && Is(arg(0), VT_DISPATCH) && Is(arg(1), kVariantRef))
        callback_->OnNavigateComplete(arg(0).pdispVal, ref(1));
      return S_OK;
    case DISPID_DOCUMENTCOMPLETE:
      if (count >= 2 && Is(arg(0), VT_DISPATCH) && Is(arg(1), kVariantRef)) {
        // Done before the callback runs, so its owner sees the page with the scroll setting
        // already applied. The event is also raised for frames, and the object passed is then the
        // frame's.
        DisableBodyScroll(arg(0).pdispVal);
        callback_->OnDocumentComplete(arg(0).pdispVal, ref(1));
      }
      return S_OK;
    case DISPID_NAVIGATEERROR:
      if (count >= 5 && Is(arg(0), VT_DISPATCH) && Is(arg(1), kVariantRef) &&
          Is(arg(2), kVariantRef) && Is(arg(3), kVariantRef) &&
          Is(arg(4), kBoolRef)) {
        callback_->OnNavigateError(arg(0).pdispVal, ref(1), ref(2), ref(3),
                                   static_cast<VARIANT_BOOL*>(arg(4).byref));
      }
      return S_OK;
    default:
      return E_NOTIMPL;
  }
}

// Goes from the browser object to its document, to the body and to the body's scroll property.
// Each interface is released as soon as the next has been asked for, and before the result is
// checked, so each early return leaves no reference behind. A page that lacks one of the steps,
// such as a document that is not HTML, stays as it is.
void WebBrowser::DisableBodyScroll(IDispatch* page) {
  if (!page)
    return;
  IWebBrowser2* frame = nullptr;
  if (FAILED(page->QueryInterface(IID_IWebBrowser2,
                                  reinterpret_cast<void**>(&frame))))
    return;
  IDispatch* document = nullptr;
  HRESULT hr = frame->get_Document(&document);
  frame->Release();
  if (hr != S_OK || !document)
    return;
  IHTMLDocument2* html = nullptr;
  hr = document->QueryInterface(IID_IHTMLDocument2,
                                reinterpret_cast<void**>(&html));
  document->Release();
  if (FAILED(hr))
    return;
  IHTMLElement* body = nullptr;
  hr = html->get_body(&body);
  html->Release();
  if (FAILED(hr) || !body)
    return;
  IHTMLBodyElement* body_element = nullptr;
  hr = body->QueryInterface(IID_IHTMLBodyElement,
                            reinterpret_cast<void**>(&body_element));
  body->Release();
  if (FAILED(hr))
    return;
  BSTR no = SysAllocString(L"no");
  body_element->put_scroll(no);
  SysFreeString(no);
  body_element->Release();
}

STDMETHODIMP WebBrowser::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info)
    return E_POINTER;
  info->cbSize = 20;
  // The flags add up to 0x4 + 0x8 + 0x40000 = 0x4000C. The host test compares the whole value, so
  // a flag added here must be added there.
  info->dwFlags =
      DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_THEME;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

STDMETHODIMP WebBrowser::GetDropTarget(IDropTarget*, IDropTarget** target) {
  if (!target)
    return E_POINTER;
  *target = &g_drop_target;
  return S_OK;
}

STDMETHODIMP WebBrowser::GetExternal(IDispatch** dispatch) {
  if (!dispatch)
    return E_POINTER;
  *dispatch = external_;
  // S_FALSE with a null pointer tells the browser that there is no external object.
  if (!external_)
    return S_FALSE;
  // The browser gets a reference of its own, so a later SetExternal can release external_ while a
  // page still uses the object.
  external_->AddRef();
  return S_OK;
}
