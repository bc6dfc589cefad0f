/*
 * Passes samples through a filter in the same buffers where it can, and copies them where it
 * cannot. The two pins negotiate as one: each offers its peer the types of the other side, and the
 * input pin hands upstream the allocator of the downstream pin. Receive compares the allocators of
 * the two pins; if they are the same it transforms the sample in place, otherwise it transforms a
 * copy taken from the output's allocator. Connecting the output after the input may reconnect the
 * input, so that both sides can settle on one allocator.
 */
#include "platform/dshow/baseclasses/trans_in_place.h"

#include <string.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// CTransInPlaceInputPin

CTransInPlaceInputPin::CTransInPlaceInputPin(LPCWSTR pObjectName,
                                             CTransInPlaceFilter* pFilter,
                                             HRESULT* phr,
                                             LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName),
      m_pTIPFilter(pFilter) {}

STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (!ppAllocator)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  CTransformOutputPin* output = m_pTIPFilter->OutputPin();
  // Once the output is connected, upstream is offered downstream's own allocator, so it fills the
  // very buffers that will be delivered. Before that there is only the base pin's choice.
  if (output && output->IsConnected()) {
    HRESULT hr = output->ConnectedIMemInputPin()->GetAllocator(ppAllocator);
    if (SUCCEEDED(hr))
      output->SetAllocator(*ppAllocator);
    return hr;
  }
  return CTransformInputPin::GetAllocator(ppAllocator);
}

STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* pAllocator,
                                                    BOOL bReadOnly) {
  if (!pAllocator)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  CTransformOutputPin* output = m_pTIPFilter->OutputPin();
  if (!output || !output->IsConnected())
    return CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);

  IMemInputPin* downstream = output->ConnectedIMemInputPin();
  HRESULT hr = S_OK;
  // Read-only buffers force a copy only if the filter writes to the data; a filter that merely
  // looks at it can still pass them on.
  if (bReadOnly && m_pTIPFilter->ModifiesData()) {
    // We may not write into these buffers: samples get copied into an
    // allocator of the output's, with at least the same buffers.
    IMemAllocator* own = nullptr;
    // Downstream may offer the very allocator that is read-only for us. Using it would put us back
    // in the same buffers, so it is released and the output creates another.
    if (FAILED(downstream->GetAllocator(&own)) || own == pAllocator) {
      if (own)
        own->Release();
      own = nullptr;
      hr = output->InitAllocator(&own);
    }
    ALLOCATOR_PROPERTIES props = {}, actual = {};
    if (SUCCEEDED(hr))
      hr = pAllocator->GetProperties(&props);
    if (SUCCEEDED(hr))
      hr = own->SetProperties(&props, &actual);
    // SetProperties may succeed and still grant less than was asked. If upstream uses 4 buffers
    // and only 3 are granted, the connection fails here instead of running short later.
    if (SUCCEEDED(hr) &&
        (actual.cBuffers < props.cBuffers || actual.cbBuffer < props.cbBuffer))
      hr = E_FAIL;
    if (SUCCEEDED(hr))
      hr = downstream->NotifyAllocator(own, FALSE);
    if (SUCCEEDED(hr))
      output->SetAllocator(own);
    if (own)
      own->Release();
  } else {
    hr = downstream->NotifyAllocator(pAllocator, bReadOnly);
    if (SUCCEEDED(hr))
      output->SetAllocator(pAllocator);
  }
  if (FAILED(hr))
    return hr;
  // The input takes the allocator last, so it is not recorded if downstream refused the
  // arrangement.
  return CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);
}

STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = nullptr;
  CAutoLock lock(m_pLock);
  CTransformOutputPin* output = m_pTIPFilter->OutputPin();
  if (!output || !output->IsConnected())
    return VFW_E_NOT_CONNECTED;
  return output->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt) {
  HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
  if (hr != S_OK)
    return hr;
  // One buffer serves both sides, so the type must suit downstream as well as this filter.
  CTransformOutputPin* output = m_pTIPFilter->OutputPin();
  if (output && output->IsConnected() &&
      output->GetConnected()->QueryAccept(pmt) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

// ---------------------------------------------------------------------------
// CTransInPlaceOutputPin

CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCWSTR pObjectName,
                                               CTransInPlaceFilter* pFilter,
                                               HRESULT* phr,
                                               LPCWSTR pName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pName),
      m_pTIPFilter(pFilter) {}

STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = nullptr;
  CAutoLock lock(m_pLock);
  CTransformInputPin* input = m_pTIPFilter->InputPin();
  if (!input || !input->IsConnected())
    return VFW_E_NOT_CONNECTED;
  return input->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt) {
  HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
  if (hr != S_OK)
    return hr;
  CTransformInputPin* input = m_pTIPFilter->InputPin();
  // With the input connected, its type is the only one the output can carry, because the data is
  // not converted between the pins.
  if (input && input->IsConnected() && *pmt != input->CurrentMediaType())
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CTransInPlaceOutputPin::CompleteConnect(IPin* pReceivePin) {
  HRESULT hr = CTransformOutputPin::CompleteConnect(pReceivePin);
  if (FAILED(hr))
    return hr;
  CTransInPlaceInputPin* input =
      static_cast<CTransInPlaceInputPin*>(m_pTIPFilter->InputPin());
  if (!input || !input->IsConnected())
    return S_OK;
  // Reconnecting gains nothing if both sides already share an allocator, or if read-only input has
  // to be copied anyway.
  if (input->PeekAllocator() == m_pAllocator ||
      (input->IsReadOnly() && m_pTIPFilter->ModifiesData()))
    return S_OK;
  // The input was agreed before the output existed: agree it again so
  // that it takes downstream's allocator. If that fails the filter copies.
  m_pFilter->ReconnectPin(input, &input->CurrentMediaType());
  return S_OK;
}

// ---------------------------------------------------------------------------
// CTransInPlaceFilter

CTransInPlaceFilter::CTransInPlaceFilter(LPCWSTR pName,
                                         LPUNKNOWN pUnk,
                                         REFCLSID clsid,
                                         HRESULT*,
                                         bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData) {}

CBasePin* CTransInPlaceFilter::GetPin(int n) {
  CAutoLock lock(&m_csFilter);
  HRESULT hr = S_OK;
  // Both pins are created whichever index is asked for, so the base class finds the in-place pins
  // already there.
  if (!m_pInput)
    m_pInput = new CTransInPlaceInputPin(L"in-place input", this, &hr,
                                         L"TransInPlace Input");
  if (!m_pOutput)
    m_pOutput = new CTransInPlaceOutputPin(L"in-place output", this, &hr,
                                           L"TransInPlace Output");
  return CTransformFilter::GetPin(n);
}

HRESULT CTransInPlaceFilter::GetMediaType(int, CMediaType*) {
  // The pins offer their peers' types instead.
  return E_UNEXPECTED;
}

HRESULT CTransInPlaceFilter::CheckTransform(const CMediaType*,
                                            const CMediaType*) {
  return S_OK;
}

// Asks for the larger of the caller's and upstream's figures, so that a copy of an upstream sample
// fits. A request for 1 buffer of 4,096 bytes with upstream at 4 of 2,048 becomes 4 of 4,096.
// Count, size and alignment are raised to at least 1, and a grant with fewer or smaller buffers
// fails.
HRESULT CTransInPlaceFilter::DecideBufferSize(
    IMemAllocator* pAlloc,
    ALLOCATOR_PROPERTIES* pProperties) {
  ALLOCATOR_PROPERTIES request = *pProperties;
  IMemAllocator* input_allocator =
      m_pInput && m_pInput->IsConnected() ? m_pInput->PeekAllocator() : nullptr;
  if (input_allocator) {
    ALLOCATOR_PROPERTIES upstream = {};
    if (SUCCEEDED(input_allocator->GetProperties(&upstream))) {
      request.cBuffers = std::max(request.cBuffers, upstream.cBuffers);
      request.cbBuffer = std::max(request.cbBuffer, upstream.cbBuffer);
      request.cbPrefix = std::max(request.cbPrefix, upstream.cbPrefix);
      request.cbAlign = std::max(request.cbAlign, upstream.cbAlign);
    }
  }
  request.cBuffers = std::max<LONG>(request.cBuffers, 1);
  request.cbBuffer = std::max<LONG>(request.cbBuffer, 1);
  request.cbAlign = std::max<LONG>(request.cbAlign, 1);
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = pAlloc->SetProperties(&request, &actual);
  if (FAILED(hr))
    return hr;
  if (actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer)
    return E_FAIL;
  return S_OK;
}

// Needs both pins to exist. It compares pointers, so two allocators with equal properties still
// count as different.
BOOL CTransInPlaceFilter::UsingDifferentAllocators() const {
  return m_pInput->PeekAllocator() != m_pOutput->PeekAllocator();
}

// Returns a sample that the caller must release, or null if no buffer could be had or the data
// does not fit. Times and flags come from the properties the input pin recorded for the current
// sample, so this has to run while that sample is being received.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* pSource) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  REFERENCE_TIME start = props->tStart, stop = props->tStop;
  const bool has_time = props->dwSampleFlags & AM_SAMPLE_TIMEVALID;
  const bool has_stop = props->dwSampleFlags & AM_SAMPLE_STOPVALID;
  IMediaSample* out = nullptr;
  HRESULT hr = m_pOutput->GetDeliveryBuffer(
      &out, has_time ? &start : nullptr, has_stop ? &stop : nullptr,
      m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0);
  if (FAILED(hr))
    return nullptr;
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  pSource->GetPointer(&from);
  out->GetPointer(&to);
  LONG length = pSource->GetActualDataLength();
  if (length > out->GetSize()) {
    // Never write past the buffer: a sample that does not fit is lost.
    out->Release();
    return nullptr;
  }
  if (length > 0)
    memcpy(to, from, static_cast<size_t>(length));
  // The output buffer may have been used before, so each attribute is set or cleared explicitly;
  // otherwise a time or flag from an earlier sample could go out with this one.
  out->SetActualDataLength(length);
  out->SetTime(has_time ? &start : nullptr, has_stop ? &stop : nullptr);
  out->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
  out->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
  out->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) !=
                        0);
  LONGLONG media_start = 0, media_stop = 0;
  if (pSource->GetMediaTime(&media_start, &media_stop) == S_OK)
    out->SetMediaTime(&media_start, &media_stop);
  else
    out->SetMediaTime(nullptr, nullptr);
  // A type is attached only when this sample announces a change; null means the format stays as it
  // was.
  out->SetMediaType((props->dwSampleFlags & AM_SAMPLE_TYPECHANGED)
                        ? props->pMediaType
                        : nullptr);
  return out;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* pSample) {
  // Samples of other streams are not media data, so they go on without being transformed or
  // copied.
  if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
    return m_pOutput->Deliver(pSample);
  IMediaSample* sample = nullptr;
  if (UsingDifferentAllocators()) {
    sample = Copy(pSample);
    if (!sample)
      return E_UNEXPECTED;
  } else {
    sample = pSample;
    // The extra reference makes this case match Copy, which returns one of its own, so the single
    // Release below balances both.
    sample->AddRef();
  }
  HRESULT hr = DeliverTransformed(Transform(sample), sample);
  sample->Release();
  return hr;
}
