// Enumerates the monikers of a list of audio renderer devices, in the
// list's order. The list is taken when the enumerator is made: devices
// that come or go later are not seen until a new one is made.

#ifndef PLATFORM_DSHOW_FILTERS_DEVICE_MONIKER_ENUM_H_
#define PLATFORM_DSHOW_FILTERS_DEVICE_MONIKER_ENUM_H_

#include <mutex>
#include <vector>

#include "platform/audio/audio_device_list.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/moniker.h"

namespace platform {
namespace dshow {

class DeviceMonikerEnum final : public CUnknown, public IEnumMoniker {
 public:
  // With one reference.
  static IEnumMoniker* Create(std::vector<audio::AudioRendererDevice> devices,
                              size_t position = 0);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // S_FALSE when fewer than |celt| were left; |pceltFetched| may be null
  // only when |celt| is 1.
  STDMETHODIMP Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) override;
  STDMETHODIMP Skip(ULONG celt) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumMoniker** ppenum) override;

 private:
  DeviceMonikerEnum(std::vector<audio::AudioRendererDevice> devices,
                    size_t position);
  ~DeviceMonikerEnum() override = default;

  const std::vector<audio::AudioRendererDevice> devices_;
  std::mutex mutex_;
  size_t position_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_DEVICE_MONIKER_ENUM_H_
