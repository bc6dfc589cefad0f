/*
 * Renders one stream of media samples at the times they carry, holding one sample at a time and
 * blocking the upstream thread in Receive until that sample is rendered or dropped. The pin
 * forwards connection, data and flush calls to the filter, which keeps the state. Where both locks
 * are needed, m_InterfaceLock is taken before m_RendererLock; the waits in Receive and in the
 * end-of-stream thread hold neither. Clock notices set m_RenderEvent for a sample and
 * m_EndOfStreamEvent for completion, while Stop and BeginFlush drop the sample and set
 * m_ThreadSignal to release the waiting thread.
 */
#include "platform/dshow/baseclasses/renderer.h"

#include <string.h>

#include <algorithm>

namespace {

constexpr WCHAR kInputId[] = L"In";

}  // namespace

// ---------------------------------------------------------------------------
// CRendererInputPin

CRendererInputPin::CRendererInputPin(CBaseRenderer* pRenderer,
                                     HRESULT* phr,
                                     LPCWSTR Name)
    : CBaseInputPin(L"renderer input",
                    pRenderer,
                    &pRenderer->m_InterfaceLock,
                    phr,
                    Name),
      m_pRenderer(pRenderer) {}

STDMETHODIMP CRendererInputPin::QueryId(LPWSTR* Id) {
  // sizeof counts bytes and includes the terminator, so the two letters and the final zero take 6
  // bytes and one memcpy yields a complete string. CoTaskMemAlloc is required because the caller
  // frees the result with CoTaskMemFree.
  if (!Id)
    return E_POINTER;
  *Id = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof(kInputId)));
  if (!*Id)
    return E_OUTOFMEMORY;
  memcpy(*Id, kInputId, sizeof(kInputId));
  return S_OK;
}

STDMETHODIMP CRendererInputPin::Receive(IMediaSample* pSample) {
  return m_pRenderer->Receive(pSample);
}

STDMETHODIMP CRendererInputPin::EndOfStream() {
  // The lock keeps a stop or flush from falling between the streaming check and the filter's
  // EndOfStream, which itself takes only m_RendererLock.
  CAutoLock lock(&m_pRenderer->m_InterfaceLock);
  HRESULT hr = CheckStreaming();
  if (hr != S_OK)
    return hr;
  CBaseInputPin::EndOfStream();
  return m_pRenderer->EndOfStream();
}

STDMETHODIMP CRendererInputPin::BeginFlush() {
  CAutoLock lock(&m_pRenderer->m_InterfaceLock);
  CBaseInputPin::BeginFlush();
  return m_pRenderer->BeginFlush();
}

STDMETHODIMP CRendererInputPin::EndFlush() {
  CAutoLock lock(&m_pRenderer->m_InterfaceLock);
  // The order is the reverse of BeginFlush: the filter goes first here, and if it fails the base
  // pin's EndFlush is not called.
  HRESULT hr = m_pRenderer->EndFlush();
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::EndFlush();
}

STDMETHODIMP CRendererInputPin::NewSegment(REFERENCE_TIME tStart,
                                           REFERENCE_TIME tStop,
                                           double dRate) {
  CAutoLock lock(&m_pRenderer->m_InterfaceLock);
  // GetRenderPosition adds the pin's segment start to the filter's stream time, so the new segment
  // and the zeroed times must be set under the same lock.
  CBaseInputPin::NewSegment(tStart, tStop, dRate);
  return m_pRenderer->NewSegment(tStart, tStop, dRate);
}

HRESULT CRendererInputPin::BreakConnect() {
  HRESULT hr = m_pRenderer->BreakConnect();
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::BreakConnect();
}

HRESULT CRendererInputPin::CompleteConnect(IPin* pReceivePin) {
  HRESULT hr = m_pRenderer->CompleteConnect(pReceivePin);
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CRendererInputPin::SetMediaType(const CMediaType* pmt) {
  HRESULT hr = CBaseInputPin::SetMediaType(pmt);
  if (FAILED(hr))
    return hr;
  return m_pRenderer->SetMediaType(pmt);
}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* pmt) {
  return m_pRenderer->CheckMediaType(pmt);
}

HRESULT CRendererInputPin::Active() {
  HRESULT hr = CBaseInputPin::Active();
  if (FAILED(hr))
    return hr;
  return m_pRenderer->Active();
}

HRESULT CRendererInputPin::Inactive() {
  // The filter's result is ignored, so the base pin is deactivated whatever an override returns.
  m_pRenderer->Inactive();
  return CBaseInputPin::Inactive();
}

// ---------------------------------------------------------------------------
// CBaseRenderer

CBaseRenderer::CBaseRenderer(REFCLSID RendererClass,
                             LPCWSTR pName,
                             LPUNKNOWN pUnk,
                             HRESULT* phr)
    : CBaseFilter(pName, pUnk, &m_InterfaceLock, RendererClass) {
  // Stopped is a complete state.
  Ready();
}

CBaseRenderer::~CBaseRenderer() {
  // The end-of-stream thread uses the locks, the clock and the position object, so it must end
  // before they go. It takes m_InterfaceLock after waking for a notice, so destroying the filter
  // with that lock held could wait for ever.
  if (m_hEndOfStreamThread) {
    m_EndOfStreamQuit.Set();
    WaitForSingleObject(m_hEndOfStreamThread, INFINITE);
    CloseHandle(m_hEndOfStreamThread);
  }
  if (m_pClock) {
    if (m_dwAdvise)
      m_pClock->Unadvise(m_dwAdvise);
    if (m_dwEndOfStreamAdvise)
      m_pClock->Unadvise(m_dwEndOfStreamAdvise);
  }
  if (m_pMediaSample)
    m_pMediaSample->Release();
  delete m_pPosition;
  delete m_pInputPin;
}

STDMETHODIMP CBaseRenderer::NonDelegatingQueryInterface(REFIID riid,
                                                        void** ppv) {
  if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition)
    return GetMediaPositionInterface(riid, ppv);
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CBaseRenderer::GetMediaPositionInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  {
    CAutoLock lock(&m_InterfaceLock);
    if (!m_pPosition) {
      HRESULT hr = S_OK;
      m_pPosition = new CRendererPosPassThru(L"renderer position", GetOwner(),
                                             &hr, GetPin(0), this);
    }
  }
  return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
}

int CBaseRenderer::GetPinCount() {
  return 1;
}

// Creates the pin on first use, which is why other methods test m_pInputPin for null. The pointer
// comes back without a new reference, so code that hands it to a COM caller must call AddRef, as
// FindPin does.
CBasePin* CBaseRenderer::GetPin(int n) {
  CAutoLock lock(&m_InterfaceLock);
  if (n != 0)
    return nullptr;
  if (!m_pInputPin) {
    HRESULT hr = S_OK;
    m_pInputPin = new CRendererInputPin(this, &hr, L"In");
  }
  return m_pInputPin;
}

STDMETHODIMP CBaseRenderer::FindPin(LPCWSTR Id, IPin** ppPin) {
  if (!ppPin)
    return E_POINTER;
  *ppPin = nullptr;
  if (!Id)
    return E_POINTER;
  if (wcscmp(Id, kInputId) != 0)
    return VFW_E_NOT_FOUND;
  CBasePin* pin = GetPin(0);
  pin->AddRef();
  *ppPin = pin;
  return S_OK;
}

STDMETHODIMP CBaseRenderer::Stop() {
  CAutoLock lock(&m_InterfaceLock);
  if (m_State == State_Stopped)
    return NOERROR;
  HRESULT hr = CBaseFilter::Stop();
  // Receive needs this lock after it wakes, so it sees the whole change at once: the sample is
  // gone, the state is stopped, and it returns VFW_E_WRONG_STATE.
  CAutoLock renderer_lock(&m_RendererLock);
  StopStreaming();
  CancelNotification();
  ClearPendingSample();
  m_bEOS = FALSE;
  m_bEOSDelivered = FALSE;
  m_tPausedStreamTime = 0;
  m_SignalTime = 0;
  if (m_pPosition)
    m_pPosition->ResetMediaTime();
  // Releases a Receive waiting for its time.
  m_ThreadSignal.Set();
  Ready();
  return hr;
}

STDMETHODIMP CBaseRenderer::Pause() {
  CAutoLock lock(&m_InterfaceLock);
  const FILTER_STATE old_state = m_State;
  if (old_state == State_Running) {
    CAutoLock renderer_lock(&m_RendererLock);
    // The stream time is read while the filter still runs, because GetRenderPosition reports this
    // frozen value during the pause. Before the start time is reached it is negative and is raised
    // to 0. A held sample stays held, and the next Run schedules it again.
    CRefTime now;
    if (SUCCEEDED(CBaseFilter::StreamTime(now)))
      m_tPausedStreamTime = std::max<REFERENCE_TIME>(now, 0);
    StopStreaming();
    CancelNotification();
  }
  HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr))
    return hr;
  CAutoLock renderer_lock(&m_RendererLock);
  if (old_state == State_Stopped) {
    m_bEOS = FALSE;
    m_bEOSDelivered = FALSE;
    m_tPausedStreamTime = 0;
    ClearPendingSample();
  }
  // Complete once we hold a sample (fresh after a stop), have reached the
  // end, or will never get anything.
  if (!m_pInputPin || !m_pInputPin->IsConnected() || m_bEOS ||
      (m_pMediaSample && old_state != State_Stopped)) {
    Ready();
    return S_OK;
  }
  // The pause is still pending. Receive or EndOfStream calls Ready later, which lets a waiting
  // GetState return.
  NotReady();
  return S_FALSE;
}

STDMETHODIMP CBaseRenderer::Run(REFERENCE_TIME StartTime) {
  CAutoLock lock(&m_InterfaceLock);
  if (m_State == State_Running)
    return NOERROR;
  HRESULT hr = CBaseFilter::Run(StartTime);
  if (FAILED(hr))
    return hr;
  CAutoLock renderer_lock(&m_RendererLock);
  if (!m_pInputPin || !m_pInputPin->IsConnected()) {
    // An unconnected renderer has nothing to play: its stream is complete.
    if (!m_bEOSDelivered) {
      m_bEOS = TRUE;
      NotifyEndOfStream();
    }
    return NOERROR;
  }
  Ready();
  return StartStreaming();
}

STDMETHODIMP CBaseRenderer::GetState(DWORD dwMSecs, FILTER_STATE* State) {
  if (!State)
    return E_POINTER;
  // Only a pause can be incomplete. No lock is held during this wait, because Receive needs
  // m_InterfaceLock to accept the sample that completes it.
  if (m_State == State_Paused && !m_evComplete.Wait(dwMSecs)) {
    *State = State_Paused;
    return VFW_S_STATE_INTERMEDIATE;
  }
  *State = m_State;
  return S_OK;
}

HRESULT CBaseRenderer::SetMediaType(const CMediaType*) {
  return NOERROR;
}

HRESULT CBaseRenderer::CompleteConnect(IPin*) {
  return NOERROR;
}

HRESULT CBaseRenderer::BreakConnect() {
  return NOERROR;
}

HRESULT CBaseRenderer::Active() {
  return NOERROR;
}

HRESULT CBaseRenderer::Inactive() {
  return NOERROR;
}

HRESULT CBaseRenderer::OnStartStreaming() {
  return NOERROR;
}

HRESULT CBaseRenderer::OnStopStreaming() {
  return NOERROR;
}

void CBaseRenderer::OnReceiveFirstSample(IMediaSample*) {}

void CBaseRenderer::OnRenderStart(IMediaSample*) {}

void CBaseRenderer::OnRenderEnd(IMediaSample*) {}

// Only S_OK makes ScheduleSample wait for the clock. A sample without a timestamp, or a filter
// without a clock, gives S_FALSE and is rendered at once.
HRESULT CBaseRenderer::GetSampleTimes(IMediaSample* pMediaSample,
                                      REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime) {
  HRESULT hr = pMediaSample->GetTime(pStartTime, pEndTime);
  if (FAILED(hr) || !m_pClock)
    return S_FALSE;
  return S_OK;
}

BOOL CBaseRenderer::IsEndOfStream() {
  CAutoLock lock(&m_RendererLock);
  return m_bEOS;
}

BOOL CBaseRenderer::IsStreaming() {
  CAutoLock lock(&m_RendererLock);
  return m_bStreaming;
}

BOOL CBaseRenderer::HaveCurrentSample() {
  CAutoLock lock(&m_RendererLock);
  return m_pMediaSample != nullptr;
}

// The notice is due at m_tStart plus the sample's start. With start at 10,000,000 and the stream
// time at 9,600,000, in units of 100 ns, m_RenderEvent is set 0.04 s later.
void CBaseRenderer::ScheduleSample(IMediaSample* pMediaSample) {
  REFERENCE_TIME start = 0, end = 0;
  if (GetSampleTimes(pMediaSample, &start, &end) == S_OK) {
    CRefTime now;
    if (SUCCEEDED(CBaseFilter::StreamTime(now)) && start > now &&
        SUCCEEDED(m_pClock->AdviseTime(
            m_tStart, start,
            reinterpret_cast<HEVENT>(static_cast<HANDLE>(m_RenderEvent)),
            &m_dwAdvise)))
      return;
    m_dwAdvise = 0;
  }
  // No time, no clock, or already late: render now.
  m_RenderEvent.Set();
}

// Unadvise does not take back an event that is already set, so both events are reset as well. A
// thread that has already woken is caught by its own checks after it takes the lock.
void CBaseRenderer::CancelNotification() {
  if (m_dwAdvise && m_pClock)
    m_pClock->Unadvise(m_dwAdvise);
  m_dwAdvise = 0;
  if (m_dwEndOfStreamAdvise && m_pClock)
    m_pClock->Unadvise(m_dwEndOfStreamAdvise);
  m_dwEndOfStreamAdvise = 0;
  m_RenderEvent.Reset();
  m_EndOfStreamEvent.Reset();
}

void CBaseRenderer::ClearPendingSample() {
  if (m_pMediaSample) {
    m_pMediaSample->Release();
    m_pMediaSample = nullptr;
  }
}

// Resumes what was put off while not streaming. If a sample and an end of stream are both pending,
// only the sample is scheduled, and Receive sends the end after rendering it.
HRESULT CBaseRenderer::StartStreaming() {
  if (m_bStreaming)
    return NOERROR;
  m_bStreaming = TRUE;
  HRESULT hr = OnStartStreaming();
  if (m_pMediaSample)
    ScheduleSample(m_pMediaSample);
  else if (m_bEOS)
    SendEndOfStream();
  return hr;
}

HRESULT CBaseRenderer::StopStreaming() {
  if (!m_bStreaming)
    return NOERROR;
  m_bStreaming = FALSE;
  return OnStopStreaming();
}

// Accepts the sample under both locks, waits with neither, then renders under m_RendererLock, so
// that a pause, stop or flush can get in during the wait.
HRESULT CBaseRenderer::Receive(IMediaSample* pMediaSample) {
  {
    CAutoLock lock(&m_InterfaceLock);
    // The qualified name picks the base class version. A plain call would reach
    // CRendererInputPin::Receive and come back here without end.
    HRESULT hr = m_pInputPin->CBaseInputPin::Receive(pMediaSample);
    if (hr != S_OK)
      return hr;
    CAutoLock renderer_lock(&m_RendererLock);
    if (m_bEOS)
      return VFW_E_SAMPLE_REJECTED_EOS;
    if (m_pMediaSample)
      return E_UNEXPECTED;
    // The previous Receive has returned, so no thread waits on these.
    m_ThreadSignal.Reset();
    m_RenderEvent.Reset();
    m_pMediaSample = pMediaSample;
    // This reference is the filter's own, and ClearPendingSample gives it back.
    m_pMediaSample->AddRef();
    if (m_State == State_Paused)
      OnReceiveFirstSample(pMediaSample);
    Ready();
    if (m_bStreaming)
      ScheduleSample(pMediaSample);
  }

  // The lowest signalled index is reported, so a stop or flush wins over a render that is due at
  // the same moment.
  const HANDLE events[2] = {m_ThreadSignal, m_RenderEvent};
  HRESULT hr = S_OK;
  for (bool rendered = false; !rendered;) {
    DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    CAutoLock renderer_lock(&m_RendererLock);
    // Flushed or stopped: the sample was dropped.
    if (woken != WAIT_OBJECT_0 + 1 || m_pMediaSample != pMediaSample)
      return m_State == State_Stopped ? VFW_E_WRONG_STATE : S_FALSE;
    // A notice that fired before a pause cancelled it: keep holding.
    if (!m_bStreaming)
      continue;
    m_dwAdvise = 0;
    REFERENCE_TIME start = 0, end = 0;
    HRESULT times = pMediaSample->GetTime(&start, &end);
    OnRenderStart(pMediaSample);
    hr = DoRenderSample(pMediaSample);
    OnRenderEnd(pMediaSample);
    // It let go of the lock meanwhile: a flush or a stop dropped the sample,
    // or a run scheduled it again.
    if (m_pMediaSample != pMediaSample)
      return m_State == State_Stopped ? VFW_E_WRONG_STATE : S_FALSE;
    // A pause and run during DoRenderSample may have scheduled this sample again. That notice has
    // to go, or it could fire during the next Receive and render its sample early.
    CancelNotification();
    if (SUCCEEDED(times))
      m_SignalTime = end;
    if (m_pPosition)
      m_pPosition->RegisterMediaTime(pMediaSample);
    ClearPendingSample();
    rendered = true;
  }
  // An end of stream that came while the sample was held is due now.
  CAutoLock lock(&m_InterfaceLock);
  // Both locks were free for a moment, so the state is tested afresh rather than carried over from
  // the loop.
  CAutoLock renderer_lock(&m_RendererLock);
  if (m_bEOS && m_bStreaming && !m_pMediaSample)
    SendEndOfStream();
  return hr;
}

HRESULT CBaseRenderer::EndOfStream() {
  CAutoLock renderer_lock(&m_RendererLock);
  if (m_bEOS)
    return NOERROR;
  m_bEOS = TRUE;
  // No sample can follow the end, so a pause that is still waiting for one must complete here.
  Ready();
  // A held sample goes first: the end is signalled after it.
  if (m_pMediaSample)
    return NOERROR;
  if (m_bStreaming)
    SendEndOfStream();
  return NOERROR;
}

HRESULT CBaseRenderer::BeginFlush() {
  CAutoLock renderer_lock(&m_RendererLock);
  CancelNotification();
  ClearPendingSample();
  m_bEOS = FALSE;
  m_bEOSDelivered = FALSE;
  m_ThreadSignal.Set();
  // A paused renderer needs a new sample to complete again.
  if (m_State == State_Paused)
    NotReady();
  return NOERROR;
}

HRESULT CBaseRenderer::EndFlush() {
  CAutoLock renderer_lock(&m_RendererLock);
  if (m_pPosition)
    m_pPosition->ResetMediaTime();
  return NOERROR;
}

HRESULT CBaseRenderer::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
  CAutoLock renderer_lock(&m_RendererLock);
  // Positions restart at the new segment's start.
  m_tPausedStreamTime = 0;
  m_SignalTime = 0;
  return NOERROR;
}

// Completion goes out at m_SignalTime, or now if that has passed. If the last sample ends at
// 30,000,000 and the stream time is 29,000,000, a notice is set for 0.1 s later, and
// EndOfStreamThread then calls this method again. If the thread or the notice cannot be had,
// completion goes out early rather than not at all. The first test keeps repeated calls from
// scheduling or sending twice.
HRESULT CBaseRenderer::SendEndOfStream() {
  if (!m_bEOS || m_bEOSDelivered || m_dwEndOfStreamAdvise)
    return NOERROR;
  CRefTime now;
  if (m_pClock && SUCCEEDED(CBaseFilter::StreamTime(now)) &&
      m_SignalTime > now) {
    StartEndOfStreamThread();
    m_EndOfStreamEvent.Reset();
    if (m_hEndOfStreamThread &&
        SUCCEEDED(m_pClock->AdviseTime(
            m_tStart, m_SignalTime,
            reinterpret_cast<HEVENT>(static_cast<HANDLE>(m_EndOfStreamEvent)),
            &m_dwEndOfStreamAdvise)))
      return NOERROR;
    m_dwEndOfStreamAdvise = 0;
  }
  NotifyEndOfStream();
  return NOERROR;
}

void CBaseRenderer::NotifyEndOfStream() {
  // This stays set until a stop, a flush or a pause from the stopped state, so pausing and running
  // again at the end sends no second EC_COMPLETE.
  m_bEOSDelivered = TRUE;
  if (m_pPosition)
    m_pPosition->ResetMediaTime();
  NotifyEvent(EC_COMPLETE, S_OK, 0);
}

// The position is the segment start plus the stream time: 50,000,000 and 20,000,000 give
// 70,000,000, cut to the segment's stop time if that is smaller. On S_FALSE the output is left
// unset.
HRESULT CBaseRenderer::GetRenderPosition(REFERENCE_TIME* pPosition) {
  if (!pPosition)
    return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  if (m_State == State_Stopped || !m_pInputPin || !m_pInputPin->IsConnected())
    return S_FALSE;
  CAutoLock renderer_lock(&m_RendererLock);
  REFERENCE_TIME stream = m_tPausedStreamTime;
  if (m_State == State_Running) {
    CRefTime now;
    if (FAILED(CBaseFilter::StreamTime(now)))
      return S_FALSE;
    stream = std::max<REFERENCE_TIME>(now, 0);
  }
  // The clock runs on after the end, so the position is held at the end of the last timed sample.
  if (m_bEOSDelivered)
    stream = m_SignalTime;
  REFERENCE_TIME position = m_pInputPin->CurrentStartTime() + stream;
  *pPosition = std::min(position, m_pInputPin->CurrentStopTime());
  return S_OK;
}

void CBaseRenderer::StartEndOfStreamThread() {
  if (m_hEndOfStreamThread)
    return;
  m_hEndOfStreamThread = CreateThread(
      nullptr, 0, &CBaseRenderer::EndOfStreamThreadProc, this, 0, nullptr);
}

DWORD WINAPI CBaseRenderer::EndOfStreamThreadProc(LPVOID pv) {
  static_cast<CBaseRenderer*>(pv)->EndOfStreamThread();
  return 0;
}

void CBaseRenderer::EndOfStreamThread() {
  const HANDLE events[2] = {m_EndOfStreamQuit, m_EndOfStreamEvent};
  for (;;) {
    DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0 + 1)
      return;
    CAutoLock lock(&m_InterfaceLock);
    CAutoLock renderer_lock(&m_RendererLock);
    // Cancelled (stop, pause, flush) while we woke: nothing to send.
    if (!m_dwEndOfStreamAdvise)
      continue;
    if (m_pClock)
      m_pClock->Unadvise(m_dwEndOfStreamAdvise);
    // SendEndOfStream returns at once while this is non-zero, so it must be cleared before the
    // call.
    m_dwEndOfStreamAdvise = 0;
    if (m_bStreaming)
      SendEndOfStream();
  }
}
