// Media samples and allocators: CMediaSample, CBaseAllocator (buffer
// bookkeeping, Commit/Decommit, blocking GetBuffer) and CMemAllocator (one
// memory block carved into the buffers).

#ifndef PLATFORM_DSHOW_BASECLASSES_ALLOCATOR_H_
#define PLATFORM_DSHOW_BASECLASSES_ALLOCATOR_H_

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/dshow/baseclasses/locks.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/interfaces.h"

class CBaseAllocator;

class PLATFORM_EXPORT CMediaSample : public IMediaSample2 {
 public:
  CMediaSample(LPCWSTR pName,
               CBaseAllocator* pAllocator,
               HRESULT* phr,
               LPBYTE pBuffer = nullptr,
               LONG length = 0);
  virtual ~CMediaSample();

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  // At zero the sample goes back to its allocator.
  STDMETHODIMP_(ULONG) Release() override;

  HRESULT SetPointer(BYTE* ptr, LONG cBytes);
  STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
  STDMETHODIMP_(LONG) GetSize() override;
  STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart,
                       REFERENCE_TIME* pTimeEnd) override;
  STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart,
                       REFERENCE_TIME* pTimeEnd) override;
  STDMETHODIMP IsSyncPoint() override;
  STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
  STDMETHODIMP IsPreroll() override;
  STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
  STDMETHODIMP_(LONG) GetActualDataLength() override;
  STDMETHODIMP SetActualDataLength(LONG lLen) override;
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
  STDMETHODIMP IsDiscontinuity() override;
  STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
  STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
  STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
  STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
  STDMETHODIMP SetProperties(DWORD cbProperties,
                             const BYTE* pbProperties) override;

 protected:
  friend class CBaseAllocator;

  // Clears the per-use properties when the sample is handed out again.
  void ResetProperties();

  enum { Sample_MediaTimeValid = 0x1000 };
  DWORD m_dwFlags = 0;
  DWORD m_dwTypeSpecificFlags = 0;
  LPBYTE m_pBuffer;
  LONG m_lActual = 0;
  LONG m_cbBuffer;
  CBaseAllocator* m_pAllocator;
  REFERENCE_TIME m_Start = 0;
  REFERENCE_TIME m_End = 0;
  LONGLONG m_MediaStart = 0;
  LONG m_MediaEnd = 0;  // Offset from m_MediaStart.
  AM_MEDIA_TYPE* m_pMediaType = nullptr;
  DWORD m_dwStreamId = AM_STREAM_MEDIA;
  std::atomic<LONG> m_cRef{0};
};

class PLATFORM_EXPORT CBaseAllocator : public CUnknown, public IMemAllocator {
 public:
  CBaseAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
  ~CBaseAllocator() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                             ALLOCATOR_PROPERTIES* pActual) override;
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
  STDMETHODIMP Commit() override;
  // Wakes every GetBuffer waiting for a free sample (they fail with
  // VFW_E_NOT_COMMITTED); buffers are freed once every sample is back.
  STDMETHODIMP Decommit() override;
  STDMETHODIMP GetBuffer(IMediaSample** ppBuffer,
                         REFERENCE_TIME* pStartTime,
                         REFERENCE_TIME* pEndTime,
                         DWORD dwFlags) override;
  STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

 protected:
  // Allocates the buffers and samples from the agreed properties.
  virtual HRESULT Alloc();
  // Frees them; called with m_lock held once decommitted with every sample
  // back.
  virtual void Free() = 0;

  std::mutex m_lock;
  std::condition_variable m_freed;    // A sample came back or decommitted.
  std::deque<CMediaSample*> m_lFree;  // Samples not handed out.
  int m_lAllocated = 0;               // Samples that exist.
  LONG m_lCount = 0;
  LONG m_lSize = 0;
  LONG m_lAlignment = 0;
  LONG m_lPrefix = 0;
  BOOL m_bChanged = FALSE;
  BOOL m_bCommitted = FALSE;
  BOOL m_bDecommitInProgress = FALSE;
};

class PLATFORM_EXPORT CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
  ~CMemAllocator() override;

  static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                             ALLOCATOR_PROPERTIES* pActual) override;

 protected:
  HRESULT Alloc() override;
  void Free() override;
  void ReallyFree();

  LPBYTE m_pBuffer = nullptr;
};

#endif  // PLATFORM_DSHOW_BASECLASSES_ALLOCATOR_H_
