/*
 * Maps a class id to a creation function and wraps that function in a reference-counted class
 * object. PlatformQuartzGetClassObject picks the function, and CreateInstance later checks the
 * aggregation rule and forwards to it. The factory holds nothing but that pointer and its count,
 * so one class serves each filter in the table.
 */
#include "platform/dshow/filters/quartz_class_factory.h"

#include <new>

#include "platform/dshow/acm/acm_wrapper.h"
#include "platform/dshow/filters/audio_renderer.h"
#include "platform/dshow/filters/system_device_enum.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/quartz.h"
#include "platform/dshow/wave/wave_parser.h"

namespace platform {
namespace dshow {

QuartzClassFactory::QuartzClassFactory(PlatformCreateInstanceFunction create)
    : create_(create) {}

STDMETHODIMP QuartzClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) QuartzClassFactory::AddRef() {
  return ++references_;
}

STDMETHODIMP_(ULONG) QuartzClassFactory::Release() {
  // The new count is kept in a local because the members are gone after delete.
  const ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

STDMETHODIMP QuartzClassFactory::CreateInstance(IUnknown* outer,
                                                REFIID riid,
                                                void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // An aggregating outer object has to ask for IUnknown first, since it needs the inner object's
  // own IUnknown to control its lifetime.
  if (outer && riid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  return create_(outer, riid, object);
}

}  // namespace dshow
}  // namespace platform

extern "C" HRESULT PlatformQuartzGetClassObject(REFCLSID rclsid,
                                                REFIID riid,
                                                LPVOID* ppv) {
  using namespace platform::dshow;
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  PlatformCreateInstanceFunction create = nullptr;
  if (rclsid == CLSID_WAVEParser)
    create = &WaveParser::Create;
  else if (rclsid == CLSID_ACMWrapper)
    create = &AcmWrapper::Create;
  else if (rclsid == CLSID_DSoundRender)
    create = &AudioRenderer::CreateDirectSound;
  else if (rclsid == CLSID_AudioRender)
    create = &AudioRenderer::CreateWaveOut;
  else if (rclsid == CLSID_SystemDeviceEnum)
    create = &SystemDeviceEnum::Create;
  else
    return CLASS_E_CLASSNOTAVAILABLE;
  QuartzClassFactory* factory = new (std::nothrow) QuartzClassFactory(create);
  if (!factory)
    return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(riid, ppv);
  // The factory is born with one reference and a successful query adds a second, so this leaves
  // the caller's. After a failed query the count reaches 0 and the factory is deleted.
  factory->Release();
  return hr;
}
