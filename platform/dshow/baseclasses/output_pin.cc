/*
 * Implements the sending side of a pin connection. CheckConnect fetches the peer's IMemInputPin,
 * CompleteConnect settles on an allocator with it, and BreakConnect gives both back. Samples then
 * travel from GetDeliveryBuffer through Deliver to the peer's Receive, while end of stream,
 * flushes and new segments go through the connected IPin. The allocator must be committed by
 * Active before buffers can be had.
 */
#include "platform/dshow/baseclasses/output_pin.h"

CBaseOutputPin::CBaseOutputPin(LPCWSTR pObjectName,
                               CBaseFilter* pFilter,
                               CCritSec* pLock,
                               HRESULT* phr,
                               LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  if (m_pAllocator)
    m_pAllocator->Release();
  if (m_pInputPin)
    m_pInputPin->Release();
}

// The interface obtained here is kept as m_pInputPin for the whole connection, so a successful
// check has a side effect that BreakConnect must undo.
HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
  HRESULT hr = CBasePin::CheckConnect(pPin);
  if (FAILED(hr))
    return hr;
  IMemInputPin* input = nullptr;
  if (FAILED(pPin->QueryInterface(IID_IMemInputPin,
                                  reinterpret_cast<void**>(&input))))
    return VFW_E_NO_TRANSPORT;
  if (m_pInputPin)
    m_pInputPin->Release();
  m_pInputPin = input;
  return NOERROR;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  return DecideAllocator(m_pInputPin, &m_pAllocator);
}

// Also runs after failed connection attempts, so either member may still be null. Decommitting
// first makes a GetBuffer call that is waiting on the allocator return.
HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = nullptr;
  }
  return NOERROR;
}

// Tries the input pin's own allocator first and one made by InitAllocator second. A candidate wins
// only if DecideBufferSize and NotifyAllocator both succeed; otherwise it is released before the
// next step. On success *ppAlloc holds a reference, on failure it is null and the second attempt's
// error is returned.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin,
                                        IMemAllocator** ppAlloc) {
  if (!pPin || !ppAlloc)
    return E_POINTER;
  if (*ppAlloc) {
    (*ppAlloc)->Release();
    *ppAlloc = nullptr;
  }
  ALLOCATOR_PROPERTIES request = {};
  // Stating requirements is optional for an input pin, so the result isn't checked.
  pPin->GetAllocatorRequirements(&request);
  // An alignment of 0 is meaningless to an allocator; 1 means no constraint.
  if (request.cbAlign == 0)
    request.cbAlign = 1;

  HRESULT hr = pPin->GetAllocator(ppAlloc);
  if (SUCCEEDED(hr)) {
    ALLOCATOR_PROPERTIES props = request;
    hr = DecideBufferSize(*ppAlloc, &props);
    if (SUCCEEDED(hr)) {
      hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
      if (SUCCEEDED(hr))
        return NOERROR;
    }
  }
  if (*ppAlloc) {
    (*ppAlloc)->Release();
    *ppAlloc = nullptr;
  }

  hr = InitAllocator(ppAlloc);
  if (SUCCEEDED(hr)) {
    // Starts again from the pin's request, since DecideBufferSize may have altered the first copy.
    ALLOCATOR_PROPERTIES props = request;
    hr = DecideBufferSize(*ppAlloc, &props);
    if (SUCCEEDED(hr)) {
      hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
      if (SUCCEEDED(hr))
        return NOERROR;
    }
  }
  if (*ppAlloc) {
    (*ppAlloc)->Release();
    *ppAlloc = nullptr;
  }
  return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
  HRESULT hr = S_OK;
  auto* allocator = new CMemAllocator(L"output pin allocator", nullptr, &hr);
  hr = allocator->NonDelegatingQueryInterface(
      IID_IMemAllocator, reinterpret_cast<void**>(ppAlloc));
  if (FAILED(hr))
    delete allocator;
  return hr;
}

void CBaseOutputPin::SetAllocator(IMemAllocator* pAllocator) {
  // Taking the new reference before dropping the old one keeps the allocator alive when the same
  // pointer is set again.
  if (pAllocator)
    pAllocator->AddRef();
  if (m_pAllocator)
    m_pAllocator->Release();
  m_pAllocator = pAllocator;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample,
                                          REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime,
                                          DWORD dwFlags) {
  if (!m_pAllocator)
    return E_NOINTERFACE;
  return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
  if (!m_pInputPin)
    return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  if (!m_Connected)
    return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (!m_Connected)
    return VFW_E_NOT_CONNECTED;
  return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (!m_Connected)
    return VFW_E_NOT_CONNECTED;
  return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart,
                                          REFERENCE_TIME tStop,
                                          double dRate) {
  if (!m_Connected)
    return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(tStart, tStop, dRate);
}

HRESULT CBaseOutputPin::Active() {
  if (!m_pAllocator)
    return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (!m_pAllocator)
    return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

// Stream calls travel downstream, so an output pin is never their proper target; the same goes for
// the two flush calls below.
STDMETHODIMP CBaseOutputPin::EndOfStream() {
  return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::BeginFlush() {
  return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush() {
  return E_UNEXPECTED;
}
