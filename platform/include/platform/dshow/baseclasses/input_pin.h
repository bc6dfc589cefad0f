// CBaseInputPin: an input pin with IMemInputPin (allocator agreement and the
// checks every Receive makes); CRenderedInputPin: the input pin of a
// renderer, which turns end of stream into EC_COMPLETE.

#ifndef PLATFORM_DSHOW_BASECLASSES_INPUT_PIN_H_
#define PLATFORM_DSHOW_BASECLASSES_INPUT_PIN_H_

#include "platform/dshow/baseclasses/allocator.h"
#include "platform/dshow/baseclasses/pin.h"

class PLATFORM_EXPORT CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(LPCWSTR pObjectName,
                CBaseFilter* pFilter,
                CCritSec* pLock,
                HRESULT* phr,
                LPCWSTR pName);
  ~CBaseInputPin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IMemInputPin
  // The allocator in use, else a new CMemAllocator kept for the connection.
  STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator,
                               BOOL bReadOnly) override;
  // No requirements: E_NOTIMPL.
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
  // The checks only (derived pins process the sample): S_FALSE while
  // flushing, VFW_E_WRONG_STATE when stopped, VFW_E_SAMPLE_REJECTED_EOS
  // after end of stream, VFW_E_RUNTIME_ERROR after a refused type change.
  // A sample announcing a type the pin refuses ends the stream with
  // EC_ERRORABORT. The sample's properties are in SampleProps() after.
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  // Receive for each sample until one is not S_OK.
  STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples,
                               LONG nSamples,
                               LONG* nSamplesProcessed) override;
  // S_OK when a connected downstream pin may block (or there is no
  // output pin, as in a renderer), else S_FALSE.
  STDMETHODIMP ReceiveCanBlock() override;

  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  // The checks only; marks the end of the stream (until flush or stop).
  STDMETHODIMP EndOfStream() override;

  HRESULT BreakConnect() override;
  HRESULT Active() override;
  // Decommits the allocator, which releases any GetBuffer waiting on it.
  HRESULT Inactive() override;

  BOOL IsReadOnly() const { return m_bReadOnly; }
  // S_OK when a sample may be processed now (see Receive).
  virtual HRESULT CheckStreaming();
  // Sends a quality message upstream (to the sink, else the connected
  // pin); VFW_E_NOT_FOUND when nobody takes it.
  HRESULT PassNotify(Quality& q);
  // The pin's allocator, not referenced.
  IMemAllocator* PeekAllocator() const { return m_pAllocator; }
  AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }
  BOOL AtEndOfStream() const { return m_bAtEndOfStream; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // Referenced.
  BOOL m_bReadOnly = FALSE;
  std::atomic<BOOL> m_bAtEndOfStream{FALSE};
  AM_SAMPLE2_PROPERTIES m_SampleProps = {};
};

// The input pin of a filter that renders: an end of stream received while
// running sends EC_COMPLETE once; one received while paused sends it when
// the filter runs. Flushing or stopping forgets it.
class PLATFORM_EXPORT CRenderedInputPin : public CBaseInputPin {
 public:
  CRenderedInputPin(LPCWSTR pObjectName,
                    CBaseFilter* pFilter,
                    CCritSec* pLock,
                    HRESULT* phr,
                    LPCWSTR pName);

  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP EndFlush() override;
  HRESULT Active() override;
  HRESULT Run(REFERENCE_TIME tStart) override;

 protected:
  void DoCompleteHandling();

  std::atomic<BOOL> m_bCompleteNotified{FALSE};
};

#endif  // PLATFORM_DSHOW_BASECLASSES_INPUT_PIN_H_
