#include "platform/dshow/baseclasses/input_pin.h"

CBaseInputPin::CBaseInputPin(LPCWSTR pObjectName,
                             CBaseFilter* pFilter,
                             CCritSec* pLock,
                             HRESULT* phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (m_pAllocator)
    m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid,
                                                        void** ppv) {
  if (riid == IID_IMemInputPin)
    return GetInterface(static_cast<IMemInputPin*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
  if (!ppAllocator)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_pAllocator) {
    HRESULT hr = S_OK;
    auto* allocator = new CMemAllocator(L"input pin allocator", nullptr, &hr);
    hr = allocator->NonDelegatingQueryInterface(
        IID_IMemAllocator, reinterpret_cast<void**>(&m_pAllocator));
    if (FAILED(hr)) {
      delete allocator;
      *ppAllocator = nullptr;
      return hr;
    }
  }
  *ppAllocator = m_pAllocator;
  m_pAllocator->AddRef();
  return NOERROR;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator,
                                            BOOL bReadOnly) {
  if (!pAllocator)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  pAllocator->AddRef();
  if (m_pAllocator)
    m_pAllocator->Release();
  m_pAllocator = pAllocator;
  m_bReadOnly = bReadOnly;
  return NOERROR;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected())
    return VFW_E_NOT_CONNECTED;
  if (IsStopped())
    return VFW_E_WRONG_STATE;
  if (m_bFlushing)
    return S_FALSE;
  if (m_bRunTimeError)
    return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
  if (!pSample)
    return E_POINTER;
  HRESULT hr = CheckStreaming();
  if (hr != S_OK)
    return hr;
  if (m_bAtEndOfStream)
    return VFW_E_SAMPLE_REJECTED_EOS;

  IMediaSample2* sample2 = nullptr;
  if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2,
                                        reinterpret_cast<void**>(&sample2)))) {
    hr = sample2->GetProperties(sizeof(m_SampleProps),
                                reinterpret_cast<BYTE*>(&m_SampleProps));
    sample2->Release();
    if (FAILED(hr))
      return hr;
  } else {
    // A sample of an outside allocator: gather what IMediaSample tells.
    AM_SAMPLE2_PROPERTIES& props = m_SampleProps;
    props = {};
    props.cbData = sizeof(props);
    hr = pSample->GetTime(&props.tStart, &props.tStop);
    if (SUCCEEDED(hr)) {
      props.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
      if (hr == S_OK)
        props.dwSampleFlags |= AM_SAMPLE_STOPVALID;
    }
    if (pSample->GetMediaType(&props.pMediaType) == S_OK)
      props.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
    if (pSample->IsSyncPoint() == S_OK)
      props.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    if (pSample->IsPreroll() == S_OK)
      props.dwSampleFlags |= AM_SAMPLE_PREROLL;
    if (pSample->IsDiscontinuity() == S_OK)
      props.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    props.lActual = pSample->GetActualDataLength();
    props.cbBuffer = pSample->GetSize();
    pSample->GetPointer(&props.pbBuffer);
    props.dwStreamId = AM_STREAM_MEDIA;
  }

  if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
    bool accepted = false;
    if (m_SampleProps.pMediaType) {
      CMediaType type;
      accepted = SUCCEEDED(type.Set(*m_SampleProps.pMediaType)) &&
                 CheckMediaType(&type) == S_OK;
    }
    if (!accepted) {
      // The stream cannot go on in a type we refuse.
      EndOfStream();
      m_bRunTimeError = TRUE;
      m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
      return VFW_E_INVALIDMEDIATYPE;
    }
  }
  return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples,
                                            LONG nSamples,
                                            LONG* nSamplesProcessed) {
  if (!pSamples || !nSamplesProcessed)
    return E_POINTER;
  *nSamplesProcessed = 0;
  HRESULT hr = S_OK;
  for (LONG i = 0; i < nSamples; ++i) {
    hr = Receive(pSamples[i]);
    if (hr != S_OK)
      break;
    ++*nSamplesProcessed;
  }
  return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
  int outputs = 0;
  const int count = m_pFilter->GetPinCount();
  for (int i = 0; i < count; ++i) {
    CBasePin* pin = m_pFilter->GetPin(i);
    PIN_DIRECTION dir;
    if (!pin || FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
      continue;
    ++outputs;
    IPin* peer = nullptr;
    if (FAILED(pin->ConnectedTo(&peer)))
      continue;
    IMemInputPin* input = nullptr;
    HRESULT hr = peer->QueryInterface(IID_IMemInputPin,
                                      reinterpret_cast<void**>(&input));
    peer->Release();
    // A peer we cannot ask may block.
    if (FAILED(hr))
      return S_OK;
    hr = input->ReceiveCanBlock();
    input->Release();
    if (hr == S_OK)
      return S_OK;
  }
  return outputs == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = TRUE;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  m_bFlushing = FALSE;
  m_bRunTimeError = FALSE;
  m_bAtEndOfStream = FALSE;
  return S_OK;
}

STDMETHODIMP CBaseInputPin::EndOfStream() {
  HRESULT hr = CheckStreaming();
  if (hr == S_OK)
    m_bAtEndOfStream = TRUE;
  return hr;
}

HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  m_bReadOnly = FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::Active() {
  m_bAtEndOfStream = FALSE;
  m_bRunTimeError = FALSE;
  return CBasePin::Active();
}

HRESULT CBaseInputPin::Inactive() {
  m_bRunTimeError = FALSE;
  m_bFlushing = FALSE;
  m_bAtEndOfStream = FALSE;
  // A pin fed by a pull transport has no allocator of its own to stop.
  if (!m_pAllocator)
    return S_OK;
  return m_pAllocator->Decommit();
}

HRESULT CBaseInputPin::PassNotify(Quality& q) {
  if (m_pQSink)
    return m_pQSink->Notify(m_pFilter, q);
  IPin* peer = nullptr;
  if (FAILED(ConnectedTo(&peer)))
    return VFW_E_NOT_FOUND;
  IQualityControl* upstream = nullptr;
  HRESULT hr = peer->QueryInterface(IID_IQualityControl,
                                    reinterpret_cast<void**>(&upstream));
  peer->Release();
  if (FAILED(hr))
    return VFW_E_NOT_FOUND;
  hr = upstream->Notify(m_pFilter, q);
  upstream->Release();
  return hr;
}

// ---------------------------------------------------------------------------
// CRenderedInputPin

CRenderedInputPin::CRenderedInputPin(LPCWSTR pObjectName,
                                     CBaseFilter* pFilter,
                                     CCritSec* pLock,
                                     HRESULT* phr,
                                     LPCWSTR pName)
    : CBaseInputPin(pObjectName, pFilter, pLock, phr, pName) {}

STDMETHODIMP CRenderedInputPin::EndOfStream() {
  bool notify = false;
  HRESULT hr;
  {
    // Under the filter's lock, so that a Run in progress either sees the
    // end of stream or is seen running.
    CAutoLock lock(m_pLock);
    hr = CheckStreaming();
    if (hr != S_OK || m_bAtEndOfStream)
      return hr;
    m_bAtEndOfStream = TRUE;
    FILTER_STATE state = State_Stopped;
    m_pFilter->GetState(0, &state);
    notify = state == State_Running && !m_bCompleteNotified.exchange(TRUE);
  }
  if (notify)
    m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return hr;
}

STDMETHODIMP CRenderedInputPin::EndFlush() {
  CAutoLock lock(m_pLock);
  m_bCompleteNotified = FALSE;
  return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active() {
  m_bCompleteNotified = FALSE;
  return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME tStart) {
  if (m_bAtEndOfStream)
    DoCompleteHandling();
  return CBaseInputPin::Run(tStart);
}

void CRenderedInputPin::DoCompleteHandling() {
  if (!m_bCompleteNotified.exchange(TRUE))
    m_pFilter->NotifyEvent(EC_COMPLETE, S_OK, 0);
}
