// CBaseOutputPin: an output pin that delivers samples to a peer's
// IMemInputPin, agreeing the allocator when it connects and committing it
// while the filter is active.

#ifndef PLATFORM_DSHOW_BASECLASSES_OUTPUT_PIN_H_
#define PLATFORM_DSHOW_BASECLASSES_OUTPUT_PIN_H_

#include "platform/dshow/baseclasses/allocator.h"
#include "platform/dshow/baseclasses/pin.h"

class PLATFORM_EXPORT CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(LPCWSTR pObjectName,
                 CBaseFilter* pFilter,
                 CCritSec* pLock,
                 HRESULT* phr,
                 LPCWSTR pName);
  ~CBaseOutputPin() override;

  // Refuses a peer without IMemInputPin (VFW_E_NO_TRANSPORT).
  HRESULT CheckConnect(IPin* pPin) override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT BreakConnect() override;

  // The peer's allocator when it offers one and takes it, else ours
  // (InitAllocator); DecideBufferSize sets its properties, with the peer's
  // requirements as the request, and the peer hears of it through
  // NotifyAllocator.
  virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
  virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                                   ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
  virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);

  // A buffer of the agreed allocator; blocks while all are out unless
  // AM_GBF_NOWAIT; fails once the allocator is decommitted.
  virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample,
                                    REFERENCE_TIME* pStartTime,
                                    REFERENCE_TIME* pEndTime,
                                    DWORD dwFlags);
  // The peer's Receive.
  virtual HRESULT Deliver(IMediaSample* pSample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart,
                                    REFERENCE_TIME tStop,
                                    double dRate);

  // Commit and Decommit the allocator.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Stream calls arrive at input pins only: E_UNEXPECTED here.
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;

  // Not referenced.
  IMemInputPin* ConnectedIMemInputPin() const { return m_pInputPin; }
  IMemAllocator* PeekAllocator() const { return m_pAllocator; }
  // Replaces the allocator (a pin sharing another pin's allocator).
  void SetAllocator(IMemAllocator* pAllocator);

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // Referenced.
  IMemInputPin* m_pInputPin = nullptr;    // Referenced.
};

#endif  // PLATFORM_DSHOW_BASECLASSES_OUTPUT_PIN_H_
