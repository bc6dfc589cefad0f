/*
 * Implements a DirectShow filter with one input and one output pin, where a derived class supplies
 * the conversion. The pins hold little logic of their own: connection, type, flush and segment
 * calls are forwarded to the filter, whose hooks run alongside the base pin code. A media sample
 * goes from the input pin's Receive to the filter's Receive, is paired with an output buffer
 * carrying its times and flags, passes through Transform and is delivered downstream. m_csFilter
 * guards state changes and flushes, m_csReceive serializes the data path, and where Stop and Pause
 * take both, the filter lock comes first.
 */
#include "platform/dshow/baseclasses/transform.h"

#include <string.h>

namespace {

// QueryId hands out these ids and FindPin compares against them, so both follow a change made
// here. They are separate from the pin names set in CreatePins, such as "XForm In".
constexpr WCHAR kTransformInputId[] = L"In";
constexpr WCHAR kTransformOutputId[] = L"Out";

HRESULT CopyId(LPCWSTR id, LPWSTR* out) {
  if (!out)
    return E_POINTER;
  // The added one is the terminator, which the copy below includes: L"In" takes (2 + 1) * 2 = 6
  // bytes with Windows' two-byte WCHAR. The memory comes from CoTaskMemAlloc because the caller of
  // QueryId has to free it with CoTaskMemFree.
  size_t bytes = (wcslen(id) + 1) * sizeof(WCHAR);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out)
    return E_OUTOFMEMORY;
  memcpy(*out, id, bytes);
  return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// CTransformInputPin

CTransformInputPin::CTransformInputPin(LPCWSTR pObjectName,
                                       CTransformFilter* pTransformFilter,
                                       HRESULT* phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName,
                    pTransformFilter,
                    &pTransformFilter->m_csFilter,
                    phr,
                    pName),
      m_pTransformFilter(pTransformFilter) {}

STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id) {
  return CopyId(kTransformInputId, Id);
}

// The filter's hook runs before the base checks, so a refusal there ends the attempt early.
HRESULT CTransformInputPin::CheckConnect(IPin* pPin) {
  HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::CheckConnect(pPin);
}

// The hook's result is not looked at: a derived filter is told about the disconnection but cannot
// prevent it.
HRESULT CTransformInputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
  HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::CompleteConnect(pReceivePin);
}

// A type is judged alone first, then against the output's current type if that side is connected,
// so reconnecting the input cannot leave a pair the filter is unable to convert. Any result but
// S_OK, S_FALSE included, counts as a refusal.
HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt) {
  HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
  if (hr != S_OK)
    return hr;
  CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
  if (output && output->IsConnected())
    return m_pTransformFilter->CheckTransform(pmt, &output->CurrentMediaType());
  return hr;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* pmt) {
  HRESULT hr = CBaseInputPin::SetMediaType(pmt);
  if (FAILED(hr))
    return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_INPUT, pmt);
}

// The receive lock is held through the transform and the delivery downstream, which is what lets
// Stop wait for a sample in progress by taking the same lock. Only S_OK from the base class goes
// on; it answers S_FALSE during a flush, and that is returned upstream unchanged.
STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample) {
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CBaseInputPin::Receive(pSample);
  if (hr == S_OK)
    hr = m_pTransformFilter->Receive(pSample);
  return hr;
}

// Taking the receive lock keeps the end of the stream from overtaking a sample that is still being
// transformed.
STDMETHODIMP CTransformInputPin::EndOfStream() {
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CheckStreaming();
  if (hr == S_OK) {
    m_bAtEndOfStream = TRUE;
    hr = m_pTransformFilter->EndOfStream();
  }
  return hr;
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
  // Not the receive lock: Receive may be blocked downstream, and the flush
  // is what releases it.
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
  if (!IsConnected() || !output || !output->IsConnected())
    return VFW_E_NOT_CONNECTED;
  // This pin starts refusing samples before downstream is told to flush, so nothing new follows
  // the samples being thrown away.
  HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr))
    return hr;
  return m_pTransformFilter->BeginFlush();
}

// The order is the reverse of BeginFlush: downstream leaves the flush first, and then this pin
// accepts samples again. The other way round, a sample could reach a downstream pin that is still
// flushing.
STDMETHODIMP CTransformInputPin::EndFlush() {
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
  if (!IsConnected() || !output || !output->IsConnected())
    return VFW_E_NOT_CONNECTED;
  HRESULT hr = m_pTransformFilter->EndFlush();
  if (FAILED(hr))
    return hr;
  return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart,
                                            REFERENCE_TIME tStop,
                                            double dRate) {
  CBasePin::NewSegment(tStart, tStop, dRate);
  return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

// ---------------------------------------------------------------------------
// CTransformOutputPin

CTransformOutputPin::CTransformOutputPin(LPCWSTR pObjectName,
                                         CTransformFilter* pTransformFilter,
                                         HRESULT* phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName,
                     pTransformFilter,
                     &pTransformFilter->m_csFilter,
                     phr,
                     pName),
      m_pTransformFilter(pTransformFilter) {}

CTransformOutputPin::~CTransformOutputPin() {
  delete m_pPosition;
}

// Seeking and position requests are answered by a helper that passes them on through the input pin
// towards the source. It is built with the pin's owner as its outer object, so its interfaces
// count references there, and the pin deletes it directly in its destructor.
STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid,
                                                              void** ppv) {
  if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
    if (!ppv)
      return E_POINTER;
    {
      // The lock covers both the test and the creation, so two threads asking at once end up
      // sharing one helper.
      CAutoLock lock(m_pLock);
      if (!m_pPosition) {
        HRESULT hr = S_OK;
        m_pPosition = new CPosPassThru(L"transform position", GetOwner(), &hr,
                                       m_pTransformFilter->InputPin());
      }
    }
    return m_pPosition->NonDelegatingQueryInterface(riid, ppv);
  }
  return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id) {
  return CopyId(kTransformOutputId, Id);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin) {
  HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
  if (FAILED(hr))
    return hr;
  return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
  HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
  if (FAILED(hr))
    return hr;
  return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc,
                                              ALLOCATOR_PROPERTIES* pProp) {
  return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

// What the output can carry depends on the input's type, so no output type can be judged until the
// input is connected.
HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* pmt) {
  CTransformInputPin* input = m_pTransformFilter->m_pInput;
  if (!input || !input->IsConnected())
    return E_UNEXPECTED;
  return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), pmt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
  HRESULT hr = CBaseOutputPin::SetMediaType(pmt);
  if (FAILED(hr))
    return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

// VFW_S_NO_MORE_ITEMS is a success code, so before the input is connected an enumeration of the
// output's types is empty rather than failed.
HRESULT CTransformOutputPin::GetMediaType(int iPosition,
                                          CMediaType* pMediaType) {
  CTransformInputPin* input = m_pTransformFilter->m_pInput;
  if (!input || !input->IsConnected())
    return VFW_S_NO_MORE_ITEMS;
  return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

// Quality messages travel upstream. S_FALSE from AlterQuality means the filter did not deal with
// the message, which then goes on through the input pin; any other result ends it here.
STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality q) {
  HRESULT hr = m_pTransformFilter->AlterQuality(q);
  if (hr != S_FALSE)
    return hr;
  return m_pTransformFilter->m_pInput->PassNotify(q);
}

// ---------------------------------------------------------------------------
// CTransformFilter

CTransformFilter::CTransformFilter(LPCWSTR pName,
                                   LPUNKNOWN pUnk,
                                   REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
  delete m_pInput;
  delete m_pOutput;
}

// Each pin is tested separately, so one that already exists is kept.
void CTransformFilter::CreatePins() {
  HRESULT hr = S_OK;
  if (!m_pInput)
    m_pInput =
        new CTransformInputPin(L"transform input", this, &hr, L"XForm In");
  if (!m_pOutput)
    m_pOutput =
        new CTransformOutputPin(L"transform output", this, &hr, L"XForm Out");
}

int CTransformFilter::GetPinCount() {
  return 2;
}

// Pins are made on the first request. The returned pointer carries no new reference, which is why
// FindPin adds one before handing a pin out.
CBasePin* CTransformFilter::GetPin(int n) {
  CAutoLock lock(&m_csFilter);
  if (!m_pInput || !m_pOutput)
    CreatePins();
  if (n == 0)
    return m_pInput;
  if (n == 1)
    return m_pOutput;
  return nullptr;
}

STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
  if (!ppPin)
    return E_POINTER;
  *ppPin = nullptr;
  if (!Id)
    return E_POINTER;
  CBasePin* pin = nullptr;
  if (wcscmp(Id, kTransformInputId) == 0)
    pin = GetPin(0);
  else if (wcscmp(Id, kTransformOutputId) == 0)
    pin = GetPin(1);
  if (!pin)
    return VFW_E_NOT_FOUND;
  pin->AddRef();
  *ppPin = pin;
  return S_OK;
}

STDMETHODIMP CTransformFilter::Stop() {
  CAutoLock lock(&m_csFilter);
  if (m_State == State_Stopped)
    return NOERROR;
  // Pause calls StartStreaming only with both pins connected, so without them there is nothing to
  // wind down and resetting the state is enough.
  if (!m_pInput || !m_pInput->IsConnected() || !m_pOutput ||
      !m_pOutput->IsConnected()) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
    return NOERROR;
  }
  // Decommitting the input first makes an upstream GetBuffer fail instead
  // of waiting, before we wait for Receive to finish.
  m_pInput->Inactive();
  // Blocks until a Receive in progress has returned. After that no sample is using the output pin
  // or whatever StartStreaming set up, so both can be shut down.
  CAutoLock receive_lock(&m_csReceive);
  m_pOutput->Inactive();
  HRESULT hr = StopStreaming();
  // If StopStreaming fails the state stays as it was, so a later Stop runs the whole sequence
  // again.
  if (SUCCEEDED(hr)) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
  }
  return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
  CAutoLock lock(&m_csFilter);
  HRESULT hr = NOERROR;
  if (m_State == State_Paused) {
    // Nothing changes.
  } else if (!m_pInput || !m_pInput->IsConnected()) {
    // Nothing will ever come: tell downstream now.
    if (m_pOutput && !m_bEOSDelivered) {
      m_pOutput->DeliverEndOfStream();
      m_bEOSDelivered = TRUE;
    }
    m_State = State_Paused;
  } else if (!m_pOutput || !m_pOutput->IsConnected()) {
    m_State = State_Paused;
  } else {
    // StartStreaming belongs to leaving the stopped state. Going from running to paused skips it,
    // so it pairs with the one StopStreaming call in Stop. If it fails, the base Pause is not
    // called and the filter stays stopped.
    if (m_State == State_Stopped) {
      CAutoLock receive_lock(&m_csReceive);
      hr = StartStreaming();
    }
    if (SUCCEEDED(hr))
      hr = CBaseFilter::Pause();
  }
  // Clearing these lets DeliverTransformed send its quality event once more after this Pause.
  m_bSampleSkipped = FALSE;
  m_bQualityChanged = FALSE;
  return hr;
}

// The default refuses, so a derived class that uses the Receive below has to override it.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) {
  return E_UNEXPECTED;
}

HRESULT CTransformFilter::StartStreaming() {
  return NOERROR;
}

HRESULT CTransformFilter::StopStreaming() {
  return NOERROR;
}

// S_FALSE makes the output pin's Notify send the message on upstream.
HRESULT CTransformFilter::AlterQuality(Quality) {
  return S_FALSE;
}

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) {
  return NOERROR;
}

// The connection hooks accept by default, leaving the decision to the type checks and the base
// pins.
HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*) {
  return NOERROR;
}

HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) {
  return NOERROR;
}

HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) {
  return NOERROR;
}

// On success the caller owns one reference to the returned sample and must release it.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample,
                                                 IMediaSample** ppOutSample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  DWORD flags = 0;
  if (m_bSampleSkipped)
    flags |= AM_GBF_PREVFRAMESKIPPED;
  // The allocator is told in advance that the buffer will not hold a sync point, matching the
  // SetSyncPoint call below.
  if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT))
    flags |= AM_GBF_NOTASYNCPOINT;
  REFERENCE_TIME start = props->tStart;
  REFERENCE_TIME stop = props->tStop;
  const bool has_time = props->dwSampleFlags & AM_SAMPLE_TIMEVALID;
  const bool has_stop = props->dwSampleFlags & AM_SAMPLE_STOPVALID;
  IMediaSample* out = nullptr;
  HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, has_time ? &start : nullptr,
                                            has_stop ? &stop : nullptr, flags);
  if (FAILED(hr))
    return hr;
  // Allocators reuse samples, so absent times are cleared explicitly; otherwise the buffer could
  // show those of an earlier sample. A stop time without a start time is dropped too.
  if (has_time)
    out->SetTime(&start, has_stop ? &stop : nullptr);
  else
    out->SetTime(nullptr, nullptr);
  out->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
  out->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
  // A dropped sample leaves a gap, so the next output is marked as a discontinuity even when its
  // input sample is not.
  out->SetDiscontinuity((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) !=
                            0 ||
                        m_bSampleSkipped);
  LONGLONG media_start = 0, media_stop = 0;
  if (pSample->GetMediaTime(&media_start, &media_stop) == S_OK)
    out->SetMediaTime(&media_start, &media_stop);
  else
    out->SetMediaTime(nullptr, nullptr);
  *ppOutSample = out;
  return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
  // Samples of other streams, such as control data, go downstream as they are, without a new
  // buffer or a transform.
  if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA)
    return m_pOutput->Deliver(pSample);
  IMediaSample* out = nullptr;
  HRESULT hr = InitializeOutputSample(pSample, &out);
  if (FAILED(hr))
    return hr;
  hr = DeliverTransformed(Transform(pSample, out), out);
  // DeliverTransformed leaves the reference alone, so this one release covers delivered, dropped
  // and failed samples alike.
  out->Release();
  return hr;
}

HRESULT CTransformFilter::DeliverTransformed(HRESULT transformed,
                                             IMediaSample* sample) {
  if (transformed == S_OK) {
    HRESULT hr = m_pOutput->Deliver(sample);
    // Cleared after the delivery, since InitializeOutputSample has already marked this sample with
    // the gap.
    m_bSampleSkipped = FALSE;
    return hr;
  }
  if (transformed == S_FALSE) {
    // Dropped on purpose: the stream goes on.
    m_bSampleSkipped = TRUE;
    // One event covers a whole run of dropped samples; the flag stays set until the next Pause.
    if (!m_bQualityChanged) {
      m_bQualityChanged = TRUE;
      NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
    }
    return S_OK;
  }
  return transformed;
}

// A missing output pin counts as success here and in the flush and segment calls below, since
// there is nobody to tell.
HRESULT CTransformFilter::EndOfStream() {
  if (!m_pOutput)
    return NOERROR;
  return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
  if (!m_pOutput)
    return NOERROR;
  return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
  if (!m_pOutput)
    return NOERROR;
  return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart,
                                     REFERENCE_TIME tStop,
                                     double dRate) {
  if (!m_pOutput)
    return NOERROR;
  return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}
