/*
 * Presents one audio device as a property bag that can be read but not written. Create builds the
 * bag and returns it through the interface asked for. Read then answers by name, turning the
 * device's name or its renderer kind into a newly allocated string.
 */
#include "platform/dshow/filters/device_property_bag.h"

#include <wchar.h>

#include <new>

#include "platform/dshow/guids.h"

namespace platform {
namespace dshow {

HRESULT DevicePropertyBag::Create(const audio::AudioRendererDevice& device,
                                  REFIID iid,
                                  void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  DevicePropertyBag* bag = new (std::nothrow) DevicePropertyBag(device);
  if (!bag)
    return E_OUTOFMEMORY;
  // Holds the bag during the query. If the query succeeds, the caller's reference outlives the
  // release below; if it fails, that release destroys the bag.
  bag->NonDelegatingAddRef();
  HRESULT hr = bag->NonDelegatingQueryInterface(iid, object);
  bag->NonDelegatingRelease();
  return hr;
}

DevicePropertyBag::DevicePropertyBag(const audio::AudioRendererDevice& device)
    : CUnknown(L"device property bag", nullptr), device_(device) {}

STDMETHODIMP DevicePropertyBag::NonDelegatingQueryInterface(REFIID riid,
                                                            void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IPropertyBag)
    return GetInterface(static_cast<IPropertyBag*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP DevicePropertyBag::Read(LPCOLESTR pszPropName,
                                     VARIANT* pVar,
                                     IErrorLog*) {
  if (!pszPropName || !pVar)
    return E_POINTER;
  std::wstring value;
  // Names are matched with case, so "friendlyname" ends in E_INVALIDARG.
  if (wcscmp(pszPropName, L"FriendlyName") == 0) {
    value = device_.friendly_name;
  } else if (wcscmp(pszPropName, L"CLSID") == 0) {
    OLECHAR text[40];
    const bool direct_sound =
        device_.renderer == audio::AudioRendererDevice::Renderer::kDirectSound;
    // The text form of a GUID takes 38 characters and a terminator, 39 in all, so it fits the
    // buffer.
    StringFromGUID2(direct_sound ? CLSID_DSoundRender : CLSID_AudioRender, text,
                    40);
    value = text;
  } else {
    return E_INVALIDARG;
  }
  // No conversion to other types is made: the caller must preset the variant to empty or string.
  if (pVar->vt != VT_EMPTY && pVar->vt != VT_BSTR)
    return E_FAIL;
  BSTR text = SysAllocString(value.c_str());
  if (!text)
    return E_OUTOFMEMORY;
  // Set only after the allocation succeeded, so a failed call leaves the variant unchanged.
  pVar->vt = VT_BSTR;
  pVar->bstrVal = text;
  return S_OK;
}

STDMETHODIMP DevicePropertyBag::Write(LPCOLESTR, VARIANT*) {
  return E_NOTIMPL;
}

}  // namespace dshow
}  // namespace platform
