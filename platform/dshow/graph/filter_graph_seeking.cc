// FilterGraph's IMediaSeeking: positions, duration and rate, passed to the
// renderers that seek and combined from their answers.

#include <algorithm>
#include <vector>

#include "platform/dshow/graph/filter_graph.h"
#include "platform/dshow/guids.h"

namespace platform {
namespace dshow {

// Answers IMediaSeeking calls on the graph by asking the filters that render streams and folding
// their answers into one. Distribute calls each renderer in turn and settles the result code,
// while the callers' lambdas gather the values. The current position is not asked of the
// renderers: it is read from timeline_ and capped by their stop position or duration. SetPositions
// and SetRate hold state_mutex_ and move the timeline only once the renderers have accepted.
// SeekingRenderers keeps its list for reuse outside the stopped state.
std::vector<ComRef<IMediaSeeking>> FilterGraph::SeekingRenderers() const {
  // Read before the state and the walk, so a stop counted later makes the check below fail and the
  // list is not kept.
  const unsigned generation = stop_generation_.load();
  const bool stopped = state_.load() == State_Stopped;
  unsigned version = 0;
  FilterList filters = filters_.Snapshot(&version);
  if (!stopped) {
    std::lock_guard<std::mutex> lock(seeking_cache_mutex_);
    // The version catches filters added or removed; the generation catches pins reconnected during
    // a stop, which can leave the filter list unchanged.
    if (seeking_cache_.valid && seeking_cache_.filters_version == version &&
        seeking_cache_.stop_generation == generation) {
      return seeking_cache_.renderers;
    }
  }
  std::vector<ComRef<IMediaSeeking>> renderers;
  for (const ComRef<IBaseFilter>& filter : filters) {
    // A filter that renders nothing is left out even if it offers IMediaSeeking, so it cannot
    // stretch the combined duration.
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
  // E_NOTIMPL also means that no renderer has given a usable answer yet. The first real failure
  // outranks any success, and the remaining renderers are still called: E_NOTIMPL, S_OK, E_FAIL
  // gives E_FAIL.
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
  // All bits set is the neutral start for the AND: 0x7 and 0x5 leave 0x5.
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
  // One answer is enough for S_OK here, even if another renderer failed.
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
      // The first answer replaces the starting 0; after that the longer wins, so 30 s and 60 s
      // give 60 s.
      longest = any ? std::max(longest, duration) : duration;
      any = true;
    }
    return stream_hr;
  });
  *pDuration = longest;
  // Unlike the capabilities, a real failure of one renderer is returned even when others answered.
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
  // The duration is asked for only when no stop position can be had. With neither, the timeline's
  // position is returned uncapped.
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
    // A null time stays null in the call below, so the renderer sees that this end is not being
    // moved.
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
  // Zero here means the position is left alone, and its pointer may then be null.
  const DWORD current_mode = dwCurrentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stop_mode = dwStopFlags & AM_SEEKING_PositioningBitsMask;
  if ((current_mode && !pCurrent) || (stop_mode && !pStop))
    return E_POINTER;
  if (current_mode == AM_SEEKING_IncrementalPositioning)
    return E_INVALIDARG;
  if (!current_mode && !stop_mode)
    return S_OK;

  // Held to the end, so a SetRate on another thread cannot fall between working out relative times
  // and moving the timeline.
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
    // Counts from the new start if this call moves it: current 10 s and *pStop 5 s give a stop at
    // 15 s.
    stop = (current_mode ? current : CurrentPosition()) + *pStop;
  }
  // The times are absolute by now, so the caller's mode is replaced. ReturnTime is held back
  // because the times are written back below.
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
    // Copied because SetState changes it before the restart below tests it.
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
      // Set up before the seek, so that completions from the restarted streams fall into the new
      // round.
      events_.StartCompletion(RenderedStreamsByRenderer(filters_.Snapshot()));
    }
    hr = SeekFilters(&current, current_flags, stop_mode ? &stop : nullptr,
                     stop_flags);
    if (SUCCEEDED(hr))
      timeline_.Seek(current);
    if (state == State_Running) {
      // Run even after a failed seek, so a running graph does not stay paused. The seek's error
      // outranks the restart's.
      HRESULT run = RunLocked(-1);
      if (FAILED(run) && SUCCEEDED(hr))
        hr = run;
    }
  }
  if (SUCCEEDED(hr)) {
    // The caller gets the absolute time back, even for a relative request.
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
    // The first renderer to succeed supplies both values; the S_OK for the others leaves the
    // recorded result alone.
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
  // Renderers that refuse the rate leave the timeline at the old one, so the position keeps the
  // pace they play at.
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
    // No flag for a first answer is needed: 0 is the floor.
    if (SUCCEEDED(stream_hr))
      longest = std::max(longest, preroll);
    return stream_hr;
  });
  *pllPreroll = longest;
  return hr;
}

}  // namespace dshow
}  // namespace platform
