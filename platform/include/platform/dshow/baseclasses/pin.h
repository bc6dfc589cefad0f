// CBasePin: a pin's connection and media type agreement, its identity and
// the stream calls common to both directions; CEnumMediaTypes enumerates a
// pin's preferred types.

#ifndef PLATFORM_DSHOW_BASECLASSES_PIN_H_
#define PLATFORM_DSHOW_BASECLASSES_PIN_H_

#include <atomic>
#include <string>

#include "platform/dshow/baseclasses/filter.h"
#include "platform/dshow/baseclasses/media_type.h"

class PLATFORM_EXPORT CBasePin : public CUnknown,
                                 public IPin,
                                 public IQualityControl {
 public:
  // |pLock| is the filter's lock.
  CBasePin(LPCWSTR pObjectName,
           CBaseFilter* pFilter,
           CCritSec* pLock,
           HRESULT* phr,
           LPCWSTR pName,
           PIN_DIRECTION dir);
  ~CBasePin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  // A pin lives as long as its filter: its references are the filter's.
  STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
  STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

  // IPin. Connect agrees a type: the given one when complete, else the
  // receiver's preferred types and then ours (ours first when
  // m_bTryMyTypesFirst), each matching a partial |pmt|.
  STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP ReceiveConnection(IPin* pConnector,
                                 const AM_MEDIA_TYPE* pmt) override;
  // S_FALSE when not connected; VFW_E_NOT_STOPPED while active.
  STDMETHODIMP Disconnect() override;
  // VFW_E_NOT_CONNECTED (and NULL) when not connected.
  STDMETHODIMP ConnectedTo(IPin** pPin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
  // The pin's name, CoTaskMemAlloc'd.
  STDMETHODIMP QueryId(LPWSTR* Id) override;
  // S_OK when CheckMediaType accepts the type, else S_FALSE.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
  STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override = 0;
  STDMETHODIMP EndFlush() override = 0;
  // Keeps the segment (CurrentStartTime/StopTime/Rate); pins that pass it
  // on override.
  STDMETHODIMP NewSegment(REFERENCE_TIME tStart,
                          REFERENCE_TIME tStop,
                          double dRate) override;

  // IQualityControl: given to the sink set with SetSink; without one the
  // message is ignored.
  STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
  STDMETHODIMP SetSink(IQualityControl* piqc) override;

  // Connection steps for derived pins. CheckConnect refuses a peer of the
  // same direction; BreakConnect undoes what CheckConnect and
  // CompleteConnect set up.
  virtual HRESULT CheckConnect(IPin* pPin);
  virtual HRESULT BreakConnect();
  virtual HRESULT CompleteConnect(IPin* pReceivePin);
  // S_OK accepts the type; anything else refuses it.
  virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
  virtual HRESULT SetMediaType(const CMediaType* pmt);
  // The pin's preferred types from 0; VFW_S_NO_MORE_ITEMS past the last.
  // The base class has none.
  virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
  virtual LONG GetMediaTypeVersion() { return m_TypeVersion; }
  void IncrementTypeVersion() { ++m_TypeVersion; }

  // Called by the filter, on connected pins only: Active when it leaves
  // the stopped state, Inactive when it enters it, Run with the start time.
  virtual HRESULT Active() { return NOERROR; }
  virtual HRESULT Inactive() { return NOERROR; }
  virtual HRESULT Run(REFERENCE_TIME tStart) { return NOERROR; }

  BOOL IsConnected() const { return m_Connected != nullptr; }
  // Not referenced.
  IPin* GetConnected() const { return m_Connected; }
  BOOL IsStopped() const { return m_pFilter->IsStopped(); }
  BOOL IsFlushing() const { return m_bFlushing; }
  LPWSTR Name() { return &m_PinName[0]; }
  CMediaType& CurrentMediaType() { return m_mt; }
  REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
  REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
  double CurrentRate() const { return m_dRate; }
  CBaseFilter* Filter() const { return m_pFilter; }
  BOOL CanReconnectWhenActive() const { return m_bCanReconnectWhenActive; }
  void SetReconnectWhenActive(bool bCanReconnect) {
    m_bCanReconnectWhenActive = bCanReconnect;
  }

 protected:
  HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
  HRESULT TryMediaTypes(IPin* pReceivePin,
                        const CMediaType* pmt,
                        IEnumMediaTypes* pEnum);
  HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
  // Drops the connection; S_FALSE when there was none. Caller holds the
  // lock.
  HRESULT DisconnectInternal();

  std::wstring m_PinName;
  IPin* m_Connected = nullptr;  // Referenced.
  const PIN_DIRECTION m_dir;
  CCritSec* m_pLock;
  std::atomic<BOOL> m_bRunTimeError{FALSE};
  BOOL m_bCanReconnectWhenActive = FALSE;
  BOOL m_bTryMyTypesFirst = FALSE;
  CBaseFilter* const m_pFilter;
  IQualityControl* m_pQSink = nullptr;  // Not referenced.
  std::atomic<LONG> m_TypeVersion{1};
  CMediaType m_mt;
  CRefTime m_tStart;
  CRefTime m_tStop{static_cast<REFERENCE_TIME>(MAX_TIME)};
  double m_dRate = 1.0;
  std::atomic<BOOL> m_bFlushing{FALSE};
};

// Enumerates a pin's preferred types (GetMediaType from 0). Each type handed
// out is CoTaskMemAlloc'd for the caller to DeleteMediaType. Out of sync
// (VFW_E_ENUM_OUT_OF_SYNC) when the pin's type version changes, until Reset.
class PLATFORM_EXPORT CEnumMediaTypes : public IEnumMediaTypes {
 public:
  // Starts with one reference; holds one on the pin.
  CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes);
  virtual ~CEnumMediaTypes();
  CEnumMediaTypes(const CEnumMediaTypes&) = delete;
  CEnumMediaTypes& operator=(const CEnumMediaTypes&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG cMediaTypes,
                    AM_MEDIA_TYPE** ppMediaTypes,
                    ULONG* pcFetched) override;
  STDMETHODIMP Skip(ULONG cMediaTypes) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

 private:
  BOOL AreWeOutOfSync();

  int m_Position = 0;
  CBasePin* m_pPin;
  LONG m_Version;
  std::atomic<LONG> m_cRef{1};
};

#endif  // PLATFORM_DSHOW_BASECLASSES_PIN_H_
