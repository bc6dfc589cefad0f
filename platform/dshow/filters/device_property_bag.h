// The read-only property bag of an audio renderer device: "FriendlyName"
// (the device's name) and "CLSID" (its renderer's class id in braces), both
// as VT_BSTR.

#ifndef PLATFORM_DSHOW_FILTERS_DEVICE_PROPERTY_BAG_H_
#define PLATFORM_DSHOW_FILTERS_DEVICE_PROPERTY_BAG_H_

#include "platform/audio/audio_device_list.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/moniker.h"

namespace platform {
namespace dshow {

class DevicePropertyBag final : public CUnknown, public IPropertyBag {
 public:
  // Returns the bag as |iid| with one reference.
  static HRESULT Create(const audio::AudioRendererDevice& device,
                        REFIID iid,
                        void** object);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // E_INVALIDARG for a property the bag does not have; E_FAIL when the
  // caller asks for a type other than VT_BSTR (or VT_EMPTY).
  STDMETHODIMP Read(LPCOLESTR pszPropName,
                    VARIANT* pVar,
                    IErrorLog* pErrorLog) override;
  // Device properties are not written (E_NOTIMPL).
  STDMETHODIMP Write(LPCOLESTR pszPropName, VARIANT* pVar) override;

 private:
  explicit DevicePropertyBag(const audio::AudioRendererDevice& device);
  ~DevicePropertyBag() override = default;

  const audio::AudioRendererDevice device_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_DEVICE_PROPERTY_BAG_H_
