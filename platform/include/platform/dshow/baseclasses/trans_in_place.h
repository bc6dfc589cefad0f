// CTransInPlaceFilter: a transform that changes samples where they are. The
// input and output share the downstream allocator, so a sample received is
// the sample delivered; only when the upstream allocator is read-only and
// the filter modifies data is each sample copied into a buffer of the
// output's own allocator. The type is the same on both sides and comes from
// the peers.

#ifndef PLATFORM_DSHOW_BASECLASSES_TRANS_IN_PLACE_H_
#define PLATFORM_DSHOW_BASECLASSES_TRANS_IN_PLACE_H_

#include "platform/dshow/baseclasses/transform.h"

class CTransInPlaceFilter;

class PLATFORM_EXPORT CTransInPlaceInputPin : public CTransformInputPin {
 public:
  CTransInPlaceInputPin(LPCWSTR pObjectName,
                        CTransInPlaceFilter* pFilter,
                        HRESULT* phr,
                        LPCWSTR pName);

  // Downstream's allocator once the output is connected.
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
  // Passed on downstream, unless we would write into read-only buffers.
  STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator,
                               BOOL bReadOnly) override;
  // The types downstream offers; VFW_E_NOT_CONNECTED before.
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  // The filter's CheckInputType, and downstream accepting the type.
  HRESULT CheckMediaType(const CMediaType* pmt) override;

 protected:
  CTransInPlaceFilter* m_pTIPFilter;
};

class PLATFORM_EXPORT CTransInPlaceOutputPin : public CTransformOutputPin {
 public:
  CTransInPlaceOutputPin(LPCWSTR pObjectName,
                         CTransInPlaceFilter* pFilter,
                         HRESULT* phr,
                         LPCWSTR pName);

  // The types upstream offers; VFW_E_NOT_CONNECTED before.
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  // The filter's CheckInputType, and the input's type when connected.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  // After agreeing the allocator, connects the input again when it uses
  // another one, so that both share it.
  HRESULT CompleteConnect(IPin* pReceivePin) override;

 protected:
  CTransInPlaceFilter* m_pTIPFilter;
};

class PLATFORM_EXPORT CTransInPlaceFilter : public CTransformFilter {
 public:
  CTransInPlaceFilter(LPCWSTR pName,
                      LPUNKNOWN pUnk,
                      REFCLSID clsid,
                      HRESULT* phr,
                      bool bModifiesData = true);

  CBasePin* GetPin(int n) override;

  // Transforms the sample in place: S_OK delivers it, S_FALSE drops it.
  virtual HRESULT Transform(IMediaSample* pSample) = 0;
  // The copying form stays reachable beside the in-place one; Receive never
  // calls it here.
  using CTransformFilter::Transform;

  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  HRESULT CheckTransform(const CMediaType* mtIn,
                         const CMediaType* mtOut) override;
  // The input allocator's properties when there is one.
  HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                           ALLOCATOR_PROPERTIES* pProperties) override;
  HRESULT Receive(IMediaSample* pSample) override;

  BOOL UsingDifferentAllocators() const;
  bool ModifiesData() const { return m_bModifiesData; }

 protected:
  // A buffer of the output's allocator holding a copy of |pSource|.
  IMediaSample* Copy(IMediaSample* pSource);

  friend class CTransInPlaceInputPin;
  friend class CTransInPlaceOutputPin;

  const bool m_bModifiesData;
};

#endif  // PLATFORM_DSHOW_BASECLASSES_TRANS_IN_PLACE_H_
