// CBaseRenderer: a filter with one input pin ("In") that renders samples at
// their start times on the reference clock.
//
// Receive holds the sample until its time comes (the upstream thread waits
// in Receive); without a clock or a time stamp, or when late, the sample is
// rendered at once. While paused the first sample is held, which completes
// the pause (GetState answers VFW_S_STATE_INTERMEDIATE until then), and it
// is rendered when the filter runs. Flushing and stopping drop the held
// sample and release the waiting thread. End of stream sends EC_COMPLETE
// once, when the stop time of the last rendered sample is reached, or when
// the filter runs if it came while paused. Quality messages are not sent.
//
// Locks: m_InterfaceLock (the filter's lock) is taken before
// m_RendererLock (the held sample and the end-of-stream state).
// DoRenderSample runs with m_RendererLock only, held once, and may let go of
// it while it waits for its device: a pause, a flush or a stop then goes on
// meanwhile (and the sample may be dropped under it). IMediaEventSink::Notify
// is called with both held.

#ifndef PLATFORM_DSHOW_BASECLASSES_RENDERER_H_
#define PLATFORM_DSHOW_BASECLASSES_RENDERER_H_

#include "platform/dshow/baseclasses/input_pin.h"
#include "platform/dshow/baseclasses/pos_pass_thru.h"

class CBaseRenderer;

class PLATFORM_EXPORT CRendererInputPin : public CBaseInputPin {
 public:
  CRendererInputPin(CBaseRenderer* pRenderer, HRESULT* phr, LPCWSTR Name);

  STDMETHODIMP QueryId(LPWSTR* Id) override;
  STDMETHODIMP Receive(IMediaSample* pSample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart,
                          REFERENCE_TIME tStop,
                          double dRate) override;

  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Not referenced.
  IMemAllocator* Allocator() const { return m_pAllocator; }

 protected:
  CBaseRenderer* m_pRenderer;
};

class PLATFORM_EXPORT CBaseRenderer : public CBaseFilter,
                                      public CRendererPosition {
 public:
  CBaseRenderer(REFCLSID RendererClass,
                LPCWSTR pName,
                LPUNKNOWN pUnk,
                HRESULT* phr);
  ~CBaseRenderer() override;

  // IMediaSeeking and IMediaPosition through GetMediaPositionInterface.
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  virtual HRESULT GetMediaPositionInterface(REFIID riid, void** ppv);

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

  // Stop releases a waiting Receive and drops the held sample; Pause from
  // stopped answers S_FALSE until a sample or the end of stream comes.
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME StartTime) override;
  // Waits up to |dwMSecs| for a pause to complete; VFW_S_STATE_INTERMEDIATE
  // while it has not.
  STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;

  // What a derived renderer writes.
  virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
  virtual HRESULT DoRenderSample(IMediaSample* pMediaSample) = 0;

  // Hooks; the base class does nothing in them.
  virtual HRESULT SetMediaType(const CMediaType* pmt);
  virtual HRESULT CompleteConnect(IPin* pReceivePin);
  virtual HRESULT BreakConnect();
  virtual HRESULT Active();
  virtual HRESULT Inactive();
  virtual HRESULT OnStartStreaming();
  virtual HRESULT OnStopStreaming();
  virtual void OnReceiveFirstSample(IMediaSample* pMediaSample);
  virtual void OnRenderStart(IMediaSample* pMediaSample);
  virtual void OnRenderEnd(IMediaSample* pMediaSample);
  // The stream times at which to render; S_FALSE renders at once.
  virtual HRESULT GetSampleTimes(IMediaSample* pMediaSample,
                                 REFERENCE_TIME* pStartTime,
                                 REFERENCE_TIME* pEndTime);

  // The stream calls of the input pin.
  virtual HRESULT Receive(IMediaSample* pMediaSample);
  virtual HRESULT EndOfStream();
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME tStart,
                             REFERENCE_TIME tStop,
                             double dRate);

  // CRendererPosition: segment start plus the stream time (held while
  // paused, the last sample's stop time once complete), at most the segment
  // stop. S_FALSE when stopped.
  HRESULT GetRenderPosition(REFERENCE_TIME* pPosition) override;

  BOOL IsEndOfStream();
  BOOL IsStreaming();
  BOOL HaveCurrentSample();
  CRendererInputPin* InputPin() { return m_pInputPin; }

 protected:
  // Under m_RendererLock.
  void ScheduleSample(IMediaSample* pMediaSample);
  void CancelNotification();
  void ClearPendingSample();
  HRESULT StartStreaming();
  HRESULT StopStreaming();
  // EC_COMPLETE once the last sample's stop time has come.
  HRESULT SendEndOfStream();
  // Sends EC_COMPLETE. A renderer whose device plays after the sample was
  // rendered may send it later, once played, by calling this one then (under
  // m_InterfaceLock and m_RendererLock, while m_bEOS and m_bStreaming hold).
  virtual void NotifyEndOfStream();
  void Ready() { m_evComplete.Set(); }
  void NotReady() { m_evComplete.Reset(); }

  friend class CRendererInputPin;

  CCritSec m_InterfaceLock;
  CCritSec m_RendererLock;
  CRendererInputPin* m_pInputPin = nullptr;     // Owned.
  CRendererPosPassThru* m_pPosition = nullptr;  // Owned, aggregated.
  IMediaSample* m_pMediaSample = nullptr;       // Referenced.
  CAMEvent m_evComplete{TRUE};                  // The pause is complete.
  CAMEvent m_RenderEvent{FALSE};                // The held sample's time came.
  CAMEvent m_ThreadSignal{TRUE};                // Release the waiting Receive.
  CAMEvent m_EndOfStreamEvent{FALSE};
  DWORD_PTR m_dwAdvise = 0;
  DWORD_PTR m_dwEndOfStreamAdvise = 0;
  BOOL m_bEOS = FALSE;
  BOOL m_bEOSDelivered = FALSE;
  BOOL m_bStreaming = FALSE;
  REFERENCE_TIME m_SignalTime = 0;         // Stop time of the last sample.
  REFERENCE_TIME m_tPausedStreamTime = 0;  // Stream time held while paused.

 private:
  static DWORD WINAPI EndOfStreamThreadProc(LPVOID pv);
  void EndOfStreamThread();
  void StartEndOfStreamThread();

  HANDLE m_hEndOfStreamThread = nullptr;
  CAMEvent m_EndOfStreamQuit{TRUE};
};

#endif  // PLATFORM_DSHOW_BASECLASSES_RENDERER_H_
