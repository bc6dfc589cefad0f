// CTransformFilter: one input pin ("In") and one output pin ("Out"); each
// input sample is transformed into a new output sample. Stream calls
// (flush, new segment, end of stream) go downstream; Receive is serialised
// with state changes by m_csReceive.

#ifndef PLATFORM_DSHOW_BASECLASSES_TRANSFORM_H_
#define PLATFORM_DSHOW_BASECLASSES_TRANSFORM_H_

#include "platform/dshow/baseclasses/input_pin.h"
#include "platform/dshow/baseclasses/output_pin.h"
#include "platform/dshow/baseclasses/pos_pass_thru.h"

class CTransformFilter;

class PLATFORM_EXPORT CTransformInputPin : public CBaseInputPin {
 public:
  CTransformInputPin(LPCWSTR pObjectName,
                     CTransformFilter* pTransformFilter,
                     HRESULT* phr,
                     LPCWSTR pName);

  STDMETHODIMP QueryId(LPWSTR* Id) override;
  HRESULT CheckConnect(IPin* pPin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  // The filter's CheckInputType, and CheckTransform against the output's
  // type when the output is connected.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;

  STDMETHODIMP Receive(IMediaSample* pSample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart,
                          REFERENCE_TIME tStop,
                          double dRate) override;

  CMediaType& MediaType() { return m_mt; }

 protected:
  CTransformFilter* m_pTransformFilter;
};

class PLATFORM_EXPORT CTransformOutputPin : public CBaseOutputPin {
 public:
  CTransformOutputPin(LPCWSTR pObjectName,
                      CTransformFilter* pTransformFilter,
                      HRESULT* phr,
                      LPCWSTR pName);
  ~CTransformOutputPin() override;

  DECLARE_IUNKNOWN
  // IMediaSeeking and IMediaPosition pass through to the input's peer.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP QueryId(LPWSTR* Id) override;

  HRESULT CheckConnect(IPin* pPin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                           ALLOCATOR_PROPERTIES* pProp) override;
  // Needs the input connected: the filter's CheckTransform.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  // The filter's GetMediaType once the input is connected.
  HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
  // The filter's AlterQuality, else upstream.
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

  CMediaType& MediaType() { return m_mt; }

 protected:
  CTransformFilter* m_pTransformFilter;
  CPosPassThru* m_pPosition = nullptr;  // Aggregated; made on demand.
};

class PLATFORM_EXPORT CTransformFilter : public CBaseFilter {
 public:
  CTransformFilter(LPCWSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
  ~CTransformFilter() override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

  // Stop and Pause also start and stop streaming (StartStreaming /
  // StopStreaming) when both pins are connected. Pause with no input
  // connection sends end of stream downstream at once.
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;

  // What a derived filter writes.
  virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
  virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
  virtual HRESULT CheckTransform(const CMediaType* mtIn,
                                 const CMediaType* mtOut) = 0;
  virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator,
                                   ALLOCATOR_PROPERTIES* pprop) = 0;
  virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;

  // Hooks with nothing to do by default.
  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();
  // S_FALSE: pass the message upstream.
  virtual HRESULT AlterQuality(Quality q);
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
  virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin);
  virtual HRESULT BreakConnect(PIN_DIRECTION dir);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);

  // Called with m_csReceive held. Samples of other streams than media
  // (dwStreamId) go downstream unchanged; Transform returning S_FALSE drops
  // the sample (EC_QUALITY_CHANGE once).
  virtual HRESULT Receive(IMediaSample* pSample);
  // Downstream.
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME tStart,
                             REFERENCE_TIME tStop,
                             double dRate);

  CTransformInputPin* InputPin() { return m_pInput; }
  CTransformOutputPin* OutputPin() { return m_pOutput; }

 protected:
  // An output buffer carrying the input sample's times and flags.
  virtual HRESULT InitializeOutputSample(IMediaSample* pSample,
                                         IMediaSample** ppOutSample);
  // Made by GetPin on first use; a derived filter may make its own kinds.
  void CreatePins();
  // Acts on what Transform answered for |sample|: S_OK delivers it
  // downstream, S_FALSE drops it (EC_QUALITY_CHANGE once) and gives S_OK,
  // a failure is returned as it is.
  HRESULT DeliverTransformed(HRESULT transformed, IMediaSample* sample);

  friend class CTransformInputPin;
  friend class CTransformOutputPin;

  BOOL m_bEOSDelivered = FALSE;
  // Read by the streaming thread, reset by Pause.
  std::atomic<BOOL> m_bSampleSkipped{FALSE};
  std::atomic<BOOL> m_bQualityChanged{FALSE};
  // Lock order: m_csFilter before m_csReceive (Stop and Pause take both).
  // Flushes take m_csFilter only, so a Receive blocked downstream can be
  // released.
  CCritSec m_csFilter;                       // State and pins.
  CCritSec m_csReceive;                      // Streaming.
  CTransformInputPin* m_pInput = nullptr;    // Owned.
  CTransformOutputPin* m_pOutput = nullptr;  // Owned.
};

#endif  // PLATFORM_DSHOW_BASECLASSES_TRANSFORM_H_
