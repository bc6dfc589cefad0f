/*
 * Embeds the browser control in a test window and plays each role a host has towards it: client
 * site, in-place site, UI handler and event sink. Create connects and activates the control and
 * must succeed before Load or CallPage, which use the browser pointer unchecked; Destroy closes
 * it. Events arrive through Invoke and are appended to a shared list, which Load watches while
 * pumping messages. A second, scriptable object records the calls made to it and returns simple
 * results that a test can compare.
 */
#include "browser_host_test_util.h"

#include "platform/com.h"
#include "support/message_window.h"

namespace webbrowser {
namespace {

// Reads a URL passed either as a string or as a reference to a variant holding one, since the
// events differ in form. One level of reference is followed; any other type, or a null string,
// gives an empty result.
std::wstring UrlArgument(const VARIANT& value) {
  const VARIANT* v = &value;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->byref)
    v = static_cast<const VARIANT*>(v->byref);
  if (v->vt != VT_BSTR || !v->bstrVal)
    return std::wstring();
  // The length comes from the BSTR's own prefix, so the copy does not stop at an embedded null
  // character.
  return std::wstring(v->bstrVal, SysStringLen(v->bstrVal));
}

}  // namespace

// IUnknown is always answered through the IOleClientSite base, since COM identity needs the same
// pointer each time. IOleInPlaceSite derives from IOleWindow, so one cast serves both, and the
// event interface is a dispinterface, reached through plain IDispatch.
STDMETHODIMP TestHost::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IOleClientSite)
    *object = static_cast<IOleClientSite*>(this);
  else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
    *object = static_cast<IOleInPlaceSite*>(this);
  else if (riid == IID_IDocHostUIHandler)
    *object = static_cast<IDocHostUIHandler*>(this);
  else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
    *object = static_cast<IDispatch*>(this);
  else
    return E_NOINTERFACE;
  return S_OK;
}

// Sets the site and connects the sink before activation, so that events fired during activation
// are already recorded. On a late failure the pointers obtained so far stay held until Destroy
// releases them.
bool TestHost::Create(const RECT& rect) {
  rect_ = rect;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_ALL,
                              IID_IOleObject,
                              reinterpret_cast<void**>(&object_)))) {
    return false;
  }
  object_->SetClientSite(this);
  IConnectionPointContainer* points = nullptr;
  IConnectionPoint* point = nullptr;
  if (SUCCEEDED(object_->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(&points)))) {
    if (SUCCEEDED(
            points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
      point->Advise(static_cast<IDispatch*>(this), &cookie_);
      // Only the local reference to the point is dropped here; the connection made by Advise lasts
      // beyond it.
      point->Release();
    }
    points->Release();
  }
  // The result is not checked here: a failure leaves browser_ null, which the return expression
  // below turns into false.
  object_->QueryInterface(IID_IWebBrowser2,
                          reinterpret_cast<void**>(&browser_));
  return SUCCEEDED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0,
                                   window_, &rect_)) &&
         browser_;
}

// Drops the extra interface first, then closes the object before the last release. Clearing each
// pointer makes a second call, or a call after a failed Create, do nothing.
void TestHost::Destroy() {
  if (browser_) {
    browser_->Release();
    browser_ = nullptr;
  }
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    object_->Release();
    object_ = nullptr;
  }
}

// Asks the control afresh on each call and returns null when there is no object or it has no
// in-place interface.
HWND TestHost::browser_window() const {
  IOleInPlaceObject* in_place = nullptr;
  HWND window = nullptr;
  if (object_ &&
      SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject,
                                        reinterpret_cast<void**>(&in_place)))) {
    in_place->GetWindow(&window);
    in_place->Release();
  }
  return window;
}

// Starts a navigation and pumps messages until it completes or fails. True means a
// document-complete event was seen; an error event that comes first ends the wait with false.
bool TestHost::Load(const std::wstring& url) {
  // Marks where this load's events begin. With 5 events already recorded, the scan starts at index
  // 5, so a completion left from an earlier load cannot end the wait.
  size_t before = events.size();
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  target.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  // One empty variant stands for all four optional arguments; VT_EMPTY means not supplied.
  VARIANT empty;
  VariantInit(&empty);
  HRESULT hr = browser_->Navigate2(&target, &empty, &empty, &empty, &empty);
  VariantClear(&target);
  if (FAILED(hr))
    return false;
  bool completed = false;
  test_support::PumpMessagesUntil([&] {
    for (size_t i = before; i < events.size(); ++i) {
      if (events[i].id == DISPID_DOCUMENTCOMPLETE)
        completed = true;
      if (events[i].id == DISPID_DOCUMENTCOMPLETE ||
          events[i].id == DISPID_NAVIGATEERROR)
        return true;
    }
    return false;
  });
  return completed;
}

// Calls a script function by name, going from the document to its script object, then from the
// name to a DISPID. Each interface is released as soon as the next is obtained. A returned value
// belongs to the caller, who must clear it.
HRESULT TestHost::CallPage(const std::wstring& function,
                           const std::vector<std::wstring>& arguments,
                           VARIANT* result) {
  IDispatch* document = nullptr;
  HRESULT hr = browser_->get_Document(&document);
  // Compares with S_OK rather than using FAILED, so a success code such as S_FALSE is also treated
  // as having no document.
  if (hr != S_OK || !document)
    return E_FAIL;
  IHTMLDocument2* html = nullptr;
  hr = document->QueryInterface(IID_IHTMLDocument2,
                                reinterpret_cast<void**>(&html));
  document->Release();
  if (FAILED(hr))
    return hr;
  IDispatch* script = nullptr;
  hr = html->get_Script(&script);
  html->Release();
  if (FAILED(hr) || !script)
    return E_FAIL;
  // GetIDsOfNames takes a non-const string pointer, so the name is copied into a local that can be
  // pointed at.
  std::wstring name = function;
  LPOLESTR names[] = {&name[0]};
  DISPID id = DISPID_UNKNOWN;
  hr = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    std::vector<VARIANT> values(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
      // IDispatch expects arguments last to first: of three, the first goes to values[2] and the
      // last to values[0].
      VARIANT& value = values[arguments.size() - 1 - i];
      VariantInit(&value);
      value.vt = VT_BSTR;
      value.bstrVal = SysAllocStringLen(arguments[i].data(),
                                        static_cast<UINT>(arguments[i].size()));
    }
    DISPPARAMS params = {values.data(), nullptr,
                         static_cast<UINT>(values.size()), 0};
    hr = script->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD,
                        &params, result, nullptr, nullptr);
    // Invoke leaves its arguments to the caller, so the strings are freed here whether or not the
    // call succeeded.
    for (VARIANT& value : values)
      VariantClear(&value);
  }
  script->Release();
  return hr;
}

STDMETHODIMP TestHost::GetWindow(HWND* window) {
  if (!window)
    return E_POINTER;
  *window = window_;
  return S_OK;
}

// Can be called from inside DoVerb while Create is still running; object_ is already set by then.
// The same rectangle serves as position and clip, so nothing is cut off.
STDMETHODIMP TestHost::OnInPlaceActivate() {
  IOleInPlaceObject* in_place = nullptr;
  if (object_ &&
      SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject,
                                        reinterpret_cast<void**>(&in_place)))) {
    in_place->SetObjectRects(&rect_, &rect_);
    in_place->Release();
  }
  return S_OK;
}

// S_OK tells the browser that the host has shown its own menu, which suppresses the default one;
// the counter lets a test see the request.
STDMETHODIMP TestHost::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  ++context_menus;
  return S_OK;
}

STDMETHODIMP TestHost::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info)
    return E_POINTER;
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

// Without an external object the caller gets null and S_FALSE. Otherwise a reference is added for
// the caller, who releases it.
STDMETHODIMP TestHost::GetExternal(IDispatch** dispatch) {
  if (!dispatch)
    return E_POINTER;
  *dispatch = external;
  if (!external)
    return S_FALSE;
  external->AddRef();
  return S_OK;
}

STDMETHODIMP TestHost::Invoke(DISPID id,
                              REFIID,
                              LCID,
                              WORD,
                              DISPPARAMS* params,
                              VARIANT*,
                              EXCEPINFO*,
                              UINT*) {
  if (!params)
    return E_INVALIDARG;
  // The URL is the last argument but one for these events (pDisp first).
  std::wstring url;
  if ((id == DISPID_BEFORENAVIGATE2 || id == DISPID_NAVIGATECOMPLETE2 ||
       id == DISPID_DOCUMENTCOMPLETE || id == DISPID_NAVIGATEERROR) &&
      params->cArgs >= 2) {
    // With 7 arguments the URL is at index 5, with 2 at index 0. The check for at least two keeps
    // the unsigned subtraction from wrapping.
    url = UrlArgument(params->rgvarg[params->cArgs - 2]);
  }
  // Recorded before the cancel callback is asked, so a refused navigation still appears in the
  // list.
  events.push_back({id, url});
  // Cancel is the last of the event's seven parameters and so sits at index 0, as a pointer to a
  // flag owned by the browser. Writing VARIANT_TRUE through it refuses the navigation.
  if (id == DISPID_BEFORENAVIGATE2 && params->cArgs == 7 && cancel &&
      cancel(url)) {
    *static_cast<VARIANT_BOOL*>(params->rgvarg[0].byref) = VARIANT_TRUE;
  }
  return S_OK;
}

STDMETHODIMP TestExternal::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch)
    return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  return S_OK;
}

// Resolves a single name per call, and case matters: "Echo" gives 1, "Count" gives 2, and anything
// else is reported as unknown.
STDMETHODIMP TestExternal::GetIDsOfNames(REFIID,
                                         LPOLESTR* names,
                                         UINT count,
                                         LCID,
                                         DISPID* ids) {
  if (count != 1)
    return DISP_E_UNKNOWNNAME;
  std::wstring name = names[0];
  ids[0] = name == L"Echo" ? 1 : name == L"Count" ? 2 : DISPID_UNKNOWN;
  return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

STDMETHODIMP TestExternal::Invoke(DISPID id,
                                  REFIID,
                                  LCID,
                                  WORD,
                                  DISPPARAMS* params,
                                  VARIANT* result,
                                  EXCEPINFO*,
                                  UINT*) {
  std::wstring text;
  // Walks from the highest index down to restore call order: for ("a", 7) the array holds 7 then
  // "a", and the text becomes "a|7". Null params count as no arguments.
  for (UINT i = params ? params->cArgs : 0; i > 0; --i) {
    const VARIANT& value = params->rgvarg[i - 1];
    if (!text.empty())
      text += L"|";
    if (value.vt == VT_BSTR)
      text += std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
    else if (value.vt == VT_I4)
      text += std::to_wstring(value.lVal);
    else
      text += L"?";
  }
  // Recorded before the id is examined, so a Count call includes itself: as the very first call it
  // returns 1.
  calls.push_back(text);
  if (!result)
    return S_OK;
  // The result is purely an output, so it is initialised without freeing earlier contents. An Echo
  // string passes to the caller, who must free it.
  VariantInit(result);
  if (id == 1) {
    result->vt = VT_BSTR;
    result->bstrVal =
        SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  } else if (id == 2) {
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(calls.size());
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }
  return S_OK;
}

}  // namespace webbrowser
