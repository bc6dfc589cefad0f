/*
 * Provides the COM object that lists audio output devices. A static registrar enters Create in the
 * class table, and a client then calls CreateClassEnumerator, which takes a fresh device list each
 * time and moves it into a moniker enumerator. The object itself remembers no devices between
 * calls.
 */
#include "platform/dshow/filters/system_device_enum.h"

#include <new>

#include "platform/audio/audio_device_list.h"
#include "platform/dshow/filters/device_moniker_enum.h"

namespace platform {
namespace dshow {

namespace {
PlatformClassRegistrar device_enum_registrar(CLSID_SystemDeviceEnum,
                                             &SystemDeviceEnum::Create);
}  // namespace

HRESULT SystemDeviceEnum::Create(IUnknown* outer, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  SystemDeviceEnum* enumerator = new (std::nothrow) SystemDeviceEnum(outer);
  if (!enumerator)
    return E_OUTOFMEMORY;
  // This reference keeps the object alive during the query; dropping it afterwards leaves the
  // caller's own, or destroys the object if the query failed. The non-delegating calls are needed
  // because the plain ones go to the outer object when aggregated.
  enumerator->NonDelegatingAddRef();
  HRESULT hr = enumerator->NonDelegatingQueryInterface(iid, object);
  enumerator->NonDelegatingRelease();
  return hr;
}

SystemDeviceEnum::SystemDeviceEnum(IUnknown* outer)
    : CUnknown(L"system device enumerator", outer) {}

STDMETHODIMP SystemDeviceEnum::NonDelegatingQueryInterface(REFIID riid,
                                                           void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_ICreateDevEnum)
    return GetInterface(static_cast<ICreateDevEnum*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP SystemDeviceEnum::CreateClassEnumerator(
    REFCLSID clsidDeviceClass,
    IEnumMoniker** ppEnumMoniker,
    DWORD) {
  if (!ppEnumMoniker)
    return E_POINTER;
  *ppEnumMoniker = nullptr;
  if (clsidDeviceClass != CLSID_AudioRendererCategory)
    return S_FALSE;
  std::vector<audio::AudioRendererDevice> devices =
      audio::ListAudioRendererDevices();
  // S_FALSE passes SUCCEEDED, so a caller has to test for S_OK or check the pointer before using
  // it.
  if (devices.empty())
    return S_FALSE;
  *ppEnumMoniker = DeviceMonikerEnum::Create(std::move(devices));
  return *ppEnumMoniker ? S_OK : E_OUTOFMEMORY;
}

}  // namespace dshow
}  // namespace platform
