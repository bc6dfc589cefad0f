// The moniker of one audio renderer device, as the system device
// enumerator hands it out: BindToStorage gives its property bag,
// BindToObject makes its renderer (the DirectSound or wave-out renderer
// playing to that output). Naming calls answer a display name
// ("@device:sw:{category}\<name>"), equality and a hash; composition and
// parsing are not provided (E_NOTIMPL).

#ifndef PLATFORM_DSHOW_FILTERS_AUDIO_DEVICE_MONIKER_H_
#define PLATFORM_DSHOW_FILTERS_AUDIO_DEVICE_MONIKER_H_

#include "platform/audio/audio_device_list.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/moniker.h"

namespace platform {
namespace dshow {

// Holds a description, not an open device, so creating or listing monikers opens no output. The
// object is immutable apart from its reference count, and its lifetime is governed by that count
// alone.
class AudioDeviceMoniker final : public CUnknown, public IMoniker {
 public:
  // With one reference.
  static IMoniker* Create(const audio::AudioRendererDevice& device);

  // Routes the IUnknown calls that both bases declare to the owner, which is this object itself
  // because Create passes no outer.
  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IPersist / IPersistStream.
  STDMETHODIMP GetClassID(CLSID* pClassID) override;
  STDMETHODIMP IsDirty() override;
  STDMETHODIMP Load(IStream* pStm) override;
  STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

  // IMoniker.
  STDMETHODIMP BindToObject(IBindCtx* pbc,
                            IMoniker* pmkToLeft,
                            REFIID riidResult,
                            void** ppvResult) override;
  // A null ppvObj gives E_POINTER; a non-null pmkToLeft gives E_INVALIDARG. BindToObject follows
  // the same rule.
  STDMETHODIMP BindToStorage(IBindCtx* pbc,
                             IMoniker* pmkToLeft,
                             REFIID riid,
                             void** ppvObj) override;
  STDMETHODIMP Reduce(IBindCtx* pbc,
                      DWORD dwReduceHowFar,
                      IMoniker** ppmkToLeft,
                      IMoniker** ppmkReduced) override;
  STDMETHODIMP ComposeWith(IMoniker* pmkRight,
                           BOOL fOnlyIfNotGeneric,
                           IMoniker** ppmkComposite) override;
  STDMETHODIMP Enum(BOOL fForward, IEnumMoniker** ppenumMoniker) override;
  // Answers S_OK for equal and S_FALSE for different, so compare the result with S_OK. A null
  // argument is E_INVALIDARG.
  STDMETHODIMP IsEqual(IMoniker* pmkOtherMoniker) override;
  STDMETHODIMP Hash(DWORD* pdwHash) override;
  STDMETHODIMP IsRunning(IBindCtx* pbc,
                         IMoniker* pmkToLeft,
                         IMoniker* pmkNewlyRunning) override;
  STDMETHODIMP GetTimeOfLastChange(IBindCtx* pbc,
                                   IMoniker* pmkToLeft,
                                   FILETIME* pFileTime) override;
  STDMETHODIMP Inverse(IMoniker** ppmk) override;
  STDMETHODIMP CommonPrefixWith(IMoniker* pmkOther,
                                IMoniker** ppmkPrefix) override;
  STDMETHODIMP RelativePathTo(IMoniker* pmkOther,
                              IMoniker** ppmkRelPath) override;
  // The string comes from CoTaskMemAlloc and the caller frees it with CoTaskMemFree. The bind
  // context and left moniker are ignored and may be null.
  STDMETHODIMP GetDisplayName(IBindCtx* pbc,
                              IMoniker* pmkToLeft,
                              LPOLESTR* ppszDisplayName) override;
  STDMETHODIMP ParseDisplayName(IBindCtx* pbc,
                                IMoniker* pmkToLeft,
                                LPOLESTR pszDisplayName,
                                ULONG* pchEaten,
                                IMoniker** ppmkOut) override;
  STDMETHODIMP IsSystemMoniker(DWORD* pdwMksys) override;

 private:
  explicit AudioDeviceMoniker(const audio::AudioRendererDevice& device);
  // Private, so the object cannot be placed on the stack or deleted from outside; the last Release
  // destroys it.
  ~AudioDeviceMoniker() override = default;

  // The single source of the moniker's identity: a change to its format changes GetDisplayName,
  // IsEqual and Hash together.
  std::wstring DisplayName() const;

  // A copy, so the moniker may outlive the list the device came from.
  const audio::AudioRendererDevice device_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_AUDIO_DEVICE_MONIKER_H_
