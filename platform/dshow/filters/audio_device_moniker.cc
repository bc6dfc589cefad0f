/*
 * Presents one audio output device through IMoniker. The two bind calls lead to the device itself:
 * BindToObject makes a renderer from the stored description and BindToStorage makes a property bag
 * from it. The naming calls all rest on DisplayName, so text, equality and hash agree with one
 * another. The description never changes after construction, and the methods keep no other state
 * of their own.
 */
#include "platform/dshow/filters/audio_device_moniker.h"

#include <string.h>

#include <functional>
#include <new>

#include "platform/dshow/filters/audio_renderer.h"
#include "platform/dshow/filters/device_property_bag.h"
#include "platform/dshow/guids.h"

#ifndef MK_S_REDUCED_TO_SELF
// A success code: the severity bit is clear, so FAILED() is false for it.
#define MK_S_REDUCED_TO_SELF ((HRESULT)0x000401E2L)
#endif

namespace platform {
namespace dshow {

IMoniker* AudioDeviceMoniker::Create(const audio::AudioRendererDevice& device) {
  AudioDeviceMoniker* moniker = new (std::nothrow) AudioDeviceMoniker(device);
  if (!moniker)
    return nullptr;
  // CUnknown starts its count at zero; this makes the one reference the caller must release.
  moniker->NonDelegatingAddRef();
  return moniker;
}

AudioDeviceMoniker::AudioDeviceMoniker(const audio::AudioRendererDevice& device)
    : CUnknown(L"audio device moniker", nullptr), device_(device) {}

STDMETHODIMP AudioDeviceMoniker::NonDelegatingQueryInterface(REFIID riid,
                                                             void** ppv) {
  if (!ppv)
    return E_POINTER;
  // IMoniker derives from IPersistStream and that from IPersist, so one interface pointer serves
  // all three. IUnknown is left to the base class.
  if (riid == IID_IMoniker || riid == IID_IPersistStream ||
      riid == IID_IPersist)
    return GetInterface(static_cast<IMoniker*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

std::wstring AudioDeviceMoniker::DisplayName() const {
  // A GUID in text form takes 38 characters with its braces, plus the terminator, so 40 is enough.
  OLECHAR category[40];
  StringFromGUID2(CLSID_AudioRendererCategory, category, 40);
  // The friendly name is the only part that varies, so two devices sharing one get the same
  // display name, compare equal and hash alike.
  return std::wstring(L"@device:sw:") + category + L"\\" +
         device_.friendly_name;
}

STDMETHODIMP AudioDeviceMoniker::GetClassID(CLSID*) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::IsDirty() {
  // S_FALSE means unchanged since the last save, which holds because the description is const.
  return S_FALSE;
}

STDMETHODIMP AudioDeviceMoniker::Load(IStream*) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::Save(IStream*, BOOL) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::GetSizeMax(ULARGE_INTEGER*) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::BindToObject(IBindCtx*,
                                              IMoniker* pmkToLeft,
                                              REFIID riidResult,
                                              void** ppvResult) {
  if (!ppvResult)
    return E_POINTER;
  *ppvResult = nullptr;
  // The moniker is complete by itself, so a prefix to its left is refused. The result has been
  // nulled by then, which leaves callers no stale pointer on this path.
  if (pmkToLeft)
    return E_INVALIDARG;
  // Anything other than kDirectSound falls to the wave-out renderer, including a kind added to the
  // enum later.
  const AudioRenderer::Kind kind =
      device_.renderer == audio::AudioRendererDevice::Renderer::kDirectSound
          ? AudioRenderer::Kind::kDirectSound
          : AudioRenderer::Kind::kWaveOut;
  // Each call constructs a new renderer, not aggregated, for the device's own spec rather than the
  // one taken from the environment.
  return AudioRenderer::Create(kind, device_.spec, nullptr, riidResult,
                               ppvResult);
}

STDMETHODIMP AudioDeviceMoniker::BindToStorage(IBindCtx*,
                                               IMoniker* pmkToLeft,
                                               REFIID riid,
                                               void** ppvObj) {
  if (!ppvObj)
    return E_POINTER;
  *ppvObj = nullptr;
  if (pmkToLeft)
    return E_INVALIDARG;
  return DevicePropertyBag::Create(device_, riid, ppvObj);
}

STDMETHODIMP AudioDeviceMoniker::Reduce(IBindCtx*,
                                        DWORD,
                                        IMoniker** ppmkToLeft,
                                        IMoniker** ppmkReduced) {
  if (!ppmkReduced)
    return E_POINTER;
  // Already as reduced as it gets.
  AddRef();
  *ppmkReduced = this;
  // Callers must test with SUCCEEDED(), not against S_OK. The reference added above belongs to
  // them.
  return MK_S_REDUCED_TO_SELF;
}

STDMETHODIMP AudioDeviceMoniker::ComposeWith(IMoniker*, BOOL, IMoniker**) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::Enum(BOOL, IEnumMoniker** ppenumMoniker) {
  if (!ppenumMoniker)
    return E_POINTER;
  // Not a composite: nothing to enumerate.
  *ppenumMoniker = nullptr;
  // Success comes with a null enumerator, so callers have to check the pointer as well as the
  // result.
  return S_OK;
}

STDMETHODIMP AudioDeviceMoniker::IsEqual(IMoniker* pmkOtherMoniker) {
  if (!pmkOtherMoniker)
    return E_INVALIDARG;
  LPOLESTR other = nullptr;
  // The other moniker may be of another class, so only its display name is compared; one that
  // cannot give a name counts as different.
  if (FAILED(pmkOtherMoniker->GetDisplayName(nullptr, nullptr, &other)))
    return S_FALSE;
  const bool same = DisplayName() == other;
  // The name was allocated for this call, so it is freed here whatever the comparison gave.
  CoTaskMemFree(other);
  return same ? S_OK : S_FALSE;
}

STDMETHODIMP AudioDeviceMoniker::Hash(DWORD* pdwHash) {
  if (!pdwHash)
    return E_POINTER;
  *pdwHash = static_cast<DWORD>(std::hash<std::wstring>()(DisplayName()));
  // Equal display names give equal hashes, as IsEqual needs. Narrowing to a DWORD can make
  // different names collide, and std::hash is not promised to give the same value in another run,
  // so the hash should not be stored.
  return S_OK;
}

STDMETHODIMP AudioDeviceMoniker::IsRunning(IBindCtx*, IMoniker*, IMoniker*) {
  return S_FALSE;
}

STDMETHODIMP AudioDeviceMoniker::GetTimeOfLastChange(IBindCtx*,
                                                     IMoniker*,
                                                     FILETIME*) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::Inverse(IMoniker**) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::CommonPrefixWith(IMoniker*, IMoniker**) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::RelativePathTo(IMoniker*, IMoniker**) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::GetDisplayName(IBindCtx*,
                                                IMoniker*,
                                                LPOLESTR* ppszDisplayName) {
  if (!ppszDisplayName)
    return E_POINTER;
  const std::wstring name = DisplayName();
  // Includes the terminator. For a device called "Out" the name has 11 + 38 + 1 + 3 = 53
  // characters, so room for 54 is allocated.
  const size_t bytes = (name.size() + 1) * sizeof(OLECHAR);
  *ppszDisplayName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*ppszDisplayName)
    return E_OUTOFMEMORY;
  memcpy(*ppszDisplayName, name.c_str(), bytes);
  return S_OK;
}

STDMETHODIMP AudioDeviceMoniker::ParseDisplayName(IBindCtx*,
                                                  IMoniker*,
                                                  LPOLESTR,
                                                  ULONG*,
                                                  IMoniker**) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioDeviceMoniker::IsSystemMoniker(DWORD* pdwMksys) {
  if (!pdwMksys)
    return E_POINTER;
  *pdwMksys = 0;  // MKSYS_NONE
  // S_FALSE is the "no" answer and still a success code, so SUCCEEDED() does not tell it from a
  // yes.
  return S_FALSE;
}

}  // namespace dshow
}  // namespace platform
