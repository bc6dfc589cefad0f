#include "platform/dshow/baseclasses/filter.h"

#include <string.h>

#include <algorithm>

#include "platform/dshow/baseclasses/pin.h"

CBaseFilter::CBaseFilter(LPCWSTR pName,
                         LPUNKNOWN pUnk,
                         CCritSec* pLock,
                         REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock) {}

CBaseFilter::CBaseFilter(LPCWSTR pName,
                         LPUNKNOWN pUnk,
                         CCritSec* pLock,
                         REFCLSID clsid,
                         HRESULT*)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

CBaseFilter::~CBaseFilter() {
  if (m_pClock)
    m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IBaseFilter)
    return GetInterface(static_cast<IBaseFilter*>(this), ppv);
  if (riid == IID_IMediaFilter)
    return GetInterface(static_cast<IMediaFilter*>(this), ppv);
  if (riid == IID_IPersist)
    return GetInterface(static_cast<IPersist*>(this), ppv);
  if (riid == IID_IAMovieSetup)
    return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
  if (!pClsID)
    return E_POINTER;
  *pClsID = m_clsid;
  return NOERROR;
}

STDMETHODIMP CBaseFilter::Stop() {
  CAutoLock lock(m_pLock);
  HRESULT hr = NOERROR;
  if (m_State != State_Stopped) {
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      CBasePin* pin = GetPin(i);
      if (!pin || !pin->IsConnected())
        continue;
      HRESULT pin_hr = pin->Inactive();
      if (FAILED(pin_hr) && SUCCEEDED(hr))
        hr = pin_hr;
    }
  }
  m_State = State_Stopped;
  return hr;
}

STDMETHODIMP CBaseFilter::Pause() {
  CAutoLock lock(m_pLock);
  if (m_State == State_Stopped) {
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      CBasePin* pin = GetPin(i);
      if (!pin || !pin->IsConnected())
        continue;
      HRESULT hr = pin->Active();
      if (FAILED(hr))
        return hr;
    }
  }
  m_State = State_Paused;
  return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
  CAutoLock lock(m_pLock);
  if (m_State == State_Stopped) {
    HRESULT hr = Pause();
    if (FAILED(hr))
      return hr;
  }
  m_tStart = tStart;
  if (m_State == State_Paused) {
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      CBasePin* pin = GetPin(i);
      if (!pin || !pin->IsConnected())
        continue;
      HRESULT hr = pin->Run(tStart);
      if (FAILED(hr))
        return hr;
    }
  }
  m_State = State_Running;
  return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
  if (!State)
    return E_POINTER;
  *State = m_State;
  return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
  CAutoLock lock(m_pLock);
  if (pClock)
    pClock->AddRef();
  if (m_pClock)
    m_pClock->Release();
  m_pClock = pClock;
  return NOERROR;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
  if (!pClock)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  *pClock = m_pClock;
  if (m_pClock)
    m_pClock->AddRef();
  return NOERROR;
}

HRESULT CBaseFilter::StreamTime(CRefTime& rtStream) {
  CAutoLock lock(m_pLock);
  if (!m_pClock)
    return VFW_E_NO_CLOCK;
  REFERENCE_TIME now = 0;
  HRESULT hr = m_pClock->GetTime(&now);
  if (FAILED(hr))
    return hr;
  rtStream = now - m_tStart;
  return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = new CEnumPins(this, nullptr);
  return NOERROR;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
  if (!ppPin)
    return E_POINTER;
  *ppPin = nullptr;
  if (!Id)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  const int count = GetPinCount();
  for (int i = 0; i < count; ++i) {
    CBasePin* pin = GetPin(i);
    if (pin && wcscmp(pin->Name(), Id) == 0) {
      *ppPin = pin;
      pin->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
  if (!pInfo)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  size_t length = std::min<size_t>(m_FilterName.size(), MAX_FILTER_NAME - 1);
  wmemcpy(pInfo->achName, m_FilterName.data(), length);
  pInfo->achName[length] = L'\0';
  pInfo->pGraph = m_pGraph;
  if (m_pGraph)
    m_pGraph->AddRef();
  return NOERROR;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
  CAutoLock lock(m_pLock);
  m_pGraph = pGraph;
  IMediaEventSink* sink = nullptr;
  if (pGraph && SUCCEEDED(pGraph->QueryInterface(
                    IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
    // The graph outlives our membership: keep the pointer only.
    sink->Release();
  }
  m_pSink = sink;
  m_FilterName = pName ? pName : L"";
  return NOERROR;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) {
  return E_NOTIMPL;
}

STDMETHODIMP CBaseFilter::Register() {
  return S_FALSE;
}

STDMETHODIMP CBaseFilter::Unregister() {
  return S_FALSE;
}

HRESULT CBaseFilter::NotifyEvent(LONG EventCode,
                                 LONG_PTR EventParam1,
                                 LONG_PTR EventParam2) {
  IMediaEventSink* sink = m_pSink;
  if (!sink)
    return E_NOTIMPL;
  if (EventCode == EC_COMPLETE)
    EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt) {
  if (!pPin)
    return E_POINTER;
  IFilterGraph2* graph2 = nullptr;
  if (m_pGraph && SUCCEEDED(m_pGraph->QueryInterface(
                      IID_IFilterGraph2, reinterpret_cast<void**>(&graph2)))) {
    HRESULT hr = graph2->ReconnectEx(pPin, pmt);
    graph2->Release();
    if (hr != E_NOTIMPL)
      return hr;
  }
  IPin* peer = nullptr;
  HRESULT hr = pPin->ConnectedTo(&peer);
  if (FAILED(hr))
    return hr;
  CMediaType type;
  if (pmt)
    hr = type.Set(*pmt);
  else
    hr = pPin->ConnectionMediaType(&type);
  PIN_DIRECTION dir = PINDIR_INPUT;
  if (SUCCEEDED(hr))
    hr = pPin->QueryDirection(&dir);
  if (SUCCEEDED(hr))
    hr = pPin->Disconnect();
  if (SUCCEEDED(hr))
    hr = peer->Disconnect();
  if (SUCCEEDED(hr)) {
    IPin* out = dir == PINDIR_OUTPUT ? pPin : peer;
    IPin* in = dir == PINDIR_OUTPUT ? peer : pPin;
    hr = out->Connect(in, &type);
  }
  peer->Release();
  return hr;
}

// ---------------------------------------------------------------------------
// CEnumPins

CEnumPins::CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins)
    : m_pFilter(pFilter) {
  m_pFilter->AddRef();
  if (pEnumPins) {
    m_Position = pEnumPins->m_Position;
    m_PinCount = pEnumPins->m_PinCount;
    m_Version = pEnumPins->m_Version;
  } else {
    m_PinCount = m_pFilter->GetPinCount();
    m_Version = m_pFilter->GetPinVersion();
  }
}

CEnumPins::~CEnumPins() {
  m_pFilter->Release();
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IEnumPins) {
    *ppv = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() {
  return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CEnumPins::Release() {
  LONG left = --m_cRef;
  if (left == 0)
    delete this;
  return static_cast<ULONG>(left);
}

BOOL CEnumPins::AreWeOutOfSync() const {
  return m_pFilter->GetPinVersion() != m_Version;
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
  if (!ppPins)
    return E_POINTER;
  if (!pcFetched && cPins != 1)
    return E_INVALIDARG;
  if (pcFetched)
    *pcFetched = 0;
  if (AreWeOutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG fetched = 0;
  while (fetched < cPins && m_Position < m_PinCount) {
    CBasePin* pin = m_pFilter->GetPin(m_Position++);
    if (!pin)
      continue;
    pin->AddRef();
    ppPins[fetched++] = pin;
  }
  if (pcFetched)
    *pcFetched = fetched;
  return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
  if (AreWeOutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG left = static_cast<ULONG>(m_PinCount - m_Position);
  if (cPins > left) {
    m_Position = m_PinCount;
    return S_FALSE;
  }
  m_Position += static_cast<int>(cPins);
  return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
  m_Version = m_pFilter->GetPinVersion();
  m_PinCount = m_pFilter->GetPinCount();
  m_Position = 0;
  return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = nullptr;
  if (AreWeOutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  *ppEnum = new CEnumPins(m_pFilter, this);
  return S_OK;
}
