// The system device enumerator (CLSID_SystemDeviceEnum). Only the audio
// renderer category has devices: "Default DirectSound Device", "Default
// WaveOut Device", then one per ALSA playback device (see
// audio::ListAudioRendererDevices). Any other category is empty: S_FALSE
// and no enumerator, as for a category with no devices.

#ifndef PLATFORM_DSHOW_FILTERS_SYSTEM_DEVICE_ENUM_H_
#define PLATFORM_DSHOW_FILTERS_SYSTEM_DEVICE_ENUM_H_

#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

class SystemDeviceEnum final : public CUnknown, public ICreateDevEnum {
 public:
  // The class table's creation function.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  STDMETHODIMP CreateClassEnumerator(REFCLSID clsidDeviceClass,
                                     IEnumMoniker** ppEnumMoniker,
                                     DWORD dwFlags) override;

 private:
  explicit SystemDeviceEnum(IUnknown* outer);
  ~SystemDeviceEnum() override = default;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_SYSTEM_DEVICE_ENUM_H_
