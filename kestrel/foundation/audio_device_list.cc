/*
 * Lists the system's audio renderers once, as friendly names paired with monikers, and turns a
 * moniker into a renderer filter when one is asked for. An index is what ties the calls together:
 * GetName and CreateRenderer read the same devices_, whose order is settled in the constructor.
 * With no devices, index 0 still works and stands for the DirectSound renderer.
 */
#include "kestrel/foundation/audio_device_list.h"

#include <algorithm>
#include <utility>

#include "platform/dshow/dshow.h"
#include "platform/oleauto.h"

namespace {

const wchar_t kDefaultDirectSoundDevice[] = L"Default DirectSound Device";

// The device's friendly name; false when its property bag or a text value
// cannot be had.
bool ReadFriendlyName(IMoniker* moniker, std::wstring* name) {
  IPropertyBag* raw_bag = nullptr;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                    reinterpret_cast<void**>(&raw_bag))) ||
      !raw_bag) {
    return false;
  }
  // The bag comes with its reference already counted, so false adopts it; adding another here
  // would leak the bag.
  ComPtr<IPropertyBag> bag(raw_bag, false);
  VARIANT value;
  VariantInit(&value);
  bool found = false;
  // A value of another type counts as no name, which keeps the device out of the list. A null BSTR
  // is a valid empty string, so it counts as found.
  if (SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) &&
      value.vt == VT_BSTR) {
    *name = value.bstrVal ? value.bstrVal : L"";
    found = true;
  }
  // Frees the BSTR, whose text has been copied by now. After a failed read the value is normally
  // still empty from VariantInit, and clearing it does nothing.
  VariantClear(&value);
  return found;
}

}  // namespace

// static
AudioDeviceList* AudioDeviceList::GetInstance() {
  return base::Singleton<AudioDeviceList>::get();
}

AudioDeviceList::AudioDeviceList()
    : AudioDeviceList(EnumerateSystemDevices()) {}

AudioDeviceList::AudioDeviceList(std::vector<Device> devices)
    : devices_(std::move(devices)) {
  auto found =
      std::find_if(devices_.begin(), devices_.end(), [](const Device& device) {
        return device.name == kDefaultDirectSoundDevice;
      });
  // Rotating moves the default device to the front and keeps the others in order: A, B, Default, C
  // becomes Default, A, B, C. A swap would put A behind B.
  if (found != devices_.end())
    std::rotate(devices_.begin(), found, found + 1);
}

AudioDeviceList::~AudioDeviceList() = default;

bool AudioDeviceList::GetName(int index, std::wstring* name) const {
  if (devices_.empty() && index == 0) {
    name->clear();
    return true;
  }
  if (index < 0 || index >= count())
    return false;
  *name = devices_[static_cast<size_t>(index)].name;
  return true;
}

bool AudioDeviceList::CreateRenderer(int index, IBaseFilter** out) const {
  if (!out)
    return false;
  *out = nullptr;
  if (devices_.empty() && index == 0)
    return CreateDefaultRenderer(out);
  if (index < 0 || index >= count())
    return false;
  IMoniker* moniker = devices_[static_cast<size_t>(index)].moniker.get();
  // The public constructor takes any devices, so an entry may have a name and no moniker; it can
  // be listed but not created.
  if (!moniker)
    return false;
  // True promises a filter in |out|, so the pointer is tested along with the result. The caller
  // owns the reference.
  return SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                         reinterpret_cast<void**>(out))) &&
         *out;
}

// static
bool AudioDeviceList::CreateDefaultRenderer(IBaseFilter** out) {
  if (!out)
    return false;
  *out = nullptr;
  return SUCCEEDED(CoCreateInstance(
             CLSID_DSoundRender, nullptr,
             CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter,
             reinterpret_cast<void**>(out))) &&
         *out;
}

// static
std::vector<AudioDeviceList::Device> AudioDeviceList::EnumerateSystemDevices() {
  // The list is made once, on whichever thread first asks; that thread may
  // not have entered COM, so COM is entered for the call (a thread already
  // in another apartment answers RPC_E_CHANGED_MODE and needs nothing).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::vector<Device> devices = EnumerateWithCom();
  // S_FALSE, COM already entered on this thread, is a success too and needs its own
  // CoUninitialize; RPC_E_CHANGED_MODE entered nothing and must not be balanced.
  if (SUCCEEDED(com))
    CoUninitialize();
  return devices;
}

// static
std::vector<AudioDeviceList::Device> AudioDeviceList::EnumerateWithCom() {
  std::vector<Device> devices;
  ICreateDevEnum* raw_enumerator = nullptr;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr,
                              CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(&raw_enumerator))) ||
      !raw_enumerator) {
    return devices;
  }
  ComPtr<ICreateDevEnum> enumerator(raw_enumerator, false);
  IEnumMoniker* raw_monikers = nullptr;
  // S_FALSE with no enumerator: the category is empty.
  if (enumerator->CreateClassEnumerator(CLSID_AudioRendererCategory,
                                        &raw_monikers, 0) != S_OK ||
      !raw_monikers) {
    return devices;
  }
  ComPtr<IEnumMoniker> monikers(raw_monikers, false);
  IMoniker* raw_moniker = nullptr;
  while (monikers->Next(1, &raw_moniker, nullptr) == S_OK && raw_moniker) {
    ComPtr<IMoniker> moniker(raw_moniker, false);
    // Cleared because |moniker| owns it now; the loop's null test then sees only what the
    // following Next wrote.
    raw_moniker = nullptr;
    std::wstring name;
    // A device without a readable name is left out, so indices count the named devices, not the
    // enumerator's positions.
    if (ReadFriendlyName(moniker.get(), &name))
      devices.push_back({name, moniker});
  }
  return devices;
}
