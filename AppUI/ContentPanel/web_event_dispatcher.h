// The object pages reach as window.external: a generic IDispatch whose
// method names map to DISPIDs (exact, case-sensitive) and whose calls all
// go to one handler. Deleted when its last reference goes.

#ifndef APPUI_CONTENTPANEL_WEB_EVENT_DISPATCHER_H_
#define APPUI_CONTENTPANEL_WEB_EVENT_DISPATCHER_H_

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "platform/dispatch.h"
#include "platform/oleauto.h"

class WebEventDispather final : public IDispatch {
 public:
  typedef std::function<long(DISPID, DISPPARAMS*, VARIANT*, WebEventDispather*)>
      Handler;

  // Starts with no reference: the first holder takes one.
  WebEventDispather() = default;

  void AddName(const std::wstring& name, DISPID id) { names_[name] = id; }
  void SetHandler(Handler handler) { handler_ = std::move(handler); }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  // Every name is looked up; an unknown one gets DISPID_UNKNOWN and the
  // call answers DISP_E_UNKNOWNNAME.
  STDMETHODIMP GetIDsOfNames(REFIID,
                             LPOLESTR* names,
                             UINT count,
                             LCID,
                             DISPID* ids) override;
  // The handler's answer; 1 (S_FALSE) without a handler.
  STDMETHODIMP Invoke(DISPID id,
                      REFIID,
                      LCID,
                      WORD,
                      DISPPARAMS* params,
                      VARIANT* result,
                      EXCEPINFO*,
                      UINT*) override;

 private:
  ~WebEventDispather() = default;

  std::atomic<ULONG> references_{0};
  std::map<std::wstring, DISPID> names_;
  Handler handler_;
};

#endif  // APPUI_CONTENTPANEL_WEB_EVENT_DISPATCHER_H_
