// Filters for graph builder tests: stub filters whose pins accept and offer
// the media types a test gives them, candidate lists of such stubs that log
// which rows were made, and a GraphBuilderFilters that serves those lists.

#ifndef KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_TEST_UTIL_H_
#define KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_TEST_UTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "kestrel/engine/graph/graph_builder_filters.h"
#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/lock_holder.h"
#include "kestrel/splitter_interfaces.h"

namespace graph_test {

// Stream kinds of the stub pins.
enum class Kind { kStream, kPcm, kCompressed, kVideo, kMidi };

// The media type of |kind|; PCM carries a 16-bit stereo WAVE format block.
CMediaType MakeType(Kind kind, const GUID& stream_subtype = GUID_NULL);

struct StubSpec {
  std::wstring label;  // Read back through QueryVendorInfo.
  std::vector<Kind> inputs;
  std::vector<Kind> outputs;
  // Stream inputs accept only this subtype (GUID_NULL: any).
  GUID stream_subtype = GUID_NULL;
  // Output pins show only once the first input is connected.
  bool outputs_after_connect = false;
  // Answers IMediaTypeDetecting; with |strict| it refuses its input until
  // detection is switched off.
  bool detecting = false;
  bool strict = false;
  // The row fails to create.
  bool fails = false;
};

class StubFilter : public LockHolder,
                   public base_classes_port::BaseFilter,
                   public IMediaTypeDetecting {
 public:
  explicit StubFilter(const StubSpec& spec);
  ~StubFilter() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* vendor_info) override;
  STDMETHODIMP SetMediaTypeDetecting(bool on) override;
  STDMETHODIMP_(bool) IsMediaTypeDetecting() override { return detecting_on_; }

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  const StubSpec& spec() const { return spec_; }
  bool Accepts(Kind kind, const CMediaType* type) const;

  // With one reference.
  static IBaseFilter* Create(const StubSpec& spec);

 private:
  class InputPin;
  class OutputPin;

  const StubSpec spec_;
  bool detecting_on_ = true;
  std::vector<std::unique_ptr<CBasePin>> inputs_;
  std::vector<std::unique_ptr<CBasePin>> outputs_;
};

// The label of |filter| (empty when it is no stub).
std::wstring LabelOf(IBaseFilter* filter);

// Rows of stubs; every row asked for is logged (its label) in |log|.
class StubCandidates : public FilterCandidates {
 public:
  StubCandidates(std::vector<StubSpec> rows, std::vector<std::wstring>* log);
  HRESULT Next(IBaseFilter** out) override;

 private:
  const std::vector<StubSpec> rows_;
  std::vector<std::wstring>* const log_;
};

// Serves stub lists; the signal processing list stays the library's own
// (the real filter over the manager).
class StubGraphFilters : public GraphBuilderFilters {
 public:
  StubGraphFilters();
  ~StubGraphFilters() override;

  FilterCandidatesPtr MakeSplitterCandidates() override;
  FilterCandidatesPtr MakeAudioDecoderCandidates() override;
  FilterCandidatesPtr MakeVideoDecoderCandidates() override;
  FilterCandidatesPtr MakeAudioRendererCandidates() override;
  HRESULT CreateMidiRenderer(IBaseFilter** out) override;
  HRESULT CreateStreamSwitcher(IBaseFilter** out) override;
  HRESULT CreateChannelSelect(IBaseFilter** out) override;

  std::vector<StubSpec> splitters;
  std::vector<StubSpec> audio_decoders;
  std::vector<StubSpec> video_decoders;
  std::vector<StubSpec> renderers;
  StubSpec midi_renderer;
  StubSpec stream_switcher;
  StubSpec channel_select;
  // Labels of every row and filter asked for, in order.
  std::vector<std::wstring> log;
};

// A decoder from |in| to PCM, a PCM renderer and such, by label.
StubSpec Splitter(const std::wstring& label,
                  const GUID& accepts,
                  std::vector<Kind> outputs);
StubSpec Decoder(const std::wstring& label, Kind in, Kind out);
StubSpec Renderer(const std::wstring& label, Kind in);
StubSpec Failing(const std::wstring& label);

// The stub source: one stream output of |subtype|.
IBaseFilter* CreateSource(const GUID& subtype);

// Names of the filters in |graph|, sorted.
std::vector<std::wstring> FilterNames(IFilterGraph* graph);
// The graph name of the filter connected downstream of output pin |index|
// of the filter named |name|; empty when there is none.
std::wstring DownstreamOf(IFilterGraph* graph,
                          const std::wstring& name,
                          int index = 0);
// The label of the filter named |name|; empty when it is not in the graph.
std::wstring LabelIn(IFilterGraph* graph, const std::wstring& name);

}  // namespace graph_test

#endif  // KESTREL_ENGINE_GRAPH_GRAPH_BUILDER_TEST_UTIL_H_
