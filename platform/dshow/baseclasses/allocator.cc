/*
 * Keeps a fixed pool of media samples that are handed out, passed on by reference count and
 * returned for reuse. SetProperties fixes the count and size while the allocator is decommitted,
 * Commit has Alloc build the pool, and GetBuffer takes a sample from the free list or blocks until
 * one is there. The final Release of a sample clears its per-use state and puts it back through
 * ReleaseBuffer. m_lock guards the free list, the properties and the commit state, while m_freed
 * wakes waiters when a sample comes back or the allocator is decommitted. A sample's own
 * properties are not locked.
 */
#include "platform/dshow/baseclasses/allocator.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// CMediaSample

CMediaSample::CMediaSample(LPCWSTR,
                           CBaseAllocator* pAllocator,
                           HRESULT* phr,
                           LPBYTE pBuffer,
                           LONG length)
    : m_pBuffer(pBuffer), m_cbBuffer(length), m_pAllocator(pAllocator) {}

CMediaSample::~CMediaSample() {
  if (m_pMediaType)
    DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  // The three interfaces share one pointer, since IMediaSample2 derives from the other two.
  if (riid == IID_IUnknown || riid == IID_IMediaSample ||
      riid == IID_IMediaSample2) {
    *ppv = static_cast<IMediaSample2*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
  return static_cast<ULONG>(++m_cRef);
}

// A count of zero returns the sample to its allocator instead of deleting it. The reset has to
// come first, because once ReleaseBuffer has queued the sample another thread may take it. For the
// same reason the result comes from the local |left|: by then m_cRef may belong to a new user, or
// the sample may be gone along with the allocator.
STDMETHODIMP_(ULONG) CMediaSample::Release() {
  LONG left = --m_cRef;
  if (left == 0) {
    ResetProperties();
    m_pAllocator->ReleaseBuffer(this);
  }
  return static_cast<ULONG>(left);
}

// Clearing the flags is enough to invalidate the times, since the getters look at the flags before
// the stored values. The buffer pointer and size survive, and GetBuffer sets the actual length
// anew.
void CMediaSample::ResetProperties() {
  m_dwFlags = 0;
  m_dwTypeSpecificFlags = 0;
  m_dwStreamId = AM_STREAM_MEDIA;
  if (m_pMediaType) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
  }
}

// Points the sample at memory that it does not own and never frees. All of the new buffer counts
// as valid data until SetActualDataLength says otherwise.
HRESULT CMediaSample::SetPointer(BYTE* ptr, LONG cBytes) {
  if (cBytes < 0)
    return VFW_E_BUFFER_OVERFLOW;
  m_pBuffer = ptr;
  m_cbBuffer = cBytes;
  m_lActual = cBytes;
  return S_OK;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
  if (!ppBuffer)
    return E_POINTER;
  *ppBuffer = m_pBuffer;
  return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() {
  return m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart,
                                   REFERENCE_TIME* pTimeEnd) {
  // Checked before the pointers, so a sample without a time reports that even when it is given
  // null pointers.
  if (!(m_dwFlags & AM_SAMPLE_TIMEVALID))
    return VFW_E_SAMPLE_TIME_NOT_SET;
  if (!pTimeStart || !pTimeEnd)
    return E_POINTER;
  *pTimeStart = m_Start;
  // A start without a stop is reported as one unit long, with a success code that differs from
  // S_OK: a start of 1000 gives an end of 1001.
  if (!(m_dwFlags & AM_SAMPLE_STOPVALID)) {
    *pTimeEnd = m_Start + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *pTimeEnd = m_End;
  return S_OK;
}

// Two null pointers clear the time, a start alone leaves the stop open, and a stop without a start
// is refused.
STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart,
                                   REFERENCE_TIME* pTimeEnd) {
  if (!pTimeStart) {
    if (pTimeEnd)
      return E_POINTER;
    m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
    return S_OK;
  }
  m_Start = *pTimeStart;
  m_dwFlags |= AM_SAMPLE_TIMEVALID;
  if (pTimeEnd) {
    m_End = *pTimeEnd;
    m_dwFlags |= AM_SAMPLE_STOPVALID;
  } else {
    // Drops the stop of an earlier call, which GetTime would otherwise pair with the new start.
    m_dwFlags &= ~AM_SAMPLE_STOPVALID;
  }
  return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() {
  // S_FALSE is a success code, so callers have to compare with S_OK rather than use SUCCEEDED. The
  // other yes-or-no getters answer the same way.
  return (m_dwFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
  if (bIsSyncPoint)
    m_dwFlags |= AM_SAMPLE_SPLICEPOINT;
  else
    m_dwFlags &= ~AM_SAMPLE_SPLICEPOINT;
  return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() {
  return (m_dwFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
  if (bIsPreroll)
    m_dwFlags |= AM_SAMPLE_PREROLL;
  else
    m_dwFlags &= ~AM_SAMPLE_PREROLL;
  return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() {
  return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG lLen) {
  // Zero and the full buffer size are both allowed. A refused length leaves the old one in place.
  if (lLen < 0 || lLen > m_cbBuffer)
    return VFW_E_BUFFER_OVERFLOW;
  m_lActual = lLen;
  return S_OK;
}

// Gives the caller a copy of its own, to be freed with DeleteMediaType. S_FALSE with a null
// pointer means that the sample carries no type change.
STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
  if (!ppMediaType)
    return E_POINTER;
  if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || !m_pMediaType) {
    *ppMediaType = nullptr;
    return S_FALSE;
  }
  *ppMediaType = CreateMediaType(m_pMediaType);
  return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

// Stores a copy, so the caller keeps its own type. The old type goes first, and if the copy fails
// the flag is cleared as well, so that the flag is not left set without a type behind it.
STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
  if (m_pMediaType) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
  }
  if (!pMediaType) {
    m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
    return S_OK;
  }
  m_pMediaType = CreateMediaType(pMediaType);
  if (!m_pMediaType) {
    m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
    return E_OUTOFMEMORY;
  }
  m_dwFlags |= AM_SAMPLE_TYPECHANGED;
  return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
  return (m_dwFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
  if (bDiscontinuity)
    m_dwFlags |= AM_SAMPLE_DATADISCONTINUITY;
  else
    m_dwFlags &= ~AM_SAMPLE_DATADISCONTINUITY;
  return S_OK;
}

// m_MediaEnd holds the length of the span and not its end, so the start is added back. For 44100
// to 44200 it holds 100.
STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart,
                                        LONGLONG* pTimeEnd) {
  if (!(m_dwFlags & Sample_MediaTimeValid))
    return VFW_E_MEDIA_TIME_NOT_SET;
  if (!pTimeStart || !pTimeEnd)
    return E_POINTER;
  *pTimeStart = m_MediaStart;
  *pTimeEnd = m_MediaStart + m_MediaEnd;
  return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart,
                                        LONGLONG* pTimeEnd) {
  if (!pTimeStart) {
    if (pTimeEnd)
      return E_POINTER;
    m_dwFlags &= ~Sample_MediaTimeValid;
    return S_OK;
  }
  if (!pTimeEnd)
    return E_POINTER;
  m_MediaStart = *pTimeStart;
  m_MediaEnd = static_cast<LONG>(*pTimeEnd - *pTimeStart);
  m_dwFlags |= Sample_MediaTimeValid;
  return S_OK;
}

// Copies as much of the structure as the caller has room for, and cbData tells how much that was.
// With room for 8 bytes the caller gets cbData and the type-specific flags only.
STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties,
                                         BYTE* pbProperties) {
  if (cbProperties == 0)
    return S_OK;
  if (!pbProperties)
    return E_POINTER;
  AM_SAMPLE2_PROPERTIES props;
  props.cbData = std::min<DWORD>(cbProperties, sizeof(props));
  props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
  // The media time bit is private to this class and is kept out of what callers see.
  props.dwSampleFlags = m_dwFlags & ~Sample_MediaTimeValid;
  props.lActual = m_lActual;
  props.tStart = m_Start;
  props.tStop = m_End;
  props.dwStreamId = m_dwStreamId;
  // This pointer is lent, unlike the copy from GetMediaType: the sample still owns the type and
  // frees it on reset.
  props.pMediaType =
      (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
  props.pbBuffer = m_pBuffer;
  props.cbBuffer = m_cbBuffer;
  memcpy(pbProperties, &props, props.cbData);
  return S_OK;
}

// Accepts a leading part of the structure and applies the fields that lie wholly inside it. The
// buffer pointer and buffer size are ignored even when given.
STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties,
                                         const BYTE* pbProperties) {
  if (cbProperties == 0)
    return S_OK;
  if (!pbProperties)
    return E_POINTER;
  AM_SAMPLE2_PROPERTIES props;
  if (cbProperties > sizeof(props))
    return E_INVALIDARG;
  memcpy(&props, pbProperties, cbProperties);
  const DWORD end_of = cbProperties;
  // With 16 bytes given, lActual at offset 12 just fits and is applied, while tStart at offset 16
  // is not.
  auto has = [end_of](size_t offset, size_t size) {
    return offset + size <= end_of;
  };
  if (props.cbData != cbProperties)
    return E_INVALIDARG;
  // The type comes first because copying it can fail, and then nothing else has been applied yet.
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType), sizeof(void*)) &&
      (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED)) {
    HRESULT hr = SetMediaType(props.pMediaType);
    if (FAILED(hr))
      return hr;
  }
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual), sizeof(LONG))) {
    if (props.lActual < 0 || props.lActual > m_cbBuffer)
      return VFW_E_BUFFER_OVERFLOW;
    m_lActual = props.lActual;
  }
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwTypeSpecificFlags), sizeof(DWORD)))
    m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
  // Keeps this sample's own media time bit whatever the caller passes. The other flags are
  // replaced as a whole, so they also decide whether the times and the type count as set.
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags), sizeof(DWORD)))
    m_dwFlags = (m_dwFlags & Sample_MediaTimeValid) |
                (props.dwSampleFlags & ~Sample_MediaTimeValid);
  // tStop lies after tStart, so when it fits both are present.
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStop), sizeof(REFERENCE_TIME))) {
    m_Start = props.tStart;
    m_End = props.tStop;
  }
  if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId), sizeof(DWORD)))
    m_dwStreamId = props.dwStreamId;
  return S_OK;
}

// ---------------------------------------------------------------------------
// CBaseAllocator

CBaseAllocator::CBaseAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CUnknown(pName, pUnk) {}

CBaseAllocator::~CBaseAllocator() = default;

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid,
                                                         void** ppv) {
  if (riid == IID_IMemAllocator)
    return GetInterface(static_cast<IMemAllocator*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Properties can change only while decommitted with every sample home. Zero counts or sizes are
// accepted here and refused later by Alloc.
STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                           ALLOCATOR_PROPERTIES* pActual) {
  if (!pRequest || !pActual)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_bCommitted)
    return VFW_E_ALREADY_COMMITTED;
  // Equal numbers mean that no sample is out with a user.
  if (m_lAllocated != static_cast<int>(m_lFree.size()))
    return VFW_E_BUFFERS_OUTSTANDING;
  LONG align = pRequest->cbAlign;
  // A power of two shares no bit with the number below it: 4 & 3 is 0, but 3 & 2 is 2.
  if (align <= 0 || (align & (align - 1)))
    return VFW_E_BADALIGN;
  if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 ||
      pRequest->cbPrefix < 0)
    return E_INVALIDARG;
  m_lCount = pRequest->cBuffers;
  m_lSize = pRequest->cbBuffer;
  m_lAlignment = align;
  m_lPrefix = pRequest->cbPrefix;
  // Makes the next Alloc build a new pool, even when the values are the same as before.
  m_bChanged = TRUE;
  *pActual = *pRequest;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
  if (!pProps)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(m_lock);
  pProps->cBuffers = m_lCount;
  pProps->cbBuffer = m_lSize;
  pProps->cbAlign = m_lAlignment;
  pProps->cbPrefix = m_lPrefix;
  return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_bCommitted)
    return S_OK;
  // Samples still out from before the last Decommit are used again unless
  // the properties changed.
  if (m_bDecommitInProgress && !m_bChanged) {
    m_bDecommitInProgress = FALSE;
    m_bCommitted = TRUE;
    return S_OK;
  }
  if (m_bDecommitInProgress)
    return VFW_E_BUFFERS_OUTSTANDING;
  // Runs with m_lock held, so an Alloc override must not take it again. S_FALSE means that the
  // existing pool is reused and passes as success.
  HRESULT hr = Alloc();
  if (FAILED(hr))
    return hr;
  m_bCommitted = TRUE;
  return S_OK;
}

// Does not wait for samples that are still out: the last ReleaseBuffer then finishes the work. All
// waiters are woken, because each must see that the allocator is no longer committed and give up.
STDMETHODIMP CBaseAllocator::Decommit() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bCommitted)
      return S_OK;
    m_bCommitted = FALSE;
    if (m_lAllocated == static_cast<int>(m_lFree.size()))
      Free();
    else
      m_bDecommitInProgress = TRUE;
  }
  m_freed.notify_all();
  return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer,
                                       REFERENCE_TIME*,
                                       REFERENCE_TIME*,
                                       DWORD dwFlags) {
  if (!ppBuffer)
    return E_POINTER;
  *ppBuffer = nullptr;
  CMediaSample* sample = nullptr;
  {
    std::unique_lock<std::mutex> lock(m_lock);
    // Every wake-up checks both conditions again, since another thread may have taken the sample
    // or Decommit may have run.
    for (;;) {
      if (!m_bCommitted)
        return VFW_E_NOT_COMMITTED;
      if (!m_lFree.empty())
        break;
      if (dwFlags & AM_GBF_NOWAIT)
        return VFW_E_TIMEOUT;
      m_freed.wait(lock);
    }
    // Samples return to the back of the list, so the one that has been free longest goes out
    // first.
    sample = m_lFree.front();
    m_lFree.pop_front();
  }
  // The allocator stays alive while any of its samples is out.
  AddRef();
  sample->m_cRef = 1;
  sample->m_lActual = sample->m_cbBuffer;
  if (dwFlags & AM_GBF_PREVFRAMESKIPPED)
    sample->SetDiscontinuity(TRUE);
  *ppBuffer = sample;
  return S_OK;
}

// |pBuffer| must be one of this allocator's own CMediaSample objects, as the cast does not check
// it.
STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
  if (!pBuffer)
    return E_POINTER;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lFree.push_back(static_cast<CMediaSample*>(pBuffer));
    if (m_bDecommitInProgress &&
        m_lAllocated == static_cast<int>(m_lFree.size())) {
      Free();
      m_bDecommitInProgress = FALSE;
    }
  }
  m_freed.notify_one();
  // Gives up the reference taken in GetBuffer. It has to be last, because it may destroy the
  // allocator together with its mutex and condition variable.
  Release();
  return S_OK;
}

// Only checks that the properties are usable; a derived class calls this first and then creates
// the samples.
HRESULT CBaseAllocator::Alloc() {
  if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0)
    return VFW_E_SIZENOTSET;
  return S_OK;
}

// ---------------------------------------------------------------------------
// CMemAllocator

CMemAllocator::CMemAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr) {}

// No sample can be out here, since each holds a reference on the allocator. The samples are freed
// in this class because the base destructor can no longer reach its overrides.
CMemAllocator::~CMemAllocator() {
  std::lock_guard<std::mutex> lock(m_lock);
  ReallyFree();
}

CUnknown* CALLBACK CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
  return new CMemAllocator(L"CMemAllocator", pUnk, phr);
}

// Rounds the buffer size up and reports the result in |pActual|. With 100 bytes, a prefix of 4 and
// an alignment of 16, the whole is 104, so 8 are added: 108 + 4 = 112. Only alignments that would
// break the remainder are refused here; the base class checks for a power of two.
STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                          ALLOCATOR_PROPERTIES* pActual) {
  if (!pRequest || !pActual)
    return E_POINTER;
  ALLOCATOR_PROPERTIES adjusted = *pRequest;
  if (adjusted.cbAlign <= 0)
    return VFW_E_BADALIGN;
  // Each buffer with its prefix starts on the alignment.
  LONG align = adjusted.cbAlign;
  LONG whole = adjusted.cbBuffer + adjusted.cbPrefix;
  if (whole % align)
    adjusted.cbBuffer += align - whole % align;
  return CBaseAllocator::SetProperties(&adjusted, pActual);
}

HRESULT CMemAllocator::Alloc() {
  HRESULT hr = CBaseAllocator::Alloc();
  if (FAILED(hr))
    return hr;
  // Nothing has changed since the pool was built, so its samples are still in the free list and
  // fit.
  if (!m_bChanged && m_pBuffer)
    return S_FALSE;
  ReallyFree();
  size_t stride = static_cast<size_t>(m_lSize) + m_lPrefix;
  size_t total = stride * static_cast<size_t>(m_lCount);
  size_t align = static_cast<size_t>(m_lAlignment < 16 ? 16 : m_lAlignment);
  // aligned_alloc wants a size that is a multiple of the alignment: two buffers of 100 bytes at 16
  // make 208.
  total = (total + align - 1) / align * align;
  m_pBuffer = static_cast<LPBYTE>(aligned_alloc(align, total));
  if (!m_pBuffer)
    return E_OUTOFMEMORY;
  for (LONG i = 0; i < m_lCount; ++i) {
    // The prefix lies just before the address that the sample reports.
    LPBYTE data = m_pBuffer + stride * i + m_lPrefix;
    m_lFree.push_back(
        new CMediaSample(L"CMemAllocator sample", this, &hr, data, m_lSize));
    ++m_lAllocated;
  }
  m_bChanged = FALSE;
  return S_OK;
}

void CMemAllocator::Free() {
  // Buffers stay for the next Commit; freed on change or destruction.
}

// Deletes only the samples in the free list, so all must be home. Callers hold m_lock.
void CMemAllocator::ReallyFree() {
  for (CMediaSample* sample : m_lFree)
    delete sample;
  m_lFree.clear();
  m_lAllocated = 0;
  free(m_pBuffer);
  m_pBuffer = nullptr;
}
