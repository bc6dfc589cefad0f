/*
 * Implements the connection protocol between two pins and the enumerator that lists a pin's media
 * types. Connect runs on the initiating pin: AgreeMediaType picks the candidates,
 * AttemptConnection tries one of them, and the peer answers in ReceiveConnection. Both sides pass
 * through CheckConnect, CheckMediaType, SetMediaType and CompleteConnect, with BreakConnect
 * undoing a failed try. m_Connected holds a counted reference to the peer and being non-null is
 * what marks the pin as connected. The enumerator pulls types by index from GetMediaType and
 * detects changes by version number.
 */
#include "platform/dshow/baseclasses/pin.h"

#include <string.h>

#include <algorithm>

namespace {

// Refusals that only say "not this type": another type may still do.
bool IsTypeRefusal(HRESULT hr) {
  return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED;
}

void InitUnconnectedType(AM_MEDIA_TYPE* pmt) {
  memset(pmt, 0, sizeof(*pmt));
  pmt->bFixedSizeSamples = TRUE;
  pmt->lSampleSize = 1;
}

}  // namespace

CBasePin::CBasePin(LPCWSTR pObjectName,
                   CBaseFilter* pFilter,
                   CCritSec* pLock,
                   HRESULT*,
                   LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr),
      m_PinName(pName ? pName : L""),
      m_dir(dir),
      m_pLock(pLock),
      m_pFilter(pFilter) {}

CBasePin::~CBasePin() {
  if (m_Connected)
    m_Connected->Release();
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IPin)
    return GetInterface(static_cast<IPin*>(this), ppv);
  if (riid == IID_IQualityControl)
    return GetInterface(static_cast<IQualityControl*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin has no lifetime of its own: references to it are counted on the filter, so holding a pin
// keeps its whole filter alive.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
  return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
  return m_pFilter->Release();
}

// A null pmt leaves the choice of type entirely to the two pins. The lock is held throughout the
// negotiation, including the calls into the peer.
STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
  if (!pReceivePin)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected)
    return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped() && !m_bCanReconnectWhenActive)
    return VFW_E_NOT_STOPPED;
  // The caller's structure may be a bare AM_MEDIA_TYPE: work on a copy.
  CMediaType given;
  if (pmt && FAILED(given.Set(*pmt)))
    return E_OUTOFMEMORY;
  return AgreeMediaType(pReceivePin, pmt ? &given : nullptr);
}

// A full type is tried once, just as given. A partial or absent one becomes a filter over the
// types listed by both pins, one list per pass.
HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
  if (pmt && !pmt->IsPartiallySpecified())
    return AttemptConnection(pReceivePin, pmt);
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int pass = 0; pass < 2; ++pass) {
    // With m_bTryMyTypesFirst false, pass 0 gives (true == false), so the peer's types come first
    // and this pin's own in pass 1. With it true the order is reversed.
    const bool mine = (pass == 0) == static_cast<bool>(m_bTryMyTypesFirst);
    IEnumMediaTypes* types = nullptr;
    HRESULT hr =
        mine ? EnumMediaTypes(&types) : pReceivePin->EnumMediaTypes(&types);
    if (FAILED(hr) || !types)
      continue;
    hr = TryMediaTypes(pReceivePin, pmt, types);
    types->Release();
    if (SUCCEEDED(hr))
      return hr;
    // A plain refusal says nothing useful to the caller, so only a more specific error replaces
    // the default result. If both passes yield one, the later is returned.
    if (!IsTypeRefusal(hr) && hr != VFW_E_NO_ACCEPTABLE_TYPES)
      failure = hr;
  }
  return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin,
                                const CMediaType* pmt,
                                IEnumMediaTypes* pEnum) {
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  int resets = 0;
  for (;;) {
    AM_MEDIA_TYPE* next = nullptr;
    ULONG fetched = 0;
    HRESULT hr = pEnum->Next(1, &next, &fetched);
    // The type list changed while it was being read. Reset picks up the new version and starts
    // again from the first type; the limit of 8 resets stops a list that keeps changing from
    // looping forever.
    if (hr == VFW_E_ENUM_OUT_OF_SYNC && resets++ < 8) {
      pEnum->Reset();
      continue;
    }
    if (hr != S_OK || fetched != 1 || !next) {
      if (next)
        DeleteMediaType(next);
      return failure;
    }
    CMediaType candidate;
    hr = candidate.Set(*next);
    // The candidate has its own deep copy, so the enumerator's structure can go before the result
    // is checked, which covers the failure path too.
    DeleteMediaType(next);
    if (FAILED(hr))
      return hr;
    if (pmt && !candidate.MatchesPartial(pmt))
      continue;
    hr = AttemptConnection(pReceivePin, &candidate);
    if (SUCCEEDED(hr))
      return hr;
    // Keeps the first specific error and goes on, as a later type may still connect.
    if (!IsTypeRefusal(hr) && failure == VFW_E_NO_ACCEPTABLE_TYPES)
      failure = hr;
  }
}

// Makes one complete try with one type. Whatever fails, the pin ends up unconnected and
// BreakConnect has run, so the next candidate starts from a clean state. CheckConnect is therefore
// repeated for each candidate, letting a derived pin fetch again what BreakConnect released.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
  HRESULT hr = CheckConnect(pReceivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(pmt);
  // Only S_OK accepts the type: S_FALSE is a success code but means no, and is turned into
  // VFW_E_TYPE_NOT_ACCEPTED below.
  if (hr == S_OK) {
    // Set before SetMediaType and the peer's ReceiveConnection, so that code called from there
    // already finds this pin connected.
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
      hr = pReceivePin->ReceiveConnection(this, pmt);
      if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pReceivePin);
        if (SUCCEEDED(hr))
          return hr;
        // The peer has already recorded the connection in ReceiveConnection, so it must be told to
        // drop it.
        pReceivePin->Disconnect();
      }
    }
  } else if (SUCCEEDED(hr) || IsTypeRefusal(hr)) {
    hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (m_Connected) {
    m_Connected->Release();
    m_Connected = nullptr;
  }
  BreakConnect();
  return hr;
}

// The peer's half of AttemptConnection, called with the type already chosen. It doesn't call back
// to disconnect the connector on failure; the returned error makes the connector undo its own
// side.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector,
                                         const AM_MEDIA_TYPE* pmt) {
  if (!pConnector || !pmt)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected)
    return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped() && !m_bCanReconnectWhenActive)
    return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(pConnector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  CMediaType type;
  hr = type.Set(*pmt);
  if (SUCCEEDED(hr)) {
    hr = CheckMediaType(&type);
    // Maps S_FALSE and the plain refusals to one code, which the connecting pin reads as a cue to
    // try another type. Other errors pass through unchanged.
    if (hr != S_OK && (SUCCEEDED(hr) || IsTypeRefusal(hr)))
      hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  m_Connected = pConnector;
  m_Connected->AddRef();
  hr = SetMediaType(&type);
  if (SUCCEEDED(hr))
    hr = CompleteConnect(pConnector);
  if (FAILED(hr)) {
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
  }
  return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped())
    return VFW_E_NOT_STOPPED;
  return DisconnectInternal();
}

// BreakConnect runs while m_Connected is still set, unlike in the failed-connection paths. If it
// fails, the pin stays connected. S_FALSE means there was nothing to disconnect.
HRESULT CBasePin::DisconnectInternal() {
  if (!m_Connected)
    return S_FALSE;
  HRESULT hr = BreakConnect();
  if (FAILED(hr))
    return hr;
  m_Connected->Release();
  m_Connected = nullptr;
  return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
  if (!pPin)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  *pPin = m_Connected;
  if (!m_Connected)
    return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
  if (!pmt)
    return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_Connected) {
    // Even on failure the caller gets an initialised structure, with no format block to free.
    InitUnconnectedType(pmt);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
  if (!pInfo)
    return E_POINTER;
  pInfo->pFilter = m_pFilter;
  // The caller owns this reference and must release pFilter.
  m_pFilter->AddRef();
  // Longer names are cut to leave room for the terminator.
  size_t length = std::min<size_t>(m_PinName.size(), MAX_PIN_NAME - 1);
  wmemcpy(pInfo->achName, m_PinName.data(), length);
  pInfo->achName[length] = L'\0';
  pInfo->dir = m_dir;
  return NOERROR;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
  if (!pPinDir)
    return E_POINTER;
  *pPinDir = m_dir;
  return NOERROR;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
  if (!Id)
    return E_POINTER;
  // The count includes the terminator: a three-letter name takes 4 characters. The caller frees
  // the string with CoTaskMemFree.
  size_t bytes = (m_PinName.size() + 1) * sizeof(WCHAR);
  *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*Id)
    return E_OUTOFMEMORY;
  memcpy(*Id, m_PinName.c_str(), bytes);
  return NOERROR;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
  if (!pmt)
    return E_POINTER;
  CMediaType type;
  if (FAILED(type.Set(*pmt)))
    return E_OUTOFMEMORY;
  // Reduces every answer to yes or no, so a failure code from CheckMediaType comes out as S_FALSE.
  return CheckMediaType(&type) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = new CEnumMediaTypes(this, nullptr);
  return NOERROR;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) {
  return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream() {
  return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart,
                                  REFERENCE_TIME tStop,
                                  double dRate) {
  CAutoLock lock(m_pLock);
  m_tStart = tStart;
  m_tStop = tStop;
  m_dRate = dRate;
  return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* pSender, Quality q) {
  if (m_pQSink)
    return m_pQSink->Notify(pSender, q);
  return NOERROR;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
  CAutoLock lock(m_pLock);
  // Null removes the sink, after which Notify simply returns NOERROR.
  m_pQSink = piqc;
  return NOERROR;
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
  PIN_DIRECTION dir;
  HRESULT hr = pPin->QueryDirection(&dir);
  if (FAILED(hr))
    return hr;
  return dir == m_dir ? VFW_E_INVALID_DIRECTION : NOERROR;
}

HRESULT CBasePin::BreakConnect() {
  return NOERROR;
}

HRESULT CBasePin::CompleteConnect(IPin*) {
  return NOERROR;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
  return m_mt.Set(*pmt);
}

// Types are offered by overriding this. Anything but S_OK ends the enumeration, so by default the
// list is empty.
HRESULT CBasePin::GetMediaType(int, CMediaType*) {
  return E_UNEXPECTED;
}

// ---------------------------------------------------------------------------
// CEnumMediaTypes

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin,
                                 CEnumMediaTypes* pEnumMediaTypes)
    : m_pPin(pPin) {
  m_pPin->AddRef();
  if (pEnumMediaTypes) {
    // A clone continues at the same position and keeps the original's version, so it goes out of
    // sync at the same change.
    m_Position = pEnumMediaTypes->m_Position;
    m_Version = pEnumMediaTypes->m_Version;
  } else {
    m_Version = m_pPin->GetMediaTypeVersion();
  }
}

CEnumMediaTypes::~CEnumMediaTypes() {
  m_pPin->Release();
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IEnumMediaTypes) {
    *ppv = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() {
  return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() {
  // The count is saved first because the members are gone after the delete.
  LONG left = --m_cRef;
  if (left == 0)
    delete this;
  return static_cast<ULONG>(left);
}

BOOL CEnumMediaTypes::AreWeOutOfSync() {
  return m_pPin->GetMediaTypeVersion() != m_Version;
}

// Stays out of sync after a type change until Reset is called. Asking for 3 when 2 remain returns
// S_FALSE with 2 fetched. Each returned structure belongs to the caller, who frees it with
// DeleteMediaType.
STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes,
                                   AM_MEDIA_TYPE** ppMediaTypes,
                                   ULONG* pcFetched) {
  if (!ppMediaTypes)
    return E_POINTER;
  if (!pcFetched && cMediaTypes != 1)
    return E_INVALIDARG;
  if (pcFetched)
    *pcFetched = 0;
  if (AreWeOutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG fetched = 0;
  HRESULT result = S_OK;
  while (fetched < cMediaTypes) {
    CMediaType type;
    if (m_pPin->GetMediaType(m_Position, &type) != S_OK)
      break;
    AM_MEDIA_TYPE* copy = CreateMediaType(&type);
    if (!copy) {
      result = E_OUTOFMEMORY;
      break;
    }
    // Advances only after a successful copy, so a type that ran out of memory is offered again
    // next time.
    ++m_Position;
    ppMediaTypes[fetched++] = copy;
  }
  if (pcFetched)
    *pcFetched = fetched;
  // The error is reported only if nothing was fetched; otherwise S_FALSE goes back, so the caller
  // still knows to free the types it received.
  if (FAILED(result) && fetched == 0)
    return result;
  return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
  if (AreWeOutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  for (ULONG i = 0; i < cMediaTypes; ++i) {
    CMediaType type;
    if (m_pPin->GetMediaType(m_Position, &type) != S_OK)
      return S_FALSE;
    ++m_Position;
  }
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
  m_Position = 0;
  m_Version = m_pPin->GetMediaTypeVersion();
  return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = nullptr;
  if (AreWeOutOfSync())
    return VFW_E_ENUM_OUT_OF_SYNC;
  *ppEnum = new CEnumMediaTypes(m_pPin, this);
  return S_OK;
}
