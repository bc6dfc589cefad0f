// The Filter Graph Manager (CLSID_FilterGraph): the graph's filters and
// their connections, state changes (renderers first), the reference clock,
// seeking passed to the renderers, the event queue with default handling of
// EC_COMPLETE, and IBasicAudio passed to the audio renderer. Safe to call
// from several threads at once. Automatic graph building (Connect, Render,
// RenderFile, AddSourceFilter) answers E_NOTIMPL.

#ifndef PLATFORM_DSHOW_GRAPH_FILTER_GRAPH_H_
#define PLATFORM_DSHOW_GRAPH_FILTER_GRAPH_H_

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/dshow/baseclasses/media_position.h"
#include "platform/dshow/baseclasses/media_time_seeking.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/graph/com_ref.h"
#include "platform/dshow/graph/filter_collection.h"
#include "platform/dshow/graph/graph_event_queue.h"
#include "platform/dshow/graph/graph_timeline.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

class FilterGraph final : public CUnknown,
                          public IFilterGraph2,
                          public IMediaControl,
                          public CMediaTimeSeeking,
                          public CMediaPositionOverSeeking,
                          public IMediaEventEx,
                          public IMediaEventSink,
                          public IMediaFilter,
                          public IBasicAudio {
 public:
  // The class table's creation function.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

  DECLARE_IUNKNOWN

  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IFilterGraph.
  STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
  STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
  STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
  STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
  STDMETHODIMP ConnectDirect(IPin* ppinOut,
                             IPin* ppinIn,
                             const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP Reconnect(IPin* ppin) override;
  STDMETHODIMP Disconnect(IPin* ppin) override;
  STDMETHODIMP SetDefaultSyncSource() override;

  // IGraphBuilder.
  STDMETHODIMP Connect(IPin* ppinOut, IPin* ppinIn) override;
  STDMETHODIMP Render(IPin* ppinOut) override;
  STDMETHODIMP RenderFile(LPCWSTR lpcwstrFile,
                          LPCWSTR lpcwstrPlayList) override;
  STDMETHODIMP AddSourceFilter(LPCWSTR lpcwstrFileName,
                               LPCWSTR lpcwstrFilterName,
                               IBaseFilter** ppFilter) override;
  STDMETHODIMP SetLogFile(DWORD_PTR hFile) override;
  STDMETHODIMP Abort() override;
  STDMETHODIMP ShouldOperationContinue() override;

  // IFilterGraph2.
  STDMETHODIMP AddSourceFilterForMoniker(IMoniker* pMoniker,
                                         IBindCtx* pCtx,
                                         LPCWSTR lpcwstrFilterName,
                                         IBaseFilter** ppFilter) override;
  STDMETHODIMP ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) override;
  STDMETHODIMP RenderEx(IPin* pPinOut,
                        DWORD dwFlags,
                        DWORD* pvContext) override;

  // IDispatch (of IMediaControl, IMediaPosition, IMediaEventEx and
  // IBasicAudio): no type information, so no late binding.
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT iTInfo,
                           LCID lcid,
                           ITypeInfo** ppTInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid,
                             LPOLESTR* rgszNames,
                             UINT cNames,
                             LCID lcid,
                             DISPID* rgDispId) override;
  STDMETHODIMP Invoke(DISPID dispIdMember,
                      REFIID riid,
                      LCID lcid,
                      WORD wFlags,
                      DISPPARAMS* pDispParams,
                      VARIANT* pVarResult,
                      EXCEPINFO* pExcepInfo,
                      UINT* puArgErr) override;

  // IMediaControl (Stop and Pause serve IMediaFilter as well).
  STDMETHODIMP Run() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP GetState(LONG msTimeout, OAFilterState* pfs) override;
  STDMETHODIMP RenderFile(BSTR strFilename) override;
  STDMETHODIMP AddSourceFilter(BSTR strFilename, IDispatch** ppUnk) override;
  STDMETHODIMP get_FilterCollection(IDispatch** ppUnk) override;
  STDMETHODIMP get_RegFilterCollection(IDispatch** ppUnk) override;
  STDMETHODIMP StopWhenReady() override;

  // IMediaSeeking in media time; IMediaPosition (seconds) over it.
  STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
  STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
  STDMETHODIMP SetPositions(LONGLONG* pCurrent,
                            DWORD dwCurrentFlags,
                            LONGLONG* pStop,
                            DWORD dwStopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
  STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
  STDMETHODIMP SetRate(double dRate) override;
  STDMETHODIMP GetRate(double* pdRate) override;
  STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

  // IMediaEvent / IMediaEventEx.
  STDMETHODIMP GetEventHandle(OAEVENT* hEvent) override;
  STDMETHODIMP GetEvent(LONG* lEventCode,
                        LONG_PTR* lParam1,
                        LONG_PTR* lParam2,
                        LONG msTimeout) override;
  STDMETHODIMP WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  STDMETHODIMP CancelDefaultHandling(LONG lEvCode) override;
  STDMETHODIMP RestoreDefaultHandling(LONG lEvCode) override;
  STDMETHODIMP FreeEventParams(LONG lEvCode,
                               LONG_PTR lParam1,
                               LONG_PTR lParam2) override;
  STDMETHODIMP SetNotifyWindow(OAHWND hwnd,
                               LONG lMsg,
                               LONG_PTR lInstanceData) override;
  STDMETHODIMP SetNotifyFlags(LONG lNoNotifyFlags) override;
  STDMETHODIMP GetNotifyFlags(LONG* lplNoNotifyFlags) override;

  // IMediaEventSink.
  STDMETHODIMP Notify(LONG EventCode,
                      LONG_PTR EventParam1,
                      LONG_PTR EventParam2) override;

  // IMediaFilter.
  STDMETHODIMP GetClassID(CLSID* pClassID) override;
  STDMETHODIMP Run(REFERENCE_TIME tStart) override;
  STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

  // IBasicAudio.
  STDMETHODIMP put_Volume(LONG lVolume) override;
  STDMETHODIMP get_Volume(LONG* plVolume) override;
  STDMETHODIMP put_Balance(LONG lBalance) override;
  STDMETHODIMP get_Balance(LONG* plBalance) override;

 private:
  explicit FilterGraph(IUnknown* outer);
  ~FilterGraph() override;

  IFilterGraph* AsFilterGraph() { return static_cast<IFilterGraph2*>(this); }
  IMediaSeeking* PositionSeeking() override { return this; }

  // State changes; called with |state_mutex_| held. |start| < 0: the graph
  // picks the start time.
  HRESULT PauseLocked();
  HRESULT RunLocked(REFERENCE_TIME start);
  HRESULT StopLocked();
  // Every change of |state_| goes through here.
  void SetState(FILTER_STATE state);
  HRESULT GetStateImpl(DWORD timeout_ms, FILTER_STATE* state);
  // Picks the clock (unless the application set one) and gives it to every
  // filter.
  void DistributeClock(const FilterList& ordered);
  REFERENCE_TIME ClockNow();
  ComRef<IReferenceClock> clock();

  // IMediaSeeking of the filters that render streams. Kept while the graph
  // is paused or running, when no pin may connect or disconnect: the
  // progress of playback asks for it many times a second.
  std::vector<ComRef<IMediaSeeking>> SeekingRenderers() const;
  // Calls |call| on every renderer; the first failure other than E_NOTIMPL
  // wins, E_NOTIMPL only when every renderer (or none) answered it.
  HRESULT Distribute(const std::function<HRESULT(IMediaSeeking*)>& call) const;
  REFERENCE_TIME CurrentPosition();
  HRESULT SeekFilters(LONGLONG* current,
                      DWORD current_flags,
                      LONGLONG* stop,
                      DWORD stop_flags);

  HRESULT ForEachBasicAudio(const std::function<HRESULT(IBasicAudio*)>& call,
                            bool first_only);

  FilterCollection filters_;
  GraphEventQueue events_;
  GraphTimeline timeline_;

  // Serialises state changes, seeks and connections.
  std::recursive_mutex state_mutex_;
  std::atomic<FILTER_STATE> state_{State_Stopped};

  std::mutex clock_mutex_;
  ComRef<IReferenceClock> clock_;
  ComRef<IReferenceClock> system_clock_;  // Made once, when first needed.
  bool clock_set_by_application_ = false;

  std::atomic<bool> aborted_{false};

  // Bumped at every state change: connections change only in between,
  // while stopped.
  std::atomic<unsigned> stop_generation_{0};
  struct SeekingCache {
    bool valid = false;
    unsigned filters_version = 0;
    unsigned stop_generation = 0;
    std::vector<ComRef<IMediaSeeking>> renderers;
  };
  mutable std::mutex seeking_cache_mutex_;
  mutable SeekingCache seeking_cache_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_FILTER_GRAPH_H_
