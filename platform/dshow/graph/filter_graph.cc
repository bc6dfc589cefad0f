/*
 * Drives a set of connected filters as one unit. Filters are added and their pins connected under
 * state_mutex_; pausing from stopped then picks a clock and hands it out, running gives every
 * filter the same start time, and stopping remembers the position for the next run. State changes
 * walk the filters in DownstreamFirst order and merge their answers into one result. clock_mutex_
 * guards just the clock fields and is taken after state_mutex_ when both are needed. Waiting for a
 * state and the event calls do without state_mutex_, so a long wait does not hold up a Stop from
 * another thread.
 */
#include "platform/dshow/graph/filter_graph.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "platform/dshow/baseclasses/clock_advise_thread.h"
#include "platform/dshow/graph/filter_enumerator.h"
#include "platform/dshow/graph/graph_topology.h"
#include "platform/dshow/graph/system_clock.h"
#include "platform/dshow/guids.h"

namespace platform {
namespace dshow {

namespace {

// Constructed during static initialisation, which ties the class identifier to Create before
// anyone asks for a graph.
PlatformClassRegistrar filter_graph_registrar(CLSID_FilterGraph,
                                              &FilterGraph::Create);

// How long StopWhenReady lets the filters cue.
constexpr DWORD kCueTimeoutMs = 10000;

void DisconnectPins(IBaseFilter* filter) {
  for (const ComRef<IPin>& pin : FilterPins(filter)) {
    // The peer is looked up and referenced before either side disconnects, since the link to it is
    // lost afterwards. Disconnect on a pin breaks that pin's side alone, so both ends are called.
    ComRef<IPin> peer = ConnectedPeer(pin.get());
    if (!peer)
      continue;
    peer->Disconnect();
    pin->Disconnect();
  }
}

// Combines the answers of filters to one state change: the first failure,
// else S_FALSE when any filter has not finished the change.
class StateResult {
 public:
  // S_OK, S_FALSE, E_FAIL, E_OUTOFMEMORY in this order gives E_FAIL: a failure replaces S_FALSE,
  // and later answers cannot replace the first failure. Success codes other than S_FALSE leave the
  // result as it is.
  void Add(HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(result_))
      result_ = hr;
    else if (hr == S_FALSE && result_ == S_OK)
      result_ = S_FALSE;
  }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_ = S_OK;
};

}  // namespace

HRESULT FilterGraph::Create(IUnknown* outer, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // COM lets an outer object ask for nothing but IUnknown at creation, because it needs the inner
  // object's own IUnknown to control its lifetime.
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  FilterGraph* graph = new (std::nothrow) FilterGraph(outer);
  if (!graph)
    return E_OUTOFMEMORY;
  // This temporary reference spans the query. On success the caller's reference remains after the
  // release; on failure the release drops the last one and destroys the graph.
  graph->NonDelegatingAddRef();
  HRESULT hr = graph->NonDelegatingQueryInterface(iid, object);
  graph->NonDelegatingRelease();
  return hr;
}

FilterGraph::FilterGraph(IUnknown* outer)
    : CUnknown(L"Filter graph manager", outer) {}

FilterGraph::~FilterGraph() {
  // Releasing a running graph stops it; the filters then leave it
  // disconnected, so pins holding each other do not keep them alive.
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    StopLocked();
  }
  // The collection is emptied first and the local list keeps the filters alive through both loops.
  // All pins are disconnected before the first filter is told to leave the graph.
  FilterList filters = filters_.TakeAll();
  for (const ComRef<IBaseFilter>& filter : filters)
    DisconnectPins(filter.get());
  for (const ComRef<IBaseFilter>& filter : filters) {
    filter->SetSyncSource(nullptr);
    filter->JoinFilterGraph(nullptr, nullptr);
  }
}

STDMETHODIMP FilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IFilterGraph || riid == IID_IGraphBuilder ||
      riid == IID_IFilterGraph2)
    return GetInterface(static_cast<IFilterGraph2*>(this), ppv);
  // Several bases derive from IDispatch, so the cast has to name one of them; IMediaControl is the
  // one that answers for it.
  if (riid == IID_IMediaControl || riid == IID_IDispatch)
    return GetInterface(static_cast<IMediaControl*>(this), ppv);
  if (riid == IID_IMediaSeeking)
    return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  if (riid == IID_IMediaPosition)
    return GetInterface(static_cast<IMediaPosition*>(this), ppv);
  if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
    return GetInterface(static_cast<IMediaEventEx*>(this), ppv);
  if (riid == IID_IMediaEventSink)
    return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
  if (riid == IID_IMediaFilter || riid == IID_IPersist)
    return GetInterface(static_cast<IMediaFilter*>(this), ppv);
  if (riid == IID_IBasicAudio)
    return GetInterface(static_cast<IBasicAudio*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// ---------------------------------------------------------------------------
// IFilterGraph

STDMETHODIMP FilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
  if (!pFilter)
    return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  std::wstring name;
  // Add reports the name the filter is registered under, and that name, not pName, is what the
  // filter is told. Its success code is kept in hr and returned at the end, so a success other
  // than S_OK reaches the caller.
  HRESULT hr = filters_.Add(pFilter, pName, &name);
  if (FAILED(hr))
    return hr;
  HRESULT joined = pFilter->JoinFilterGraph(AsFilterGraph(), name.c_str());
  if (FAILED(joined)) {
    // A filter that refuses to join must not stay listed, or later state changes would still reach
    // it.
    filters_.Remove(pFilter);
    return joined;
  }
  // A filter added while the graph already has a clock gets it at once. With no clock yet, the
  // next pause from stopped hands one out.
  ComRef<IReferenceClock> current = clock();
  if (current)
    pFilter->SetSyncSource(current.get());
  return hr;
}

STDMETHODIMP FilterGraph::RemoveFilter(IBaseFilter* pFilter) {
  if (!pFilter)
    return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (!filters_.Contains(pFilter))
    return VFW_E_NOT_FOUND;
  // The collection may hold the last other reference, so this one keeps the filter valid until the
  // method returns.
  ComRef<IBaseFilter> keep(pFilter);
  // A filter leaves a running graph stopped and with no connection.
  if (state_ != State_Stopped)
    pFilter->Stop();
  DisconnectPins(pFilter);
  pFilter->SetSyncSource(nullptr);
  {
    std::lock_guard<std::mutex> clock_lock(clock_mutex_);
    // The clock and the filter are different interfaces, whose pointers may differ even on one
    // object; comparing identities tells whether the filter itself supplies the clock.
    if (clock_ && Identity(clock_.get()) == Identity(pFilter)) {
      // Its clock goes with it; the next start picks another one.
      clock_.Reset();
      clock_set_by_application_ = false;
    }
  }
  pFilter->JoinFilterGraph(nullptr, nullptr);
  filters_.Remove(pFilter);
  return S_OK;
}

STDMETHODIMP FilterGraph::EnumFilters(IEnumFilters** ppEnum) {
  if (!ppEnum)
    return E_POINTER;
  *ppEnum = FilterEnumerator::Create(GetOwner(), &filters_);
  return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP FilterGraph::FindFilterByName(LPCWSTR pName,
                                           IBaseFilter** ppFilter) {
  if (!pName || !ppFilter)
    return E_POINTER;
  *ppFilter = filters_.Find(pName).Detach();
  return *ppFilter ? S_OK : VFW_E_NOT_FOUND;
}

STDMETHODIMP FilterGraph::ConnectDirect(IPin* ppinOut,
                                        IPin* ppinIn,
                                        const AM_MEDIA_TYPE* pmt) {
  if (!ppinOut || !ppinIn)
    return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  // Both pins must belong to filters of this graph. A pin without an owning filter is answered
  // like one from another graph.
  ComRef<IBaseFilter> upstream = PinOwner(ppinOut);
  ComRef<IBaseFilter> downstream = PinOwner(ppinIn);
  if (!upstream || !downstream || !filters_.Contains(upstream.get()) ||
      !filters_.Contains(downstream.get()))
    return VFW_E_NOT_IN_GRAPH;
  // Refuses a connection that would close a loop, since the graph relies on a
  // downstream-to-upstream order of its filters.
  if (IsDownstreamOf(upstream.get(), downstream.get()))
    return VFW_E_CIRCULAR_GRAPH;
  return ppinOut->Connect(ppinIn, pmt);
}

STDMETHODIMP FilterGraph::Reconnect(IPin* ppin) {
  return ReconnectEx(ppin, nullptr);
}

STDMETHODIMP FilterGraph::ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) {
  if (!ppin)
    return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (state_ != State_Stopped)
    return VFW_E_NOT_STOPPED;
  // The caller may pass either end of the connection. The peer found here supplies the other end,
  // and the references below keep both pins alive while they are disconnected.
  ComRef<IPin> peer = ConnectedPeer(ppin);
  if (!peer)
    return VFW_E_NOT_CONNECTED;
  ComRef<IPin> out(ppin);
  ComRef<IPin> in = peer;
  // ConnectDirect needs the output pin first. Given an input pin, the swap makes its peer the
  // output side.
  if (PinDirection(ppin) == PINDIR_INPUT)
    std::swap(out, in);
  out->Disconnect();
  in->Disconnect();
  // Takes state_mutex_ a second time on this thread, which works because the mutex is recursive.
  // If the connection fails, both pins stay disconnected.
  return ConnectDirect(out.get(), in.get(), pmt);
}

STDMETHODIMP FilterGraph::Disconnect(IPin* ppin) {
  if (!ppin)
    return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return ppin->Disconnect();
}

STDMETHODIMP FilterGraph::SetDefaultSyncSource() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (state_ != State_Stopped)
    return VFW_E_NOT_STOPPED;
  {
    std::lock_guard<std::mutex> clock_lock(clock_mutex_);
    // Clearing the flag lets DistributeClock choose again and replace a clock the application set
    // earlier.
    clock_set_by_application_ = false;
  }
  DistributeClock(DownstreamFirst(filters_.Snapshot()));
  return S_OK;
}

// ---------------------------------------------------------------------------
// IGraphBuilder / IFilterGraph2: the graph is always built by hand.

STDMETHODIMP FilterGraph::Connect(IPin*, IPin*) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::Render(IPin*) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::RenderFile(LPCWSTR, LPCWSTR) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::SetLogFile(DWORD_PTR) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::Abort() {
  aborted_ = true;
  return S_OK;
}

STDMETHODIMP FilterGraph::ShouldOperationContinue() {
  return aborted_ ? S_FALSE : S_OK;
}

STDMETHODIMP FilterGraph::AddSourceFilterForMoniker(IMoniker*,
                                                    IBindCtx*,
                                                    LPCWSTR,
                                                    IBaseFilter**) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::RenderEx(IPin*, DWORD, DWORD*) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// IDispatch

STDMETHODIMP FilterGraph::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo)
    return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

STDMETHODIMP FilterGraph::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo)
    *ppTInfo = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::GetIDsOfNames(REFIID,
                                        LPOLESTR*,
                                        UINT,
                                        LCID,
                                        DISPID*) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::Invoke(DISPID,
                                 REFIID,
                                 LCID,
                                 WORD,
                                 DISPPARAMS*,
                                 VARIANT*,
                                 EXCEPINFO*,
                                 UINT*) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// State changes

ComRef<IReferenceClock> FilterGraph::clock() {
  // Returns a counted copy, so callers can use the clock after the mutex is released, even if
  // another thread replaces it.
  std::lock_guard<std::mutex> lock(clock_mutex_);
  return clock_;
}

REFERENCE_TIME FilterGraph::ClockNow() {
  ComRef<IReferenceClock> current = clock();
  REFERENCE_TIME now = 0;
  if (current && SUCCEEDED(current->GetTime(&now)))
    return now;
  // Without a clock the graph runs as fast as it can; positions follow the
  // monotonic clock.
  return MonotonicReferenceTime();
}

// Expects state_mutex_ to be held. The order of the list matters when a clock is chosen, because
// the first match wins.
void FilterGraph::DistributeClock(const FilterList& ordered) {
  ComRef<IReferenceClock> chosen;
  {
    std::lock_guard<std::mutex> lock(clock_mutex_);
    if (!clock_set_by_application_) {
      // A renderer's clock first (it follows what is heard), then any
      // other filter's, else the system clock.
      ComRef<IReferenceClock> found;
      // The first pass looks at filters that render streams, the second at all of them. If a
      // source and an audio renderer both offer a clock, the renderer's is taken even when the
      // source comes earlier in the list.
      for (int pass = 0; pass < 2 && !found; ++pass) {
        for (const ComRef<IBaseFilter>& filter : ordered) {
          if (pass == 0 && RenderedStreams(filter.get()) == 0)
            continue;
          found =
              ComRef<IReferenceClock>::Query(filter.get(), IID_IReferenceClock);
          if (found)
            break;
        }
      }
      if (!found) {
        // Created at the first need and kept, so later choices that fall back to it reuse the same
        // clock.
        if (!system_clock_) {
          SystemClock::Create(
              nullptr, IID_IReferenceClock,
              reinterpret_cast<void**>(system_clock_.Receive()));
        }
        found = system_clock_;
      }
      clock_ = found;
    }
    // The choice is copied out so that SetSyncSource runs without clock_mutex_. That mutex is not
    // recursive, and a filter that asked the graph for its clock from inside the call would
    // deadlock.
    chosen = clock_;
  }
  for (const ComRef<IBaseFilter>& filter : ordered)
    filter->SetSyncSource(chosen.get());
}

HRESULT FilterGraph::PauseLocked() {
  FilterList ordered = DownstreamFirst(filters_.Snapshot());
  const FILTER_STATE from = state_;
  // Clock and completion counting are set up just when leaving the stopped state. Pausing a
  // running graph keeps both, so streams that have already ended still count.
  if (from == State_Stopped) {
    DistributeClock(ordered);
    events_.StartCompletion(RenderedStreamsByRenderer(ordered));
  }
  timeline_.Pause(ClockNow());
  StateResult result;
  // Downstream filters pause before the ones that feed them, so they are ready when data arrives.
  // The loop goes on after a failure; the block below then stops every filter, including those
  // that did pause.
  for (const ComRef<IBaseFilter>& filter : ordered)
    result.Add(filter->Pause());
  if (FAILED(result.result())) {
    // A graph that cannot pause is left stopped.
    for (const ComRef<IBaseFilter>& filter : ordered)
      filter->Stop();
    SetState(State_Stopped);
    events_.StopCompletion();
    timeline_.Stop(ClockNow());
    return result.result();
  }
  // The graph counts as paused even when the result is S_FALSE, which means some filter is still
  // cueing. GetState can be used to wait for it.
  SetState(State_Paused);
  return result.result();
}

HRESULT FilterGraph::RunLocked(REFERENCE_TIME start) {
  if (state_ == State_Running)
    return S_OK;
  StateResult result;
  if (state_ == State_Stopped) {
    // Run from stopped pauses first: allocators commit, data is cued.
    result.Add(PauseLocked());
    if (FAILED(result.result()))
      return result.result();
  }
  FilterList ordered = DownstreamFirst(filters_.Snapshot());
  // The timeline turns the requested start, or a negative one, into a single time that all filters
  // receive; this is what keeps their streams in step.
  REFERENCE_TIME start_time = timeline_.Run(ClockNow(), start);
  StateResult run;
  for (const ComRef<IBaseFilter>& filter : ordered)
    run.Add(filter->Run(start_time));
  if (FAILED(run.result())) {
    SetState(State_Running);  // So StopLocked stops every filter.
    StopLocked();
    return run.result();
  }
  SetState(State_Running);
  // Merges the answers of both steps: S_FALSE from the pause and S_OK from the run give S_FALSE.
  result.Add(run.result());
  return result.result();
}

void FilterGraph::SetState(FILTER_STATE state) {
  state_ = state;
  // State is stored first, then the generation changes, so a renderer list cached under the old
  // number can be told from a current one.
  ++stop_generation_;
}

HRESULT FilterGraph::StopLocked() {
  // A graph already stopped returns here, so its position and its filters are left untouched.
  if (state_ == State_Stopped)
    return S_OK;
  // Where streaming will begin on the next run.
  REFERENCE_TIME position = CurrentPosition();
  FilterList ordered = DownstreamFirst(filters_.Snapshot());
  StateResult result;
  for (const ComRef<IBaseFilter>& filter : ordered)
    result.Add(filter->Stop());
  SetState(State_Stopped);
  events_.StopCompletion();
  timeline_.Stop(ClockNow());
  timeline_.Seek(position);
  // The sources are told too, so the next run starts there; nothing is
  // streaming, so nothing is flushed.
  LONGLONG current = position;
  SeekFilters(&current, AM_SEEKING_AbsolutePositioning, nullptr,
              AM_SEEKING_NoPositioning);
  // The graph is already marked stopped, so S_FALSE from a filter is reported as plain success;
  // failures pass through.
  return result.result() == S_FALSE ? S_OK : result.result();
}

// Runs without state_mutex_, because it may block for the whole timeout and other threads must
// still be able to change the state.
HRESULT FilterGraph::GetStateImpl(DWORD timeout_ms, FILTER_STATE* state) {
  if (!state)
    return E_POINTER;
  using Clock = std::chrono::steady_clock;
  // One deadline is shared by all filters instead of a full timeout for each. With 1000 ms, if the
  // first filter takes 700, the second may wait about 300; once the time is used up, the rest are
  // asked with a wait of 0.
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool intermediate = false;
  bool cant_cue = false;
  HRESULT failure = S_OK;
  for (const ComRef<IBaseFilter>& filter :
       DownstreamFirst(filters_.Snapshot())) {
    DWORD wait = INFINITE;
    // INFINITE is passed on unchanged; it is a marker, not a number of milliseconds to count down.
    if (timeout_ms != INFINITE) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - Clock::now())
                      .count();
      wait = left > 0 ? static_cast<DWORD>(left) : 0;
    }
    FILTER_STATE filter_state = State_Stopped;
    HRESULT hr = filter->GetState(wait, &filter_state);
    if (hr == VFW_S_STATE_INTERMEDIATE)
      intermediate = true;
    else if (hr == VFW_S_CANT_CUE)
      cant_cue = true;
    else if (FAILED(hr) && SUCCEEDED(failure))
      failure = hr;
  }
  *state = state_;
  if (FAILED(failure))
    return E_FAIL;
  if (intermediate)
    return VFW_S_STATE_INTERMEDIATE;
  return cant_cue ? VFW_S_CANT_CUE : S_OK;
}

// ---------------------------------------------------------------------------
// IMediaControl

STDMETHODIMP FilterGraph::Run() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  // A negative start leaves the choice of the start time to the graph.
  return RunLocked(-1);
}

STDMETHODIMP FilterGraph::Pause() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return PauseLocked();
}

STDMETHODIMP FilterGraph::Stop() {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return StopLocked();
}

STDMETHODIMP FilterGraph::GetState(LONG msTimeout, OAFilterState* pfs) {
  if (!pfs)
    return E_POINTER;
  // Goes through a local because OAFilterState and FILTER_STATE are different types. A negative
  // timeout, such as -1, waits without limit.
  FILTER_STATE state = State_Stopped;
  HRESULT hr = GetStateImpl(
      msTimeout < 0 ? INFINITE : static_cast<DWORD>(msTimeout), &state);
  *pfs = state;
  return hr;
}

STDMETHODIMP FilterGraph::RenderFile(BSTR) {
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::AddSourceFilter(BSTR, IDispatch** ppUnk) {
  if (ppUnk)
    *ppUnk = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::get_FilterCollection(IDispatch** ppUnk) {
  if (ppUnk)
    *ppUnk = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::get_RegFilterCollection(IDispatch** ppUnk) {
  if (ppUnk)
    *ppUnk = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FilterGraph::StopWhenReady() {
  {
    // This scope releases the lock before the wait, so another thread can still stop or run the
    // graph meanwhile.
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    HRESULT hr = PauseLocked();
    if (FAILED(hr))
      return hr;
  }
  FILTER_STATE state;
  // The answer is ignored on purpose of the stop: whether the filters cued, failed or ran out of
  // time, the graph is stopped next. If another thread has stopped it already, StopLocked just
  // returns S_OK.
  GetStateImpl(kCueTimeoutMs, &state);
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return StopLocked();
}

// ---------------------------------------------------------------------------
// IMediaEventEx / IMediaEventSink

STDMETHODIMP FilterGraph::GetEventHandle(OAEVENT* hEvent) {
  if (!hEvent)
    return E_POINTER;
  *hEvent = reinterpret_cast<OAEVENT>(events_.event_handle());
  return S_OK;
}

STDMETHODIMP FilterGraph::GetEvent(LONG* lEventCode,
                                   LONG_PTR* lParam1,
                                   LONG_PTR* lParam2,
                                   LONG msTimeout) {
  return events_.GetEvent(lEventCode, lParam1, lParam2, msTimeout);
}

STDMETHODIMP FilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  if (!pEvCode)
    return E_POINTER;
  // A paused graph is refused as well, since completion is awaited only while running. The wait
  // happens without state_mutex_, so another thread can stop the graph during it.
  if (state_ != State_Running) {
    *pEvCode = 0;
    return VFW_E_WRONG_STATE;
  }
  return events_.WaitForCompletion(msTimeout, pEvCode);
}

STDMETHODIMP FilterGraph::CancelDefaultHandling(LONG lEvCode) {
  return events_.CancelDefaultHandling(lEvCode);
}

STDMETHODIMP FilterGraph::RestoreDefaultHandling(LONG lEvCode) {
  return events_.RestoreDefaultHandling(lEvCode);
}

STDMETHODIMP FilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) {
  // No event queued here owns memory: parameters are values or pointers
  // the sender keeps.
  return S_OK;
}

STDMETHODIMP FilterGraph::SetNotifyWindow(OAHWND hwnd,
                                          LONG lMsg,
                                          LONG_PTR lInstanceData) {
  return events_.SetNotifyWindow(hwnd, lMsg, lInstanceData);
}

STDMETHODIMP FilterGraph::SetNotifyFlags(LONG lNoNotifyFlags) {
  return events_.SetNotifyFlags(lNoNotifyFlags);
}

STDMETHODIMP FilterGraph::GetNotifyFlags(LONG* lplNoNotifyFlags) {
  if (!lplNoNotifyFlags)
    return E_POINTER;
  *lplNoNotifyFlags = events_.notify_flags();
  return S_OK;
}

STDMETHODIMP FilterGraph::Notify(LONG EventCode,
                                 LONG_PTR EventParam1,
                                 LONG_PTR EventParam2) {
  // Takes no state_mutex_. Filters report from their streaming threads, and a state change holding
  // that mutex may be waiting for those very threads to finish.
  events_.Notify(EventCode, EventParam1, EventParam2);
  return S_OK;
}

// ---------------------------------------------------------------------------
// IMediaFilter

STDMETHODIMP FilterGraph::GetClassID(CLSID* pClassID) {
  if (!pClassID)
    return E_POINTER;
  *pClassID = CLSID_FilterGraph;
  return S_OK;
}

STDMETHODIMP FilterGraph::Run(REFERENCE_TIME tStart) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return RunLocked(tStart);
}

STDMETHODIMP FilterGraph::GetState(DWORD dwMilliSecsTimeout,
                                   FILTER_STATE* State) {
  return GetStateImpl(dwMilliSecsTimeout, State);
}

STDMETHODIMP FilterGraph::SetSyncSource(IReferenceClock* pClock) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  if (state_ != State_Stopped)
    return VFW_E_NOT_STOPPED;
  {
    std::lock_guard<std::mutex> clock_lock(clock_mutex_);
    // A null clock is accepted too. With the flag set, DistributeClock then passes null to the
    // filters and does not pick a default at the next start.
    clock_ = ComRef<IReferenceClock>(pClock);
    clock_set_by_application_ = true;
  }
  // The list needs no particular order here, because the clock is already decided.
  DistributeClock(filters_.Snapshot());
  return S_OK;
}

STDMETHODIMP FilterGraph::GetSyncSource(IReferenceClock** pClock) {
  if (!pClock)
    return E_POINTER;
  *pClock = clock().Detach();
  return S_OK;
}

// ---------------------------------------------------------------------------
// IBasicAudio: the audio renderer's.

HRESULT FilterGraph::ForEachBasicAudio(
    const std::function<HRESULT(IBasicAudio*)>& call,
    bool first_only) {
  // E_NOTIMPL stands for no answer yet, and is what a graph without an audio filter returns. The
  // first answer replaces it; after that a failure replaces a success but not the reverse, so
  // S_OK, E_FAIL, S_OK gives E_FAIL.
  HRESULT result = E_NOTIMPL;
  for (const ComRef<IBaseFilter>& filter : filters_.Snapshot()) {
    ComRef<IBasicAudio> audio =
        ComRef<IBasicAudio>::Query(filter.get(), IID_IBasicAudio);
    if (!audio)
      continue;
    HRESULT hr = call(audio.get());
    // Getters stop here, because further filters would overwrite the value already stored.
    if (first_only)
      return hr;
    if (result == E_NOTIMPL || (FAILED(hr) && SUCCEEDED(result)))
      result = hr;
  }
  return result;
}

STDMETHODIMP FilterGraph::put_Volume(LONG lVolume) {
  // Setters reach every filter with IBasicAudio, so several audio renderers get the same volume.
  // The lambda may capture by reference, as it is called before this method returns.
  return ForEachBasicAudio(
      [&](IBasicAudio* audio) { return audio->put_Volume(lVolume); }, false);
}

STDMETHODIMP FilterGraph::get_Volume(LONG* plVolume) {
  if (!plVolume)
    return E_POINTER;
  return ForEachBasicAudio(
      [&](IBasicAudio* audio) { return audio->get_Volume(plVolume); }, true);
}

STDMETHODIMP FilterGraph::put_Balance(LONG lBalance) {
  return ForEachBasicAudio(
      [&](IBasicAudio* audio) { return audio->put_Balance(lBalance); }, false);
}

STDMETHODIMP FilterGraph::get_Balance(LONG* plBalance) {
  if (!plBalance)
    return E_POINTER;
  return ForEachBasicAudio(
      [&](IBasicAudio* audio) { return audio->get_Balance(plBalance); }, true);
}

}  // namespace dshow
}  // namespace platform
