// Builds the filter graph of one medium from its source filter: splitter,
// decoders, the signal processing filter and an audio renderer (or a sink
// when the audio is only decoded), each taken from an ordered candidate list
// and joined with direct connections only. The filters enter the graph
// under fixed names by which the playback control finds them again.
// One builder per graph, used on one thread.

#ifndef KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_H_
#define KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_H_

#include <string>

#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/pin_enumeration.h"
#include "platform/dshow/dshow.h"

class ASPManager;
class FilterCandidates;
class GraphBuilderFilters;
struct IChannelSelect;
struct IGetAudioInfo;

// Names of the filters in a built graph.
extern const wchar_t kSourceFilterName[];          // "Source Filter"
extern const wchar_t kMediaSplitterName[];         // "Media Splitter"
extern const wchar_t kDecoderName[];               // "Decoder"
extern const wchar_t kStreamSelectorName[];        // "Stream Selector"
extern const wchar_t kASPFilterName[];             // "ASP Filter"
extern const wchar_t kAudioChannelSelectorName[];  // "Audio Channel Selector"
extern const wchar_t kMidiRendererName[];          // "MIDI Renderer"
extern const wchar_t kDecodedSinkRendererName[];   // "Decoded Sink Renderer"

// "<prefix> Renderer 0": "Audio Renderer 0", "Video Renderer 0".
std::wstring MakeRendererName(const wchar_t* prefix);

class GraphBuilder {
 public:
  // With the library's own candidate lists.
  GraphBuilder();
  // With |filters| (not owned; outlives the builder).
  explicit GraphBuilder(GraphBuilderFilters* filters);
  ~GraphBuilder();
  GraphBuilder(const GraphBuilder&) = delete;
  GraphBuilder& operator=(const GraphBuilder&) = delete;

  // Source, splitter, decoders, signal processing (when |manager| is given)
  // and the audio renderer. On success the builder keeps the graph and
  // |graph| receives it with a reference; a failure resets the builder.
  HRESULT BuildPlaybackGraph(IBaseFilter* source,
                             ASPManager* manager,
                             IFilterGraph** graph);
  // Source, splitter and, for the first audio stream, a decoder when needed
  // and |sink|. A failure resets the builder.
  HRESULT BuildDecodingGraph(IBaseFilter* source, IBaseFilter* sink);
  // Replaces the audio renderer after a device change; |device_missing|
  // (may be null) is set when no renderer could take its place.
  HRESULT RebuildAudioRenderer(bool* device_missing);
  // Rebuilds the audio end as channel selector, signal processing filter
  // and renderer.
  HRESULT InsertAudioProcessingFilters(ASPManager* manager);

  // Look-ups in the built graph.
  HRESULT FindStreamSelector(IAMStreamSelect** out);
  HRESULT FindChannelSelect(IChannelSelect** out);
  // From "Audio Renderer 0", else from "MIDI Renderer".
  HRESULT GetAudioRendererBasicAudio(IBasicAudio** out);
  // The splitter's first audio output pin's IGetAudioInfo.
  HRESULT GetSplitterAudioInfo(IGetAudioInfo** out);
  bool HasVideoRenderer();

  // Releases the graph and every filter in it.
  void Reset();
  IFilterGraph* graph() const { return graph_.get(); }

 private:
  HRESULT CreateGraph();
  ComPtr<IBaseFilter> FindFilter(const wchar_t* name);

  HRESULT ConnectSplitter(IPin* upstream, PinList* outputs);
  HRESULT TrySplitters(FilterCandidates* candidates,
                       bool lenient,
                       IPin* upstream,
                       PinList* outputs);
  HRESULT RenderSplitterOutputs(const PinList& outputs, ASPManager* manager);
  HRESULT ConnectDecoder(IPin* pin,
                         FilterCandidates* decoders,
                         ComPtr<IPin>* decoded);
  HRESULT ConnectAudioDecoder(IPin* pin, ComPtr<IPin>* decoded);
  HRESULT ConnectVideoDecoder(IPin* pin, ComPtr<IPin>* decoded);
  HRESULT ConnectMidiRenderer(IPin* pin);
  HRESULT RenderAudioPins(const PinList& audio_pins, ASPManager* manager);
  // |no_device| (may be null) is set when no renderer could be made.
  HRESULT RenderAudioChain(ASPManager* manager,
                           IPin* pin,
                           bool* no_device = nullptr);
  HRESULT InsertASPFilter(ASPManager* manager, IPin* in, ComPtr<IPin>* out);
  HRESULT ConnectAudioRenderer(IPin* upstream, bool* renderer_made);
  HRESULT ConnectDecodedSink(IPin* pin, IBaseFilter* sink);
  HRESULT DetachAudioRenderer(ComPtr<IPin>* upstream);

  // Adds |filter| as |name| and connects |upstream| to its first input pin.
  // A failed connection takes the filter out of the graph again.
  HRESULT AddAndConnect(IBaseFilter* filter,
                        const wchar_t* name,
                        IPin* upstream);

  GraphBuilderFilters* const filters_;
  ComPtr<IFilterGraph> graph_;
};

#endif  // KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_H_
