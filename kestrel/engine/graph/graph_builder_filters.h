// Where a graph builder gets its filters from: the candidate lists and the
// few filters it makes by itself. The builder of a player uses the library's
// own lists; tests hand in lists of their own filters.

#ifndef KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_FILTERS_H_
#define KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_FILTERS_H_

#include "kestrel/engine/graph/filter_candidates.h"
#include "platform/dshow/dshow.h"

class ASPManager;

class GraphBuilderFilters {
 public:
  // The library's own lists and filters, for the life of the process.
  static GraphBuilderFilters* Default();

  GraphBuilderFilters();
  virtual ~GraphBuilderFilters();
  GraphBuilderFilters(const GraphBuilderFilters&) = delete;
  GraphBuilderFilters& operator=(const GraphBuilderFilters&) = delete;

  virtual FilterCandidatesPtr MakeSplitterCandidates();
  virtual FilterCandidatesPtr MakeAudioDecoderCandidates();
  virtual FilterCandidatesPtr MakeVideoDecoderCandidates();
  virtual FilterCandidatesPtr MakeASPFilterCandidates(ASPManager* manager);
  virtual FilterCandidatesPtr MakeAudioRendererCandidates();

  // The system MIDI renderer.
  virtual HRESULT CreateMidiRenderer(IBaseFilter** out);
  // The switcher between two decoded audio streams (two inputs, one output).
  virtual HRESULT CreateStreamSwitcher(IBaseFilter** out);
  // The in-place channel selector (one input, one output).
  virtual HRESULT CreateChannelSelect(IBaseFilter** out);
};

#endif  // KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_FILTERS_H_
