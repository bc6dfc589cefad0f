/*
 * Hands out monikers for a fixed list of audio devices, with a cursor into that list as the state
 * that changes. Next and Skip move the cursor forward and stop at the end of the list, and Reset
 * puts it back to the start. Clone builds a second enumerator over the same devices at the same
 * place. The mutex guards the cursor, so calls from several threads don't hand out one entry
 * twice.
 */
#include "platform/dshow/filters/device_moniker_enum.h"

#include <new>
#include <utility>

#include "platform/dshow/filters/audio_device_moniker.h"

namespace platform {
namespace dshow {

IEnumMoniker* DeviceMonikerEnum::Create(
    std::vector<audio::AudioRendererDevice> devices,
    size_t position) {
  DeviceMonikerEnum* enumerator =
      new (std::nothrow) DeviceMonikerEnum(std::move(devices), position);
  if (!enumerator)
    return nullptr;
  enumerator->NonDelegatingAddRef();
  return enumerator;
}

DeviceMonikerEnum::DeviceMonikerEnum(
    std::vector<audio::AudioRendererDevice> devices,
    size_t position)
    : CUnknown(L"device moniker enumerator", nullptr),
      devices_(std::move(devices)),
      position_(position) {}

STDMETHODIMP DeviceMonikerEnum::NonDelegatingQueryInterface(REFIID riid,
                                                            void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IEnumMoniker)
    return GetInterface(static_cast<IEnumMoniker*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP DeviceMonikerEnum::Next(ULONG celt,
                                     IMoniker** rgelt,
                                     ULONG* pceltFetched) {
  if (!rgelt || (celt > 1 && !pceltFetched))
    return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  ULONG fetched = 0;
  while (fetched < celt && position_ < devices_.size()) {
    IMoniker* moniker = AudioDeviceMoniker::Create(devices_[position_]);
    if (!moniker)
      break;
    rgelt[fetched++] = moniker;
    // Moves on only once the moniker exists, so a device whose moniker could not be made is tried
    // again by the following call.
    ++position_;
  }
  if (pceltFetched)
    *pceltFetched = fetched;
  return fetched == celt ? S_OK : S_FALSE;
}

STDMETHODIMP DeviceMonikerEnum::Skip(ULONG celt) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Comparing with the remainder avoids overflow in the addition. With 5 devices and the cursor at
  // 3, Skip(2) ends at 5 with S_OK, while Skip(3) also ends at 5 but returns S_FALSE.
  const size_t left = devices_.size() - position_;
  if (celt > left) {
    position_ = devices_.size();
    return S_FALSE;
  }
  position_ += celt;
  return S_OK;
}

STDMETHODIMP DeviceMonikerEnum::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  position_ = 0;
  return S_OK;
}

STDMETHODIMP DeviceMonikerEnum::Clone(IEnumMoniker** ppenum) {
  if (!ppenum)
    return E_POINTER;
  size_t position;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the cursor needs the lock; the device list is const and can be copied after it is
    // released.
    position = position_;
  }
  *ppenum = Create(devices_, position);
  return *ppenum ? S_OK : E_OUTOFMEMORY;
}

}  // namespace dshow
}  // namespace platform
