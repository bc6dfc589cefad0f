/*
 * Supplies the production set of filters and candidate lists for graph building, from one shared
 * object. The lists come either from library factory functions or from list objects made here. The
 * MIDI renderer is created through COM, while the stream switcher and the channel selector are
 * constructed directly and go through one helper that settles their reference count.
 */
#include "kestrel/engine/graph/graph_builder_filters.h"

#include <new>

#include "kestrel/media/channel_select.h"
#include "kestrel/media/simple_stream_switcher.h"

namespace {

// Hands out a filter made here with one reference on its IBaseFilter.
// A construction failure in |made| frees the filter.
template <typename Filter>
HRESULT MakeFilter(Filter* filter, HRESULT made, IBaseFilter** out) {
  *out = nullptr;
  // After a failed allocation the constructor never ran, so |made| still holds S_OK and only the
  // null pointer shows the failure.
  if (!filter)
    return E_OUTOFMEMORY;
  // A new base-class filter starts at zero references. This one keeps it alive during the query:
  // on success the count goes 1, 2, then 1 for the caller; on failure the release below drops it
  // to 0 and deletes it.
  filter->NonDelegatingAddRef();
  HRESULT hr = FAILED(made)
                   ? made
                   : filter->NonDelegatingQueryInterface(
                         IID_IBaseFilter, reinterpret_cast<void**>(out));
  filter->NonDelegatingRelease();
  return hr;
}

}  // namespace

// static
GraphBuilderFilters* GraphBuilderFilters::Default() {
  // Holds no state, so one object serves every thread.
  static GraphBuilderFilters filters;
  return &filters;
}

GraphBuilderFilters::GraphBuilderFilters() = default;

GraphBuilderFilters::~GraphBuilderFilters() = default;

FilterCandidatesPtr GraphBuilderFilters::MakeSplitterCandidates() {
  FilterCandidatesPtr list;
  CreateSplitterCandidates(&list);
  return list;
}

FilterCandidatesPtr GraphBuilderFilters::MakeAudioDecoderCandidates() {
  return new AudioDecoderCandidates;
}

FilterCandidatesPtr GraphBuilderFilters::MakeVideoDecoderCandidates() {
  return new VideoDecoderCandidates;
}

FilterCandidatesPtr GraphBuilderFilters::MakeASPFilterCandidates(
    ASPManager* manager) {
  FilterCandidatesPtr list;
  CreateASPFilterCandidates(manager, &list);
  return list;
}

FilterCandidatesPtr GraphBuilderFilters::MakeAudioRendererCandidates() {
  FilterCandidatesPtr list;
  CreateAudioRendererCandidates(&list);
  return list;
}

HRESULT GraphBuilderFilters::CreateMidiRenderer(IBaseFilter** out) {
  return CoCreateInstance(CLSID_AVIMIDIRender, nullptr, CLSCTX_INPROC_SERVER,
                          IID_IBaseFilter, reinterpret_cast<void**>(out));
}

HRESULT GraphBuilderFilters::CreateStreamSwitcher(IBaseFilter** out) {
  HRESULT hr = S_OK;
  // Constructed in its own statement so that |hr| is read for MakeFilter only after the
  // constructor has written it.
  auto* switcher = new (std::nothrow) SimpleStreamSwitcher(&hr);
  return MakeFilter(switcher, hr, out);
}

HRESULT GraphBuilderFilters::CreateChannelSelect(IBaseFilter** out) {
  HRESULT hr = S_OK;
  auto* selector = new (std::nothrow) ChannelSelect(&hr);
  return MakeFilter(selector, hr, out);
}
