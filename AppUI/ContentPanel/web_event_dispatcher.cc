/*
 * Turns script calls into calls of one function: GetIDsOfNames finds the number AddName stored for
 * a name, and Invoke passes that number and the arguments to the handler.
 */
#include "AppUI/ContentPanel/web_event_dispatcher.h"

#include "platform/com.h"

STDMETHODIMP WebEventDispather::QueryInterface(REFIID riid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch)
    return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) WebEventDispather::Release() {
  // The count is kept in a local because no member may be read once the object has deleted itself.
  ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

STDMETHODIMP WebEventDispather::GetIDsOfNames(REFIID,
                                              LPOLESTR* names,
                                              UINT count,
                                              LCID,
                                              DISPID* ids) {
  if (count == 0)
    return S_OK;
  if (!names || !ids)
    return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    // A null entry counts as an unknown name, since building a wstring from it would be undefined.
    auto found = names[i] ? names_.find(names[i]) : names_.end();
    if (found == names_.end()) {
      ids[i] = DISPID_UNKNOWN;
      hr = DISP_E_UNKNOWNNAME;
    } else {
      ids[i] = found->second;
    }
  }
  return hr;
}

STDMETHODIMP WebEventDispather::Invoke(DISPID id,
                                       REFIID,
                                       LCID,
                                       WORD,
                                       DISPPARAMS* params,
                                       VARIANT* result,
                                       EXCEPINFO*,
                                       UINT*) {
  // 1 passes SUCCEEDED, so a caller testing only for failure sees no error.
  if (!handler_)
    return 1;
  return static_cast<HRESULT>(handler_(id, params, result, this));
}
