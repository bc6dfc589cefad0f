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

PlatformClassRegistrar registrar(CLSID_FilterGraph, &FilterGraph::Create);

// How long StopWhenReady lets the filters cue.
constexpr DWORD kCueTimeoutMs = 10000;

void DisconnectPins(IBaseFilter* filter) {
  for (const ComRef<IPin>& pin : FilterPins(filter)) {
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
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  FilterGraph* graph = new (std::nothrow) FilterGraph(outer);
  if (!graph)
    return E_OUTOFMEMORY;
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
  HRESULT hr = filters_.Add(pFilter, pName, &name);
  if (FAILED(hr))
    return hr;
  HRESULT joined = pFilter->JoinFilterGraph(AsFilterGraph(), name.c_str());
  if (FAILED(joined)) {
    filters_.Remove(pFilter);
    return joined;
  }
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
  ComRef<IBaseFilter> keep(pFilter);
  // A filter leaves a running graph stopped and with no connection.
  if (state_ != State_Stopped)
    pFilter->Stop();
  DisconnectPins(pFilter);
  pFilter->SetSyncSource(nullptr);
  {
    std::lock_guard<std::mutex> clock_lock(clock_mutex_);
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
  ComRef<IBaseFilter> upstream = PinOwner(ppinOut);
  ComRef<IBaseFilter> downstream = PinOwner(ppinIn);
  if (!upstream || !downstream || !filters_.Contains(upstream.get()) ||
      !filters_.Contains(downstream.get()))
    return VFW_E_NOT_IN_GRAPH;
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
  ComRef<IPin> peer = ConnectedPeer(ppin);
  if (!peer)
    return VFW_E_NOT_CONNECTED;
  ComRef<IPin> out(ppin);
  ComRef<IPin> in = peer;
  if (PinDirection(ppin) == PINDIR_INPUT)
    std::swap(out, in);
  out->Disconnect();
  in->Disconnect();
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

void FilterGraph::DistributeClock(const FilterList& ordered) {
  ComRef<IReferenceClock> chosen;
  {
    std::lock_guard<std::mutex> lock(clock_mutex_);
    if (!clock_set_by_application_) {
      // A renderer's clock first (it follows what is heard), then any
      // other filter's, else the system clock.
      ComRef<IReferenceClock> found;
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
        if (!system_clock_) {
          SystemClock::Create(
              nullptr, IID_IReferenceClock,
              reinterpret_cast<void**>(system_clock_.Receive()));
        }
        found = system_clock_;
      }
      clock_ = found;
    }
    chosen = clock_;
  }
  for (const ComRef<IBaseFilter>& filter : ordered)
    filter->SetSyncSource(chosen.get());
}

HRESULT FilterGraph::PauseLocked() {
  FilterList ordered = DownstreamFirst(filters_.Snapshot());
  const FILTER_STATE from = state_;
  if (from == State_Stopped) {
    DistributeClock(ordered);
    events_.StartCompletion(RenderedStreamsByRenderer(ordered));
  }
  timeline_.Pause(ClockNow());
  StateResult result;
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
  result.Add(run.result());
  return result.result();
}

void FilterGraph::SetState(FILTER_STATE state) {
  state_ = state;
  ++stop_generation_;
}

HRESULT FilterGraph::StopLocked() {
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
  return result.result() == S_FALSE ? S_OK : result.result();
}

HRESULT FilterGraph::GetStateImpl(DWORD timeout_ms, FILTER_STATE* state) {
  if (!state)
    return E_POINTER;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool intermediate = false;
  bool cant_cue = false;
  HRESULT failure = S_OK;
  for (const ComRef<IBaseFilter>& filter :
       DownstreamFirst(filters_.Snapshot())) {
    DWORD wait = INFINITE;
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
    std::lock_guard<std::recursive_mutex> lock(state_mutex_);
    HRESULT hr = PauseLocked();
    if (FAILED(hr))
      return hr;
  }
  FILTER_STATE state;
  GetStateImpl(kCueTimeoutMs, &state);
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  return StopLocked();
}

// ---------------------------------------------------------------------------
// IMediaSeeking

std::vector<ComRef<IMediaSeeking>> FilterGraph::SeekingRenderers() const {
  const unsigned generation = stop_generation_.load();
  const bool stopped = state_.load() == State_Stopped;
  unsigned version = 0;
  FilterList filters = filters_.Snapshot(&version);
  if (!stopped) {
    std::lock_guard<std::mutex> lock(seeking_cache_mutex_);
    if (seeking_cache_.valid && seeking_cache_.filters_version == version &&
        seeking_cache_.stop_generation == generation) {
      return seeking_cache_.renderers;
    }
  }
  std::vector<ComRef<IMediaSeeking>> renderers;
  for (const ComRef<IBaseFilter>& filter : filters) {
    if (RenderedStreams(filter.get()) == 0)
      continue;
    ComRef<IMediaSeeking> seeking =
        ComRef<IMediaSeeking>::Query(filter.get(), IID_IMediaSeeking);
    if (seeking)
      renderers.push_back(seeking);
  }
  // Kept only when nothing could have connected meanwhile: still out of
  // the stopped state it was in when the walk began.
  if (!stopped && stop_generation_.load() == generation) {
    std::lock_guard<std::mutex> lock(seeking_cache_mutex_);
    seeking_cache_ = {true, version, generation, renderers};
  }
  return renderers;
}

HRESULT FilterGraph::Distribute(
    const std::function<HRESULT(IMediaSeeking*)>& call) const {
  HRESULT result = E_NOTIMPL;
  for (const ComRef<IMediaSeeking>& seeking : SeekingRenderers()) {
    HRESULT hr = call(seeking.get());
    if (hr == E_NOTIMPL)
      continue;
    if (FAILED(hr)) {
      if (SUCCEEDED(result) || result == E_NOTIMPL)
        result = hr;
    } else if (result == E_NOTIMPL) {
      result = hr;
    }
  }
  return result;
}

STDMETHODIMP FilterGraph::GetCapabilities(DWORD* pCapabilities) {
  if (!pCapabilities)
    return E_POINTER;
  DWORD all = ~0u;
  bool any = false;
  HRESULT hr = Distribute([&](IMediaSeeking* seeking) {
    DWORD caps = 0;
    HRESULT stream_hr = seeking->GetCapabilities(&caps);
    if (SUCCEEDED(stream_hr)) {
      all &= caps;  // What every stream can do.
      any = true;
    }
    return stream_hr;
  });
  *pCapabilities = any ? all : 0;
  return any ? S_OK : hr;
}

STDMETHODIMP FilterGraph::GetDuration(LONGLONG* pDuration) {
  if (!pDuration)
    return E_POINTER;
  LONGLONG longest = 0;
  bool any = false;
  HRESULT hr = Distribute([&](IMediaSeeking* seeking) {
    LONGLONG duration = 0;
    HRESULT stream_hr = seeking->GetDuration(&duration);
    if (SUCCEEDED(stream_hr)) {
      longest = any ? std::max(longest, duration) : duration;
      any = true;
    }
    return stream_hr;
  });
  *pDuration = longest;
  return any && SUCCEEDED(hr) ? S_OK : hr;
}

STDMETHODIMP FilterGraph::GetStopPosition(LONGLONG* pStop) {
  if (!pStop)
    return E_POINTER;
  LONGLONG latest = 0;
  bool any = false;
  HRESULT hr = Distribute([&](IMediaSeeking* seeking) {
    LONGLONG stop = 0;
    HRESULT stream_hr = seeking->GetStopPosition(&stop);
    if (SUCCEEDED(stream_hr)) {
      latest = any ? std::max(latest, stop) : stop;
      any = true;
    }
    return stream_hr;
  });
  *pStop = latest;
  return any && SUCCEEDED(hr) ? S_OK : hr;
}

REFERENCE_TIME FilterGraph::CurrentPosition() {
  REFERENCE_TIME position = timeline_.Position(ClockNow());
  LONGLONG stop = 0;
  bool has_stop =
      SUCCEEDED(GetStopPosition(&stop)) || SUCCEEDED(GetDuration(&stop));
  if (has_stop) {
    // Once every stream has completed, all there was to play has played.
    if (events_.AllStreamsComplete() || position > stop)
      position = stop;
  }
  return position;
}

STDMETHODIMP FilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
  if (!pCurrent)
    return E_POINTER;
  *pCurrent = CurrentPosition();
  return S_OK;
}

HRESULT FilterGraph::SeekFilters(LONGLONG* current,
                                 DWORD current_flags,
                                 LONGLONG* stop,
                                 DWORD stop_flags) {
  return Distribute([&](IMediaSeeking* seeking) {
    // Each renderer gets its own copy: it may write times back.
    LONGLONG current_copy = current ? *current : 0;
    LONGLONG stop_copy = stop ? *stop : 0;
    return seeking->SetPositions(current ? &current_copy : nullptr,
                                 current_flags, stop ? &stop_copy : nullptr,
                                 stop_flags);
  });
}

STDMETHODIMP FilterGraph::SetPositions(LONGLONG* pCurrent,
                                       DWORD dwCurrentFlags,
                                       LONGLONG* pStop,
                                       DWORD dwStopFlags) {
  const DWORD current_mode = dwCurrentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stop_mode = dwStopFlags & AM_SEEKING_PositioningBitsMask;
  if ((current_mode && !pCurrent) || (stop_mode && !pStop))
    return E_POINTER;
  if (current_mode == AM_SEEKING_IncrementalPositioning)
    return E_INVALIDARG;
  if (!current_mode && !stop_mode)
    return S_OK;

  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  // The renderers are given absolute times, worked out here once.
  LONGLONG current = 0;
  if (current_mode == AM_SEEKING_AbsolutePositioning)
    current = *pCurrent;
  else if (current_mode == AM_SEEKING_RelativePositioning)
    current = CurrentPosition() + *pCurrent;
  LONGLONG stop = 0;
  if (stop_mode == AM_SEEKING_AbsolutePositioning) {
    stop = *pStop;
  } else if (stop_mode == AM_SEEKING_RelativePositioning) {
    LONGLONG old_stop = 0;
    GetStopPosition(&old_stop);
    stop = old_stop + *pStop;
  } else if (stop_mode == AM_SEEKING_IncrementalPositioning) {
    stop = (current_mode ? current : CurrentPosition()) + *pStop;
  }
  const DWORD pass_flags_mask =
      ~(AM_SEEKING_PositioningBitsMask | AM_SEEKING_ReturnTime);
  const DWORD absolute = AM_SEEKING_AbsolutePositioning;
  const DWORD none = AM_SEEKING_NoPositioning;
  const DWORD current_flags =
      current_mode ? (absolute | (dwCurrentFlags & pass_flags_mask)) : none;
  const DWORD stop_flags =
      stop_mode ? (absolute | (dwStopFlags & pass_flags_mask)) : none;

  HRESULT hr;
  if (!current_mode) {
    // Only the end moves: nothing is flushed, nothing restarts.
    hr = SeekFilters(nullptr, AM_SEEKING_NoPositioning, &stop, stop_flags);
  } else {
    const FILTER_STATE state = state_;
    // A running graph is paused for the seek and run again from stream
    // time 0; the renderers' end-of-stream state goes with the flush.
    if (state == State_Running) {
      timeline_.Pause(ClockNow());
      for (const ComRef<IBaseFilter>& filter :
           DownstreamFirst(filters_.Snapshot()))
        filter->Pause();
      SetState(State_Paused);
    }
    if (state != State_Stopped) {
      events_.StartCompletion(RenderedStreamsByRenderer(filters_.Snapshot()));
    }
    hr = SeekFilters(&current, current_flags, stop_mode ? &stop : nullptr,
                     stop_flags);
    if (SUCCEEDED(hr))
      timeline_.Seek(current);
    if (state == State_Running) {
      HRESULT run = RunLocked(-1);
      if (FAILED(run) && SUCCEEDED(hr))
        hr = run;
    }
  }
  if (SUCCEEDED(hr)) {
    if (current_mode && (dwCurrentFlags & AM_SEEKING_ReturnTime))
      *pCurrent = current;
    if (stop_mode && (dwStopFlags & AM_SEEKING_ReturnTime))
      *pStop = stop;
  }
  return hr;
}

STDMETHODIMP FilterGraph::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
  if (pCurrent)
    *pCurrent = CurrentPosition();
  if (pStop)
    return GetStopPosition(pStop);
  return S_OK;
}

STDMETHODIMP FilterGraph::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
  bool done = false;
  return Distribute([&](IMediaSeeking* seeking) {
    if (done)
      return S_OK;
    HRESULT hr = seeking->GetAvailable(pEarliest, pLatest);
    done = SUCCEEDED(hr);
    return hr;
  });
}

STDMETHODIMP FilterGraph::SetRate(double dRate) {
  if (dRate == 0.0)
    return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(state_mutex_);
  HRESULT hr = Distribute(
      [&](IMediaSeeking* seeking) { return seeking->SetRate(dRate); });
  if (SUCCEEDED(hr))
    timeline_.SetRate(dRate, ClockNow());
  return hr;
}

STDMETHODIMP FilterGraph::GetRate(double* pdRate) {
  if (!pdRate)
    return E_POINTER;
  *pdRate = timeline_.rate();
  return S_OK;
}

STDMETHODIMP FilterGraph::GetPreroll(LONGLONG* pllPreroll) {
  if (!pllPreroll)
    return E_POINTER;
  LONGLONG longest = 0;
  HRESULT hr = Distribute([&](IMediaSeeking* seeking) {
    LONGLONG preroll = 0;
    HRESULT stream_hr = seeking->GetPreroll(&preroll);
    if (SUCCEEDED(stream_hr))
      longest = std::max(longest, preroll);
    return stream_hr;
  });
  *pllPreroll = longest;
  return hr;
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
    clock_ = ComRef<IReferenceClock>(pClock);
    clock_set_by_application_ = true;
  }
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
  HRESULT result = E_NOTIMPL;
  for (const ComRef<IBaseFilter>& filter : filters_.Snapshot()) {
    ComRef<IBasicAudio> audio =
        ComRef<IBasicAudio>::Query(filter.get(), IID_IBasicAudio);
    if (!audio)
      continue;
    HRESULT hr = call(audio.get());
    if (first_only)
      return hr;
    if (result == E_NOTIMPL || (FAILED(hr) && SUCCEEDED(result)))
      result = hr;
  }
  return result;
}

STDMETHODIMP FilterGraph::put_Volume(LONG lVolume) {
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
