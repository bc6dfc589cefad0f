/*
 * Lets a filter answer seeking requests by passing them upstream, to the pin connected to its own
 * input pin. CPosPassThru looks the peer up afresh for each IMediaSeeking call and returns the
 * peer's result. CRendererPosPassThru overrides the position queries, because the renderer knows
 * better than the source what is being shown: it records the media times registered with it under
 * m_PositionLock and goes upstream only when it has no position itself.
 */
#include "platform/dshow/baseclasses/pos_pass_thru.h"

CPosPassThru::CPosPassThru(LPCWSTR pName,
                           LPUNKNOWN pUnk,
                           HRESULT* phr,
                           IPin* pPin)
    : CUnknown(pName, pUnk), m_pPin(pPin) {
  // The error is only reported through phr; the object still exists, and its forwarded calls then
  // fail with E_POINTER in GetPeerSeeking.
  if (!pPin && phr)
    *phr = E_POINTER;
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid,
                                                       void** ppv) {
  if (riid == IID_IMediaSeeking)
    return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  if (riid == IID_IMediaPosition)
    return GetInterface(static_cast<IMediaPosition*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// On success the caller owns a reference and must release it. The failures differ: E_POINTER
// without a pin, VFW_E_NOT_CONNECTED without a peer, E_NOTIMPL when the peer can't seek. Nothing
// is cached, so a reconnection to another filter takes effect with the next call.
HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** ppSeeking) {
  *ppSeeking = nullptr;
  if (!m_pPin)
    return E_POINTER;
  IPin* peer = nullptr;
  if (FAILED(m_pPin->ConnectedTo(&peer)) || !peer)
    return VFW_E_NOT_CONNECTED;
  HRESULT hr = peer->QueryInterface(IID_IMediaSeeking,
                                    reinterpret_cast<void**>(ppSeeking));
  // The peer's seeking interface holds its own reference, so the pin reference from ConnectedTo
  // can be dropped whatever the query gave.
  peer->Release();
  return FAILED(hr) ? E_NOTIMPL : S_OK;
}

// Forwards one IMediaSeeking call to the upstream pin.
#define FORWARD_TO_PEER(call)                \
  do {                                       \
    IMediaSeeking* peer = nullptr;           \
    HRESULT peer_hr = GetPeerSeeking(&peer); \
    if (FAILED(peer_hr))                     \
      return peer_hr;                        \
    peer_hr = peer->call;                    \
    peer->Release();                         \
    return peer_hr;                          \
  } while (0)

// The macro returns from the method on every path and releases the peer before it does. Arguments
// go through unchecked, so their validation is left to the peer.
STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* pCapabilities) {
  FORWARD_TO_PEER(GetCapabilities(pCapabilities));
}

STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* pCapabilities) {
  FORWARD_TO_PEER(CheckCapabilities(pCapabilities));
}

STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* pFormat) {
  FORWARD_TO_PEER(IsFormatSupported(pFormat));
}

STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* pFormat) {
  FORWARD_TO_PEER(QueryPreferredFormat(pFormat));
}

STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* pFormat) {
  FORWARD_TO_PEER(GetTimeFormat(pFormat));
}

STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* pFormat) {
  FORWARD_TO_PEER(IsUsingTimeFormat(pFormat));
}

STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* pFormat) {
  FORWARD_TO_PEER(SetTimeFormat(pFormat));
}

STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* pDuration) {
  FORWARD_TO_PEER(GetDuration(pDuration));
}

STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* pStop) {
  FORWARD_TO_PEER(GetStopPosition(pStop));
}

STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* pCurrent) {
  FORWARD_TO_PEER(GetCurrentPosition(pCurrent));
}

STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* pTarget,
                                             const GUID* pTargetFormat,
                                             LONGLONG Source,
                                             const GUID* pSourceFormat) {
  FORWARD_TO_PEER(
      ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}

STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* pCurrent,
                                        DWORD dwCurrentFlags,
                                        LONGLONG* pStop,
                                        DWORD dwStopFlags) {
  FORWARD_TO_PEER(SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags));
}

STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
  FORWARD_TO_PEER(GetPositions(pCurrent, pStop));
}

STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* pEarliest,
                                        LONGLONG* pLatest) {
  FORWARD_TO_PEER(GetAvailable(pEarliest, pLatest));
}

STDMETHODIMP CPosPassThru::SetRate(double dRate) {
  FORWARD_TO_PEER(SetRate(dRate));
}

STDMETHODIMP CPosPassThru::GetRate(double* pdRate) {
  FORWARD_TO_PEER(GetRate(pdRate));
}

STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* pllPreroll) {
  FORWARD_TO_PEER(GetPreroll(pllPreroll));
}

#undef FORWARD_TO_PEER

// ---------------------------------------------------------------------------
// CRendererPosPassThru

CRendererPosPassThru::CRendererPosPassThru(LPCWSTR pName,
                                           LPUNKNOWN pUnk,
                                           HRESULT* phr,
                                           IPin* pPin,
                                           CRendererPosition* pRenderer)
    : CPosPassThru(pName, pUnk, phr, pPin), m_pRenderer(pRenderer) {}

// A sample without a media time returns its error here and leaves the last registered times in
// force.
HRESULT CRendererPosPassThru::RegisterMediaTime(IMediaSample* pMediaSample) {
  if (!pMediaSample)
    return E_POINTER;
  LONGLONG start = 0, end = 0;
  HRESULT hr = pMediaSample->GetMediaTime(&start, &end);
  if (FAILED(hr))
    return hr;
  return RegisterMediaTime(start, end);
}

HRESULT CRendererPosPassThru::RegisterMediaTime(LONGLONG StartTime,
                                                LONGLONG EndTime) {
  // The mutex isn't recursive, so this and ResetMediaTime must not be called with it already held.
  std::lock_guard<std::mutex> lock(m_PositionLock);
  m_StartMedia = StartTime;
  m_EndMedia = EndTime;
  m_bReset = false;
  return S_OK;
}

// Marks the stored times as invalid, so GetMediaTime fails and position queries move on to the
// upstream pin until new times are registered.
HRESULT CRendererPosPassThru::ResetMediaTime() {
  std::lock_guard<std::mutex> lock(m_PositionLock);
  m_bReset = true;
  m_StartMedia = m_EndMedia = 0;
  return S_OK;
}

// Once the stream has ended, the position should read as the stop position and not as the start of
// the last sample, so stop is registered as both start and end. If upstream can't tell the stop,
// the stored times are dropped. GetStopPosition is called before the lock is taken, so no upstream
// call happens under it.
HRESULT CRendererPosPassThru::EOS() {
  LONGLONG stop = 0;
  HRESULT hr = GetStopPosition(&stop);
  if (FAILED(hr))
    return ResetMediaTime();
  return RegisterMediaTime(stop, stop);
}

HRESULT CRendererPosPassThru::GetMediaTime(LONGLONG* pStartTime,
                                           LONGLONG* pEndTime) {
  if (!pStartTime)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(m_PositionLock);
  if (m_bReset)
    return E_FAIL;
  *pStartTime = m_StartMedia;
  if (pEndTime)
    *pEndTime = m_EndMedia;
  return S_OK;
}

// Tries three sources in order: the renderer's own position, the start of the last registered
// media time, then the upstream pin.
STDMETHODIMP CRendererPosPassThru::GetCurrentPosition(LONGLONG* pCurrent) {
  if (!pCurrent)
    return E_POINTER;
  if (m_pRenderer) {
    REFERENCE_TIME position = 0;
    // Only S_OK counts, so a renderer can decline with S_FALSE. The local variable keeps *pCurrent
    // untouched in that case.
    if (m_pRenderer->GetRenderPosition(&position) == S_OK) {
      *pCurrent = position;
      return S_OK;
    }
  }
  if (SUCCEEDED(GetMediaTime(pCurrent, nullptr)))
    return S_OK;
  return CPosPassThru::GetCurrentPosition(pCurrent);
}

// Not forwarded as one call, since the peer would then supply its own current position. Stop comes
// from upstream and current from the override above. Either pointer may be null; if stop fails,
// current is not queried.
STDMETHODIMP CRendererPosPassThru::GetPositions(LONGLONG* pCurrent,
                                                LONGLONG* pStop) {
  HRESULT hr = S_OK;
  if (pStop) {
    hr = GetStopPosition(pStop);
    if (FAILED(hr))
      return hr;
  }
  if (pCurrent)
    hr = GetCurrentPosition(pCurrent);
  return hr;
}
