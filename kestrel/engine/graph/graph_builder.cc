/*
 * Builds and later alters DirectShow graphs by trying candidate filters in order until one
 * connects. A playback build runs from the source through a splitter, then an optional decoder and
 * signal processing filter, to a renderer; a decoding build ends in the caller's sink instead. All
 * methods work on the one graph in graph_, which CreateGraph replaces and a failed build drops.
 * The later changes and the interface lookups find their filters by the names given while
 * building, or by the shape of their pins.
 */
#include "kestrel/engine/graph/graph_builder.h"

#include <string.h>
#include <wchar.h>

#include <memory>

#include "kestrel/channel_select_interface.h"
#include "kestrel/engine/graph/filter_candidates.h"
#include "kestrel/engine/graph/graph_builder_filters.h"
#include "kestrel/engine/player/error_modules.h"
#include "kestrel/media/wave_splitter.h"
#include "kestrel/splitter_interfaces.h"

// These names are also lookup keys: the Find and Get methods below search the graph by them, so a
// filter must be added under the same constant that is used to find it.
const wchar_t kSourceFilterName[] = L"Source Filter";
const wchar_t kMediaSplitterName[] = L"Media Splitter";
const wchar_t kDecoderName[] = L"Decoder";
const wchar_t kStreamSelectorName[] = L"Stream Selector";
const wchar_t kASPFilterName[] = L"ASP Filter";
const wchar_t kAudioChannelSelectorName[] = L"Audio Channel Selector";
const wchar_t kMidiRendererName[] = L"MIDI Renderer";
const wchar_t kDecodedSinkRendererName[] = L"Decoded Sink Renderer";

namespace {

// clang-format off
DEFINE_GUID(kIIDVideoWindow, 0x56A868B4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
// clang-format on

// A candidate list hands out rows until it answers S_FALSE; a row that
// fails to create costs one call and the search goes on.
ComPtr<IBaseFilter> NextCandidate(FilterCandidates* candidates,
                                  bool* exhausted) {
  IBaseFilter* filter = nullptr;
  const HRESULT hr = candidates->Next(&filter);
  *exhausted = hr == S_FALSE;
  // A row that failed gives null with exhausted still false, so the callers' loops continue. Null
  // with exhausted set ends them.
  if (FAILED(hr) || *exhausted || !filter) {
    if (filter)
      filter->Release();
    return ComPtr<IBaseFilter>();
  }
  // The filter already carries the caller's reference, so the pointer takes it over instead of
  // adding another.
  return ComPtr<IBaseFilter>(filter, false);
}

// Whether the stream behind |pin| starts with a RIFF WAVE header.
bool IsRiffWave(IPin* pin) {
  IAsyncReader* reader = nullptr;
  if (!pin ||
      FAILED(pin->QueryInterface(IID_IAsyncReader,
                                 reinterpret_cast<void**>(&reader))) ||
      !reader) {
    return false;
  }
  BYTE head[12] = {};
  // Only a full read counts: a stream with fewer than 12 bytes is not taken for a WAVE file.
  const bool read = reader->SyncRead(0, sizeof(head), head) == S_OK;
  reader->Release();
  // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are left out of the
  // comparison.
  return read && memcmp(head, "RIFF", 4) == 0 &&
         memcmp(head + 8, "WAVE", 4) == 0;
}

ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  IPin* pin = nullptr;
  if (FAILED(FindFilterPin(filter, direction, &pin)))
    return ComPtr<IPin>();
  return ComPtr<IPin>(pin, false);
}

ComPtr<IPin> ConnectedPeer(IPin* pin) {
  IPin* peer = nullptr;
  if (FAILED(pin->ConnectedTo(&peer)))
    return ComPtr<IPin>();
  return ComPtr<IPin>(peer, false);
}

int CountPins(IBaseFilter* filter) {
  struct Counter : EnumHandler<IPin> {
    // Each pin arrives with a reference that has to be released here, since only the number is
    // kept.
    bool Handle(IPin* pin) override {
      pin->Release();
      ++count;
      return true;
    }
    int count = 0;
  } counter;
  EnumFilterPins(filter, nullptr, true, &counter);
  return counter.count;
}

// The cast hides a mismatch from the compiler, so iid must be the id of Interface.
template <typename Interface>
HRESULT QueryFace(IUnknown* object, REFIID iid, Interface** out) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

void ReportNoAudioDevice(HRESULT hr) {
  modularized_error::ErrorEventSource::GetInstance()->Report(
      std::make_shared<graph_builder_error::MyError>(
          graph_builder_error::kNoAudioDevice, hr, 0));
}

}  // namespace

std::wstring MakeRendererName(const wchar_t* prefix) {
  // The number is fixed, so L"Audio" gives "Audio Renderer 0". Adding and finding a renderer both
  // go through this function and must keep agreeing on the result.
  return std::wstring(prefix) + L" Renderer " + std::to_wstring(0);
}

GraphBuilder::GraphBuilder() : GraphBuilder(GraphBuilderFilters::Default()) {}

GraphBuilder::GraphBuilder(GraphBuilderFilters* filters) : filters_(filters) {}

GraphBuilder::~GraphBuilder() = default;

void GraphBuilder::Reset() {
  graph_.reset();
}

HRESULT GraphBuilder::CreateGraph() {
  // The old graph goes first, so after a failure graph_ is null rather than a leftover of the
  // previous build.
  Reset();
  IFilterGraph* graph = nullptr;
  HRESULT hr =
      CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IFilterGraph, reinterpret_cast<void**>(&graph));
  if (FAILED(hr))
    return hr;
  graph_ = ComPtr<IFilterGraph>(graph, false);
  return S_OK;
}

// Null stands both for a missing filter and for a missing graph. Callers that report the two
// differently test graph_ themselves before calling.
ComPtr<IBaseFilter> GraphBuilder::FindFilter(const wchar_t* name) {
  IBaseFilter* filter = nullptr;
  if (!graph_ || FAILED(graph_->FindFilterByName(name, &filter)))
    return ComPtr<IBaseFilter>();
  return ComPtr<IBaseFilter>(filter, false);
}

// Leaves the graph as it was on failure, which the candidate loops rely on: the next candidate
// finds upstream free and no rejected filter in the graph. The filter has to be added before
// ConnectDirect, because a graph connects only pins of filters it contains.
HRESULT GraphBuilder::AddAndConnect(IBaseFilter* filter,
                                    const wchar_t* name,
                                    IPin* upstream) {
  ComPtr<IPin> input = PinOf(filter, PINDIR_INPUT);
  if (!input)
    return E_FAIL;
  HRESULT hr = graph_->AddFilter(filter, name);
  if (FAILED(hr))
    return hr;
  hr = graph_->ConnectDirect(upstream, input.get(), nullptr);
  if (FAILED(hr))
    graph_->RemoveFilter(filter);
  return hr;
}

// Either hands out a complete graph or leaves none behind. The builder keeps its own reference
// next to the caller's, so the later methods work on the same graph.
HRESULT GraphBuilder::BuildPlaybackGraph(IBaseFilter* source,
                                         ASPManager* manager,
                                         IFilterGraph** graph) {
  if (!source || !graph)
    return E_POINTER;
  *graph = nullptr;
  HRESULT hr = CreateGraph();
  if (FAILED(hr))
    return hr;
  ComPtr<IPin> source_pin = PinOf(source, PINDIR_OUTPUT);
  if (!source_pin) {
    Reset();
    return E_FAIL;
  }
  hr = graph_->AddFilter(source, kSourceFilterName);
  if (SUCCEEDED(hr)) {
    // Scoped to this block so that the collected pins are released before the Reset below can drop
    // the graph.
    PinList outputs;
    hr = ConnectSplitter(source_pin.get(), &outputs);
    if (SUCCEEDED(hr))
      hr = RenderSplitterOutputs(outputs, manager);
  }
  if (FAILED(hr)) {
    Reset();
    return hr;
  }
  *graph = graph_.get();
  (*graph)->AddRef();
  return S_OK;
}

HRESULT GraphBuilder::ConnectSplitter(IPin* upstream, PinList* outputs) {
  FilterCandidatesPtr candidates = filters_->MakeSplitterCandidates();
  if (!candidates)
    return VFW_E_UNKNOWN_FILE_TYPE;
  // The module's splitters ahead of the WAVE splitter take Ogg, FLAC, MP4
  // and ASF, none of which is a RIFF WAVE file: loading the module (and
  // its many libraries) only to hear them refuse it cost more than the
  // rest of opening the file.
  if (IsRiffWave(upstream))
    candidates->PassOverModuleRowsAheadOf(&CreateWaveSplitter);
  // The strict round comes first so that a splitter that recognizes the stream wins over an
  // earlier row that would accept it only with detection switched off.
  HRESULT hr = TrySplitters(candidates.get(), false, upstream, outputs);
  if (FAILED(hr)) {
    // The lenient round asks every row, as it always has.
    candidates->PassOverModuleRowsAheadOf(nullptr);
    hr = TrySplitters(candidates.get(), true, upstream, outputs);
  }
  return hr;
}

HRESULT GraphBuilder::TrySplitters(FilterCandidates* candidates,
                                   bool lenient,
                                   IPin* upstream,
                                   PinList* outputs) {
  // The earlier round has run the list to its end; without this the lenient round would get
  // S_FALSE at once.
  candidates->Reset();
  for (bool exhausted = false; !exhausted;) {
    ComPtr<IBaseFilter> splitter = NextCandidate(candidates, &exhausted);
    if (!splitter)
      continue;
    if (lenient) {
      // The second round asks each splitter to accept what its strict
      // detection refused; one that cannot relax has nothing more to offer.
      IMediaTypeDetecting* detecting = nullptr;
      if (FAILED(
              QueryFace(splitter.get(), IID_IMediaTypeDetecting, &detecting)) ||
          !detecting) {
        continue;
      }
      // Has to happen before the connection attempt below, since that is where the splitter
      // accepts or refuses the stream.
      const HRESULT relaxed = detecting->SetMediaTypeDetecting(false);
      detecting->Release();
      if (FAILED(relaxed))
        continue;
    }
    if (FAILED(AddAndConnect(splitter.get(), kMediaSplitterName, upstream)))
      continue;
    outputs->clear();
    PinDirectionSelector output(PINDIR_OUTPUT);
    GeneralCollector<PinList> collector(outputs);
    EnumFilterPins(splitter.get(), &output, true, &collector);
    // A splitter that connects but shows no output pin leaves nothing to render. It is removed,
    // which frees upstream for the next row.
    if (!outputs->empty())
      return S_OK;
    graph_->RemoveFilter(splitter.get());
  }
  return VFW_E_UNKNOWN_FILE_TYPE;
}

// Looks at the first media type of each pin in order. Audio pins are collected and rendered
// together at the end, while a video or MIDI pin decides the result on the spot. Pins of other
// types are left unconnected.
HRESULT GraphBuilder::RenderSplitterOutputs(const PinList& outputs,
                                            ASPManager* manager) {
  PinList audio_pins;
  for (const ComPtr<IPin>& pin : outputs) {
    AM_MEDIA_TYPE* type = nullptr;
    HRESULT hr = GetFirstMediaType(pin.get(), &type);
    if (FAILED(hr))
      return hr;
    // Copied out because DeleteMediaType frees the structure.
    const GUID major = type->majortype;
    DeleteMediaType(type);
    if (IsEqualGUID(major, MEDIATYPE_Video)) {
      // Video is not played: a medium with a video stream does not open.
      ComPtr<IPin> decoded;
      hr = ConnectVideoDecoder(pin.get(), &decoded);
      // A decoder's error is passed on as it is, and a successful connection is turned into
      // E_FAIL.
      return FAILED(hr) ? hr : E_FAIL;
    }
    if (IsEqualGUID(major, MEDIATYPE_Audio)) {
      audio_pins.push_back(pin);
    } else if (IsEqualGUID(major, MEDIATYPE_Midi)) {
      // Returns at once, so audio pins collected before this one are not rendered.
      return ConnectMidiRenderer(pin.get());
    }
  }
  return RenderAudioPins(audio_pins, manager);
}

// Tries the rows in order and keeps the first decoder that both connects to pin and has an output.
// On success the decoder stays in the graph and decoded holds its output pin; when the list runs
// out the result is E_FAIL.
HRESULT GraphBuilder::ConnectDecoder(IPin* pin,
                                     FilterCandidates* decoders,
                                     ComPtr<IPin>* decoded) {
  decoders->Reset();
  for (bool exhausted = false; !exhausted;) {
    ComPtr<IBaseFilter> decoder = NextCandidate(decoders, &exhausted);
    if (!decoder)
      continue;
    if (FAILED(AddAndConnect(decoder.get(), kDecoderName, pin)))
      continue;
    *decoded = PinOf(decoder.get(), PINDIR_OUTPUT);
    if (*decoded)
      return S_OK;
    // Removing the decoder also disconnects pin, which the next row needs free.
    graph_->RemoveFilter(decoder.get());
  }
  return E_FAIL;
}

HRESULT GraphBuilder::ConnectAudioDecoder(IPin* pin, ComPtr<IPin>* decoded) {
  FilterCandidatesPtr decoders = filters_->MakeAudioDecoderCandidates();
  return decoders ? ConnectDecoder(pin, decoders.get(), decoded) : E_FAIL;
}

HRESULT GraphBuilder::ConnectVideoDecoder(IPin* pin, ComPtr<IPin>* decoded) {
  FilterCandidatesPtr decoders = filters_->MakeVideoDecoderCandidates();
  return decoders ? ConnectDecoder(pin, decoders.get(), decoded) : E_FAIL;
}

HRESULT GraphBuilder::ConnectMidiRenderer(IPin* pin) {
  IBaseFilter* created = nullptr;
  HRESULT hr = filters_->CreateMidiRenderer(&created);
  if (FAILED(hr))
    return hr;
  if (!created)
    return E_FAIL;
  // Takes over the reference from CreateMidiRenderer, so the filter is released on every return; a
  // successful AddFilter gives the graph its own.
  ComPtr<IBaseFilter> renderer(created, false);
  return AddAndConnect(renderer.get(), kMidiRendererName, pin);
}

// Brings the audio pins down to one and renders that. No pin is a success with nothing to do, one
// is used directly, two are decoded separately and joined by a stream switcher, and more are
// refused.
HRESULT GraphBuilder::RenderAudioPins(const PinList& audio_pins,
                                      ASPManager* manager) {
  if (audio_pins.empty())
    return S_OK;
  if (audio_pins.size() > 2)
    return VFW_E_UNSUPPORTED_AUDIO;

  ComPtr<IPin> pin = audio_pins.front();
  if (audio_pins.size() == 2) {
    IBaseFilter* created = nullptr;
    HRESULT hr = filters_->CreateStreamSwitcher(&created);
    if (FAILED(hr))
      return hr;
    if (!created)
      return E_FAIL;
    ComPtr<IBaseFilter> switcher(created, false);
    // Fetched before the switcher joins the graph, so a switcher without an output needs no
    // removal.
    ComPtr<IPin> switcher_output = PinOf(switcher.get(), PINDIR_OUTPUT);
    if (!switcher_output)
      return E_FAIL;
    hr = graph_->AddFilter(switcher.get(), kStreamSelectorName);
    if (FAILED(hr))
      return hr;
    for (const ComPtr<IPin>& audio_pin : audio_pins) {
      ComPtr<IPin> decoded;
      // Both streams get a decoder without a direct attempt first. A connected input is no longer
      // free, so the second pass finds the other one.
      hr = ConnectAudioDecoder(audio_pin.get(), &decoded);
      IPin* free_input = nullptr;
      if (SUCCEEDED(hr))
        hr = FindFreeInputPin(switcher.get(), &free_input);
      if (SUCCEEDED(hr)) {
        hr = graph_->ConnectDirect(decoded.get(), free_input, nullptr);
        free_input->Release();
      }
      if (FAILED(hr)) {
        // Only the switcher is taken out here. Decoders already connected stay until
        // BuildPlaybackGraph drops the whole graph on the error.
        graph_->RemoveFilter(switcher.get());
        return hr;
      }
    }
    // From here on the switcher's output is handled just like the only pin of a single-stream
    // medium.
    pin = switcher_output;
  }

  // Output that already carries PCM is processed as it is; anything else
  // gets a decoder first.
  bool no_device = false;
  // The first attempt, without a decoder. A signal processing filter that refuses the type makes
  // it fail with no_device still false, and the decoder below is then tried.
  HRESULT hr = RenderAudioChain(manager, pin.get(), &no_device);
  if (SUCCEEDED(hr))
    return hr;
  // Without an output device a decoder cannot help, and the pin is still
  // held by the signal processing filter: trying one would turn the missing
  // device into an unknown file type.
  if (no_device)
    return hr;
  ComPtr<IPin> decoded;
  if (FAILED(ConnectAudioDecoder(pin.get(), &decoded)))
    return VFW_E_UNKNOWN_FILE_TYPE;
  return RenderAudioChain(manager, decoded.get());
}

// Connects pin to a renderer, with signal processing in between where possible. no_device may be
// null; it is set to true only when no renderer was usable and is otherwise left alone, so the
// caller has to initialize it.
HRESULT GraphBuilder::RenderAudioChain(ASPManager* manager,
                                       IPin* pin,
                                       bool* no_device) {
  if (!graph_)
    return E_UNEXPECTED;
  ComPtr<IPin> processed;
  // S_FALSE passes the check below: processed is then pin itself and the renderer connects
  // straight to it.
  HRESULT hr = InsertASPFilter(manager, pin, &processed);
  if (FAILED(hr))
    return hr;
  bool renderer_made = false;
  hr = ConnectAudioRenderer(processed.get(), &renderer_made);
  // False covers an empty list, rows that could not be created and devices that could not be
  // opened. A renderer that merely refused the media type leaves it true, so no missing device is
  // reported for a stream that needs a decoder.
  if (!renderer_made) {
    ReportNoAudioDevice(hr);
    if (no_device)
      *no_device = true;
  }
  return hr;
}

// There are three outcomes: S_OK with the new filter's output in out, S_FALSE with in passed
// through, and an error when a filter was made but could not be used. Only the last one stops
// RenderAudioChain.
HRESULT GraphBuilder::InsertASPFilter(ASPManager* manager,
                                      IPin* in,
                                      ComPtr<IPin>* out) {
  if (!out)
    return E_POINTER;
  if (!manager) {
    *out = in;
    return S_FALSE;
  }
  if (!graph_)
    return E_UNEXPECTED;
  FilterCandidatesPtr candidates = filters_->MakeASPFilterCandidates(manager);
  bool connect_failed = false;
  if (candidates) {
    candidates->Reset();
    for (bool exhausted = false; !exhausted;) {
      ComPtr<IBaseFilter> filter = NextCandidate(candidates.get(), &exhausted);
      if (!filter)
        continue;
      if (FAILED(AddAndConnect(filter.get(), kASPFilterName, in))) {
        // Set only for a filter that exists. A row that could not be created skips this, so it
        // ends in S_FALSE and not in an unsupported type.
        connect_failed = true;
        continue;
      }
      *out = PinOf(filter.get(), PINDIR_OUTPUT);
      if (*out)
        return S_OK;
      graph_->RemoveFilter(filter.get());
      connect_failed = true;
    }
  }
  *out = in;
  // A filter that refuses the stream means it is not PCM yet; no filter at
  // all means the chain goes on without signal processing.
  return connect_failed ? VFW_E_UNSUPPORTED_AUDIO : S_FALSE;
}

HRESULT GraphBuilder::ConnectAudioRenderer(IPin* upstream,
                                           bool* renderer_made) {
  // Cleared before the early return below, so having no candidate list also counts as having no
  // device.
  if (renderer_made)
    *renderer_made = false;
  const std::wstring name = MakeRendererName(L"Audio");
  FilterCandidatesPtr candidates = filters_->MakeAudioRendererCandidates();
  if (!candidates)
    return E_FAIL;
  candidates->Reset();
  for (bool exhausted = false; !exhausted;) {
    ComPtr<IBaseFilter> renderer = NextCandidate(candidates.get(), &exhausted);
    if (!renderer)
      continue;
    // The candidates can share one name because a rejected renderer is removed before the next is
    // added. GetAudioRendererBasicAudio and InsertAudioProcessingFilters later look for that name.
    const HRESULT hr = AddAndConnect(renderer.get(), name.c_str(), upstream);
    // A renderer opens its device when it is connected: one whose device
    // cannot be opened (missing, busy) is as unusable as one that could
    // not be made.
    if (renderer_made && hr != VFW_E_NO_AUDIO_HARDWARE)
      *renderer_made = true;
    if (SUCCEEDED(hr))
      return hr;
  }
  // The errors of the single rows are not kept: the caller gets E_FAIL whatever the last renderer
  // answered, and learns the rest from renderer_made.
  return E_FAIL;
}

// Connects the first audio stream of the source to sink. The graph stays in graph_ and is not
// handed out; any failure drops it.
HRESULT GraphBuilder::BuildDecodingGraph(IBaseFilter* source,
                                         IBaseFilter* sink) {
  if (!source || !sink)
    return E_POINTER;
  HRESULT hr = CreateGraph();
  if (FAILED(hr))
    return hr;
  ComPtr<IPin> source_pin = PinOf(source, PINDIR_OUTPUT);
  hr = source_pin ? graph_->AddFilter(source, kSourceFilterName) : E_FAIL;
  PinList outputs;
  if (SUCCEEDED(hr))
    hr = ConnectSplitter(source_pin.get(), &outputs);
  if (SUCCEEDED(hr)) {
    for (const ComPtr<IPin>& pin : outputs) {
      AM_MEDIA_TYPE* type = nullptr;
      hr = GetFirstMediaType(pin.get(), &type);
      if (FAILED(hr))
        break;
      const bool audio = IsEqualGUID(type->majortype, MEDIATYPE_Audio);
      DeleteMediaType(type);
      if (!audio)
        continue;
      // The sink is offered the splitter's pin first. If it refuses, AddAndConnect has taken it
      // out of the graph again, so the same sink can be added a second time behind a decoder.
      hr = ConnectDecodedSink(pin.get(), sink);
      if (FAILED(hr)) {
        ComPtr<IPin> decoded;
        hr = ConnectAudioDecoder(pin.get(), &decoded);
        if (SUCCEEDED(hr))
          hr = ConnectDecodedSink(decoded.get(), sink);
      }
      // Only the first audio pin is used; the rest stay unconnected.
      break;
    }
  }
  // The splitter's pins go before the graph: a splitter may delete its
  // output pins when the graph disconnects it.
  outputs.clear();
  if (FAILED(hr)) {
    Reset();
    return hr;
  }
  return S_OK;
}

HRESULT GraphBuilder::ConnectDecodedSink(IPin* pin, IBaseFilter* sink) {
  return AddAndConnect(sink, kDecodedSinkRendererName, pin);
}

// Swaps the renderer while the filters ahead of it stay connected to each other. device_missing
// may be null and is only ever set to true, so the caller initializes it. When no new renderer
// connects, the old one is already gone from the graph.
HRESULT GraphBuilder::RebuildAudioRenderer(bool* device_missing) {
  if (!graph_)
    return E_POINTER;
  ComPtr<IPin> upstream;
  HRESULT hr = DetachAudioRenderer(&upstream);
  if (FAILED(hr))
    return hr;
  hr = ConnectAudioRenderer(upstream.get(), nullptr);
  if (FAILED(hr) && device_missing)
    *device_missing = true;
  return hr;
}

// Finds the renderer by its pins instead of its name, removes it and returns the output pin that
// fed it. The first match ends the search.
HRESULT GraphBuilder::DetachAudioRenderer(ComPtr<IPin>* upstream) {
  IEnumFilters* filters = nullptr;
  HRESULT hr = graph_->EnumFilters(&filters);
  if (FAILED(hr))
    return hr;
  if (!filters)
    return E_FAIL;
  ComPtr<IEnumFilters> hold(filters, false);
  IBaseFilter* raw = nullptr;
  while (filters->Next(1, &raw, nullptr) == S_OK && raw) {
    ComPtr<IBaseFilter> filter(raw, false);
    // The reference now belongs to filter; clearing raw keeps the loop condition from seeing an
    // old pointer after the next call.
    raw = nullptr;
    // The renderer is the filter whose one pin is an input.
    if (CountPins(filter.get()) != 1)
      continue;
    // A source filter can also have just one pin, but that is an output, so it is passed over
    // here.
    ComPtr<IPin> input = PinOf(filter.get(), PINDIR_INPUT);
    if (!input)
      continue;
    ComPtr<IPin> peer = ConnectedPeer(input.get());
    if (!peer)
      return E_FAIL;
    // A video renderer has a single input too. One that offers this interface is skipped, so that
    // only the sound output is detached.
    IUnknown* video_window = nullptr;
    if (SUCCEEDED(QueryFace(filter.get(), kIIDVideoWindow, &video_window))) {
      video_window->Release();
      continue;
    }
    // The peer had to be read before this: removing the filter breaks the connection, and the pin
    // could no longer tell what fed it.
    graph_->RemoveFilter(filter.get());
    *upstream = peer;
    return S_OK;
  }
  return E_FAIL;
}

// Rebuilds the end of a finished graph so that a channel selector sits ahead of the signal
// processing. A chain of decoder, signal processing filter and renderer becomes decoder, selector,
// new signal processing filter and new renderer. The checks down to the first RemoveFilter leave
// the graph unchanged when they fail.
HRESULT GraphBuilder::InsertAudioProcessingFilters(ASPManager* manager) {
  if (!graph_)
    return E_UNEXPECTED;
  const std::wstring renderer_name = MakeRendererName(L"Audio");
  ComPtr<IBaseFilter> renderer = FindFilter(renderer_name.c_str());
  if (!renderer)
    return VFW_E_NOT_FOUND;
  ComPtr<IPin> renderer_input = PinOf(renderer.get(), PINDIR_INPUT);
  if (!renderer_input)
    return E_FAIL;
  ComPtr<IPin> upstream = ConnectedPeer(renderer_input.get());
  if (!upstream)
    return VFW_E_NOT_CONNECTED;
  PIN_INFO pin_info = {};
  HRESULT hr = upstream->QueryPinInfo(&pin_info);
  if (FAILED(hr))
    return hr;
  if (!pin_info.pFilter)
    return E_FAIL;
  // QueryPinInfo returns the owning filter with a reference, which is taken over here.
  // QueryFilterInfo does the same for the graph, which is released below as graph_ already holds
  // it.
  ComPtr<IBaseFilter> upstream_filter(pin_info.pFilter, false);
  FILTER_INFO filter_info = {};
  hr = upstream_filter->QueryFilterInfo(&filter_info);
  if (FAILED(hr))
    return hr;
  if (filter_info.pGraph)
    filter_info.pGraph->Release();

  // An earlier signal processing filter goes; its input's peer feeds the
  // new chain.
  if (wcsncmp(filter_info.achName, kASPFilterName, 5) == 0) {
    // Only the first five characters, "ASP F", were compared, so a longer name with the same
    // beginning matches as well.
    ComPtr<IPin> asp_input = PinOf(upstream_filter.get(), PINDIR_INPUT);
    ComPtr<IPin> before =
        asp_input ? ConnectedPeer(asp_input.get()) : ComPtr<IPin>();
    if (!before)
      return E_FAIL;
    // Its input's peer is read above, while the connection still exists. Removing the filter then
    // frees that peer for the selector.
    graph_->RemoveFilter(upstream_filter.get());
    upstream = before;
  }
  // Frees upstream for the selector. From here the graph has no audio renderer until
  // RenderAudioChain connects a new one under the same name.
  graph_->RemoveFilter(renderer.get());

  IBaseFilter* created = nullptr;
  hr = filters_->CreateChannelSelect(&created);
  if (FAILED(hr))
    return hr;
  if (!created)
    return E_FAIL;
  ComPtr<IBaseFilter> selector(created, false);
  hr = AddAndConnect(selector.get(), kAudioChannelSelectorName, upstream.get());
  if (FAILED(hr))
    return hr;
  ComPtr<IPin> selector_output = PinOf(selector.get(), PINDIR_OUTPUT);
  // No flag is passed for a missing device: it is still reported as an error event, and the caller
  // gets only the result code.
  hr = selector_output ? RenderAudioChain(manager, selector_output.get())
                       : E_FAIL;
  // RenderAudioChain does not know the selector, so it is removed here, where it was added.
  if (FAILED(hr))
    graph_->RemoveFilter(selector.get());
  return hr;
}

HRESULT GraphBuilder::FindStreamSelector(IAMStreamSelect** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!graph_)
    return E_UNEXPECTED;
  // The filter exists only in a graph whose medium had two audio pins; with a single stream the
  // answer is VFW_E_NOT_FOUND.
  ComPtr<IBaseFilter> filter = FindFilter(kStreamSelectorName);
  return filter ? QueryFace(filter.get(), IID_IAMStreamSelect, out)
                : VFW_E_NOT_FOUND;
}

HRESULT GraphBuilder::FindChannelSelect(IChannelSelect** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!graph_)
    return E_UNEXPECTED;
  // Present only once InsertAudioProcessingFilters has succeeded, as no playback build adds this
  // filter.
  ComPtr<IBaseFilter> filter = FindFilter(kAudioChannelSelectorName);
  return filter ? QueryFace(filter.get(), IID_IChannelSelect, out)
                : VFW_E_NOT_FOUND;
}

HRESULT GraphBuilder::GetAudioRendererBasicAudio(IBasicAudio** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!graph_)
    return E_UNEXPECTED;
  ComPtr<IBaseFilter> filter = FindFilter(MakeRendererName(L"Audio").c_str());
  // A MIDI medium has no audio renderer under the usual name, so its own renderer supplies the
  // volume interface instead.
  if (!filter)
    filter = FindFilter(kMidiRendererName);
  return filter ? QueryFace(filter.get(), IID_IBasicAudio, out)
                : VFW_E_NOT_FOUND;
}

// Asks the splitter's audio pin, not the splitter itself, for the interface. The result carries
// its own reference, so it stays valid after the pin is released on return.
HRESULT GraphBuilder::GetSplitterAudioInfo(IGetAudioInfo** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  if (!graph_)
    return E_UNEXPECTED;
  ComPtr<IBaseFilter> splitter = FindFilter(kMediaSplitterName);
  if (!splitter)
    return E_FAIL;
  IPin* pin = nullptr;
  PinConnectionMajorTypeSelector audio(MEDIATYPE_Audio);
  SimpleCollector<IPin> collector(&pin);
  EnumFilterPins(splitter.get(), &audio, false, &collector);
  if (!pin)
    return E_FAIL;
  ComPtr<IPin> hold(pin, false);
  // A query that succeeds with a null pointer is treated as a failure, so S_OK guarantees a usable
  // pointer.
  if (FAILED(QueryFace(pin, IID_IGetAudioInfo, out)) || !*out) {
    *out = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

bool GraphBuilder::HasVideoRenderer() {
  // Looks for "Video Renderer 0". Without a graph FindFilter returns null, so the answer is false
  // and not an error.
  return FindFilter(MakeRendererName(L"Video").c_str()) != nullptr;
}
