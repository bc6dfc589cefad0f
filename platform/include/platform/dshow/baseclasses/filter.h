// CBaseFilter: filter state (stopped, paused, running) and its propagation
// to the pins, the reference clock, graph membership and events, and pin
// enumeration (CEnumPins).

#ifndef PLATFORM_DSHOW_BASECLASSES_FILTER_H_
#define PLATFORM_DSHOW_BASECLASSES_FILTER_H_

#include <atomic>
#include <string>

#include "platform/dshow/baseclasses/locks.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/interfaces.h"

class CBasePin;

class PLATFORM_EXPORT CBaseFilter : public CUnknown,
                                    public IBaseFilter,
                                    public IAMovieSetup {
 public:
  // |pLock| guards the filter's state and is shared with its pins; it
  // belongs to the derived class and outlives the filter.
  CBaseFilter(LPCWSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
  CBaseFilter(LPCWSTR pName,
              LPUNKNOWN pUnk,
              CCritSec* pLock,
              REFCLSID clsid,
              HRESULT* phr);
  ~CBaseFilter() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IPersist
  STDMETHODIMP GetClassID(CLSID* pClsID) override;

  // IMediaFilter. Pause from stopped activates the connected pins
  // (allocators are committed), Stop deactivates them, Run from stopped
  // pauses first and then runs the connected pins with the start time.
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME tStart) override;
  STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

  // The clock's time minus the start time given to Run; VFW_E_NO_CLOCK
  // without a clock.
  virtual HRESULT StreamTime(CRefTime& rtStream);
  BOOL IsActive() const { return m_State != State_Stopped; }
  BOOL IsStopped() const { return m_State == State_Stopped; }

  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
  // Finds a pin by its id (its name).
  STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
  // The name and the graph (with a reference), as given to JoinFilterGraph.
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
  // Keeps the graph and its event sink without a reference: the graph
  // holds the filter and calls JoinFilterGraph(NULL) before letting go.
  STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

  // IAMovieSetup: filters are not registered anywhere on this platform, so
  // there is never anything to do (S_FALSE).
  STDMETHODIMP Register() override;
  STDMETHODIMP Unregister() override;

  // Sends an event to the graph's IMediaEventSink; E_NOTIMPL outside a
  // graph. For EC_COMPLETE the second parameter becomes this filter's
  // IBaseFilter. The sink may be called with the filter's lock held.
  HRESULT NotifyEvent(LONG EventCode,
                      LONG_PTR EventParam1,
                      LONG_PTR EventParam2);
  IFilterGraph* GetFilterGraph() const { return m_pGraph; }
  LONG GetPinVersion() const { return m_PinVersion; }
  void IncrementPinVersion() { ++m_PinVersion; }

  // Asks for |pPin| to be connected again with |pmt| (or its current type).
  // Through the graph when it offers IFilterGraph2, else by disconnecting
  // and connecting the two pins directly. Only while stopped.
  virtual HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);

  // The pins, numbered from 0. The filter owns them; a pin's references
  // are the filter's.
  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;

 protected:
  std::atomic<FILTER_STATE> m_State{State_Stopped};
  IReferenceClock* m_pClock = nullptr;  // Referenced; under m_pLock.
  CRefTime m_tStart;                    // Under m_pLock.
  CLSID m_clsid;
  CCritSec* m_pLock;
  std::wstring m_FilterName;
  IFilterGraph* m_pGraph = nullptr;                // Not referenced.
  std::atomic<IMediaEventSink*> m_pSink{nullptr};  // Not referenced.
  std::atomic<LONG> m_PinVersion{1};
};

// Enumerates a filter's pins. When the filter's pin version changes, Next,
// Skip and Clone answer VFW_E_ENUM_OUT_OF_SYNC until Reset.
class PLATFORM_EXPORT CEnumPins : public IEnumPins {
 public:
  // Copies the position of |pEnumPins| when given. Starts with one
  // reference.
  CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins);
  virtual ~CEnumPins();
  CEnumPins(const CEnumPins&) = delete;
  CEnumPins& operator=(const CEnumPins&) = delete;

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
  STDMETHODIMP Skip(ULONG cPins) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumPins** ppEnum) override;

 private:
  BOOL AreWeOutOfSync() const;

  int m_Position = 0;
  int m_PinCount = 0;
  CBaseFilter* m_pFilter;  // Referenced.
  LONG m_Version;
  std::atomic<LONG> m_cRef{1};
};

#endif  // PLATFORM_DSHOW_BASECLASSES_FILTER_H_
