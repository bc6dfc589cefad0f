/*
 * Pushes media downstream from worker threads: the filter owns a list of output pins, and each pin
 * has its own thread that fills buffers and delivers them. Activating a connected pin activates
 * the base pin, creates the thread and sends it an init and then a pause command, which already
 * starts the buffer loop. Each command stays pending until the worker replies, so the loop can
 * notice one between samples. Deactivating ends the loop, then the thread, and waits for it to
 * finish.
 */
#include "platform/dshow/baseclasses/source.h"

#include <string.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// CSource

CSource::CSource(LPCWSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT*)
    : CSource(pName, lpunk, clsid) {}

CSource::CSource(LPCWSTR pName, LPUNKNOWN lpunk, CLSID clsid)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid) {}

// The pins must be deleted in this body, while m_paStreams and m_cStateLock still exist, because
// each pin's destructor calls RemovePin.
CSource::~CSource() {
  // Each pin removes itself from the list while it is deleted.
  while (!m_paStreams.empty())
    delete m_paStreams.back();
}

int CSource::GetPinCount() {
  CAutoLock lock(&m_cStateLock);
  return static_cast<int>(m_paStreams.size());
}

CBasePin* CSource::GetPin(int n) {
  CAutoLock lock(&m_cStateLock);
  if (n < 0 || n >= static_cast<int>(m_paStreams.size()))
    return nullptr;
  return m_paStreams[static_cast<size_t>(n)];
}

HRESULT CSource::AddPin(CSourceStream* pStream) {
  CAutoLock lock(&m_cStateLock);
  m_paStreams.push_back(pStream);
  IncrementPinVersion();
  return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream) {
  CAutoLock lock(&m_cStateLock);
  auto it = std::find(m_paStreams.begin(), m_paStreams.end(), pStream);
  if (it == m_paStreams.end())
    return S_FALSE;
  m_paStreams.erase(it);
  IncrementPinVersion();
  return S_OK;
}

// ---------------------------------------------------------------------------
// CSourceStream

CSourceStream::CSourceStream(LPCWSTR pObjectName,
                             HRESULT* phr,
                             CSource* pms,
                             LPCWSTR pName)
    : CAMThread(phr),
      CBaseOutputPin(pObjectName, pms, pms->pStateLock(), phr, pName),
      m_pSourceFilter(pms) {
  m_pSourceFilter->AddPin(this);
}

CSourceStream::~CSourceStream() {
  if (ThreadExists()) {
    Exit();
    Close();
  }
  m_pSourceFilter->RemovePin(this);
}

STDMETHODIMP CSourceStream::QueryId(LPWSTR* Id) {
  return CBaseOutputPin::QueryId(Id);
}

HRESULT CSourceStream::Active() {
  CAutoLock lock(m_pSourceFilter->pStateLock());
  if (m_pSourceFilter->IsActive())
    return S_FALSE;
  if (!IsConnected())
    return NOERROR;
  HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr))
    return hr;
  if (ThreadExists())
    return S_FALSE;
  if (!Create())
    return E_FAIL;
  hr = Init();
  if (FAILED(hr)) {
    Exit();
    Close();
    return hr;
  }
  // Pause is enough to get data flowing, since ThreadProc treats it like run. A paused renderer
  // downstream needs that first sample to complete its own pause.
  return Pause();
}

HRESULT CSourceStream::Inactive() {
  // This lock is held while waiting for the worker to answer and finish, so code that runs on the
  // worker, such as FillBuffer, must not wait for the same lock.
  CAutoLock lock(m_pSourceFilter->pStateLock());
  if (!IsConnected())
    return NOERROR;
  // Decommitting first releases a worker waiting for a buffer.
  HRESULT hr = CBaseOutputPin::Inactive();
  if (FAILED(hr))
    return hr;
  if (ThreadExists()) {
    hr = Stop();
    if (FAILED(hr))
      return hr;
    hr = Exit();
    if (FAILED(hr))
      return hr;
    Close();
  }
  return NOERROR;
}

// Tries types 0, 1, 2 and so on until one equals the proposed type. An override of the indexed
// GetMediaType must stop returning S_OK at some position, or a type that is not offered would keep
// this loop running for ever.
HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType) {
  for (int i = 0;; ++i) {
    CMediaType offered;
    if (GetMediaType(i, &offered) != S_OK)
      return E_INVALIDARG;
    if (offered == *pMediaType)
      return S_OK;
  }
}

HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType) {
  if (iPosition < 0)
    return E_INVALIDARG;
  if (iPosition > 0)
    return VFW_S_NO_MORE_ITEMS;
  return GetMediaType(pMediaType);
}

// A pin must override either this or the indexed version; otherwise position 0 fails and
// CheckMediaType refuses every type.
HRESULT CSourceStream::GetMediaType(CMediaType*) {
  return E_UNEXPECTED;
}

BOOL CSourceStream::CheckRequest(Command* pCom) {
  DWORD param = 0;
  if (!CAMThread::CheckRequest(&param))
    return FALSE;
  *pCom = static_cast<Command>(param);
  return TRUE;
}

DWORD CSourceStream::ThreadProc() {
  Command com;
  do {
    com = GetRequest();
    if (com != CMD_INIT)
      Reply(static_cast<DWORD>(E_UNEXPECTED));
  } while (com != CMD_INIT);

  HRESULT hr = OnThreadCreate();
  if (FAILED(hr)) {
    OnThreadDestroy();
    Reply(static_cast<DWORD>(hr));
    return 1;
  }
  Reply(NOERROR);

  for (;;) {
    com = GetRequest();
    switch (com) {
      case CMD_EXIT:
        OnThreadDestroy();
        Reply(NOERROR);
        return 0;
      case CMD_RUN:
      case CMD_PAUSE:
        // The reply comes before the loop because the caller is blocked in CallWorker until then,
        // and the loop may last as long as the stream.
        Reply(NOERROR);
        DoBufferProcessingLoop();
        break;
      case CMD_STOP:
        Reply(NOERROR);
        break;
      default:
        Reply(static_cast<DWORD>(E_NOTIMPL));
        break;
    }
  }
}

// Returning without a reply leaves a stop or exit request pending, so GetRequest in ThreadProc
// reads the same command again and carries it out. A reply here would use it up, and the thread
// would then wait for another.
HRESULT CSourceStream::DoBufferProcessingLoop() {
  OnThreadStartPlay();
  Command com;
  for (;;) {
    while (!CheckRequest(&com)) {
      IMediaSample* sample = nullptr;
      HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
      if (FAILED(hr)) {
        // Decommitted: a stop is on its way.
        return S_OK;
      }
      hr = FillBuffer(sample);
      if (hr == S_OK) {
        hr = Deliver(sample);
        sample->Release();
        // S_FALSE only says the sample went no further (a decoder still
        // gathering data, or a flush this pin started and is about to
        // follow with a stop): go on. A failure means downstream is
        // stopping: wait for the next command.
        if (FAILED(hr))
          return S_OK;
      } else if (hr == S_FALSE) {
        sample->Release();
        DeliverEndOfStream();
        return S_OK;
      } else {
        sample->Release();
        DeliverEndOfStream();
        m_pSourceFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
      }
    }
    // Run and pause change nothing here; a stop ends the loop and is
    // answered by ThreadProc.
    if (com == CMD_RUN || com == CMD_PAUSE)
      Reply(NOERROR);
    else
      return S_FALSE;
  }
}
