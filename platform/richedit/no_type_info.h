// The IDispatch face of an interface whose objects offer no type
// information: scripting them is not supported here.

#ifndef PLATFORM_RICHEDIT_NO_TYPE_INFO_H_
#define PLATFORM_RICHEDIT_NO_TYPE_INFO_H_

#include "platform/oleauto.h"

namespace platform {
namespace richedit {

template <typename Interface>
class NoTypeInfo : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count)
      return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID,
                                   REFIID,
                                   LCID,
                                   WORD,
                                   DISPPARAMS*,
                                   VARIANT*,
                                   EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
};

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_NO_TYPE_INFO_H_
