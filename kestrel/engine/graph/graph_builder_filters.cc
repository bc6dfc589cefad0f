#include "kestrel/engine/graph/graph_builder_filters.h"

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

// The stream switcher and the channel selector join here once their filters
// are built into the library; until then a medium with two audio streams
// and the channel selection cannot be built.
HRESULT GraphBuilderFilters::CreateStreamSwitcher(IBaseFilter** out) {
  *out = nullptr;
  return E_NOTIMPL;
}

HRESULT GraphBuilderFilters::CreateChannelSelect(IBaseFilter** out) {
  *out = nullptr;
  return E_NOTIMPL;
}
