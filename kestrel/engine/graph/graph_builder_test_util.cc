/*
 * Stub DirectShow filters and candidate lists that let graph building be tested without real
 * codecs or devices. A spec describes each stub: its pins, the types it accepts and whether its
 * creation fails. The candidate lists turn specs into filters one by one and write each label to a
 * shared log, so a test can see what was tried and in which order. The helpers at the end read a
 * finished graph back as plain strings: filter names, neighbours and the labels of the stubs that
 * were chosen.
 */
#include "kestrel/engine/graph/graph_builder_test_util.h"

#include <algorithm>

#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/pin_enumeration.h"

namespace graph_test {

namespace {

// clang-format off
DEFINE_GUID(kCompressedSubtype, 0x7A1E0C55, 0x3B2D, 0x4F60, 0x9C, 0x11, 0x5E, 0x42, 0x8D, 0x01, 0xAA, 0x37);
// clang-format on

HRESULT CopyText(const std::wstring& text, LPWSTR* out) {
  // Counts the terminator, which the copy below includes. The memory comes from the COM task
  // allocator because the receiver frees it with CoTaskMemFree, as LabelOf does.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*out)
    return E_OUTOFMEMORY;
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

ComPtr<IBaseFilter> Find(IFilterGraph* graph, const std::wstring& name) {
  IBaseFilter* filter = nullptr;
  if (FAILED(graph->FindFilterByName(name.c_str(), &filter)))
    return ComPtr<IBaseFilter>();
  // FindFilterByName has already added a reference for the caller.
  return ComPtr<IBaseFilter>(filter, false);
}

}  // namespace

// |stream_subtype| matters only for kStream. Video and MIDI types keep a null subtype, which
// StubFilter::Accepts reads as any subtype.
CMediaType MakeType(Kind kind, const GUID& stream_subtype) {
  CMediaType type;
  switch (kind) {
    case Kind::kStream:
      type.SetType(&MEDIATYPE_Stream);
      type.SetSubtype(&stream_subtype);
      break;
    case Kind::kPcm: {
      type.SetType(&MEDIATYPE_Audio);
      type.SetSubtype(&MEDIASUBTYPE_PCM);
      type.SetFormatType(&FORMAT_WaveFormatEx);
      WAVEFORMATEX format = {};
      format.wFormatTag = WAVE_FORMAT_PCM;
      format.nChannels = 2;
      format.nSamplesPerSec = 44100;
      format.wBitsPerSample = 16;
      // 2 channels of 16 bits make 2 * 2 = 4 bytes a frame, hence 44100 * 4 = 176400 bytes a
      // second.
      format.nBlockAlign = 4;
      format.nAvgBytesPerSec = 44100 * 4;
      type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof(format));
      break;
    }
    case Kind::kCompressed:
      type.SetType(&MEDIATYPE_Audio);
      type.SetSubtype(&kCompressedSubtype);
      break;
    case Kind::kVideo:
      type.SetType(&MEDIATYPE_Video);
      break;
    case Kind::kMidi:
      type.SetType(&MEDIATYPE_Midi);
      break;
  }
  return type;
}

// Leaves the decision to the filter, since the answer can change with the filter's detecting
// state. S_FALSE is a refusal here: the base pin takes only S_OK as acceptance.
class StubFilter::InputPin : public base_classes_port::BaseInputPin {
 public:
  InputPin(StubFilter* filter, Kind kind, HRESULT* hr)
      : BaseInputPin(L"stub input", filter, filter->filter_lock(), hr),
        owner_(filter),
        kind_(kind) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return owner_->Accepts(kind_, type) ? S_OK : S_FALSE;
  }

 private:
  StubFilter* const owner_;
  const Kind kind_;
};

// Offers exactly one media type, fixed at construction, but checks a proposed type by major type
// only. The subtype is left for the receiving pin to judge.
class StubFilter::OutputPin : public base_classes_port::BaseOutputPin {
 public:
  OutputPin(StubFilter* filter, Kind kind, HRESULT* hr)
      : BaseOutputPin(L"stub output", filter, filter->filter_lock(), hr),
        type_(MakeType(kind, filter->spec().stream_subtype)) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    return IsEqualGUID(*type->Type(), *type_.Type()) ? S_OK : S_FALSE;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    // Position 0 is the only type; the status for higher positions ends the enumeration.
    if (position < 0)
      return E_INVALIDARG;
    if (position > 0)
      return VFW_S_NO_MORE_ITEMS;
    *type = type_;
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator,
                           ALLOCATOR_PROPERTIES* request) override {
    // One buffer of 4096 bytes, alignment 1 and no prefix.
    ALLOCATOR_PROPERTIES wanted = {1, 4096, 1, 0}, actual = {};
    return allocator->SetProperties(&wanted, &actual);
  }

 private:
  const CMediaType type_;
};

// Pins are created in spec order, inputs and outputs apart; GetPin derives its numbering from that
// order.
StubFilter::StubFilter(const StubSpec& spec)
    : BaseFilter(L"StubFilter", nullptr, filter_lock()), spec_(spec) {
  HRESULT hr = S_OK;
  for (Kind kind : spec_.inputs)
    inputs_.push_back(std::make_unique<InputPin>(this, kind, &hr));
  for (Kind kind : spec_.outputs)
    outputs_.push_back(std::make_unique<OutputPin>(this, kind, &hr));
}

StubFilter::~StubFilter() = default;

// static
IBaseFilter* StubFilter::Create(const StubSpec& spec) {
  auto* filter = new StubFilter(spec);
  // The object starts at zero references, so this one becomes the caller's.
  filter->NonDelegatingAddRef();
  return filter;
}

// The class always implements IMediaTypeDetecting but admits to it only when the spec asks for it,
// so one class can play filters with and without the interface.
STDMETHODIMP StubFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (spec_.detecting && IsEqualIID(riid, IID_IMediaTypeDetecting))
    return GetInterface(static_cast<IMediaTypeDetecting*>(this), ppv);
  return BaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP StubFilter::QueryVendorInfo(LPWSTR* vendor_info) {
  return vendor_info ? CopyText(spec_.label, vendor_info) : E_POINTER;
}

STDMETHODIMP StubFilter::SetMediaTypeDetecting(bool on) {
  detecting_on_ = on;
  return S_OK;
}

// A strict stub refuses every type while detecting is on. Otherwise the major type must match, and
// the subtype too unless the wanted one is null: a kVideo pin takes any video subtype, a kPcm pin
// only PCM audio.
bool StubFilter::Accepts(Kind kind, const CMediaType* type) const {
  if (spec_.strict && detecting_on_)
    return false;
  const CMediaType wanted = MakeType(kind, spec_.stream_subtype);
  if (!IsEqualGUID(*type->Type(), *wanted.Type()))
    return false;
  return IsEqualGUID(*wanted.Subtype(), GUID_NULL) ||
         IsEqualGUID(*type->Subtype(), *wanted.Subtype());
}

// With |outputs_after_connect| the outputs stay hidden until the first input is connected, as with
// a splitter that must see its stream first. One input and two outputs count as 1 pin before the
// connection and 3 after it.
int StubFilter::GetPinCount() {
  const bool outputs_shown = !spec_.outputs_after_connect ||
                             (!inputs_.empty() && inputs_[0]->IsConnected());
  return static_cast<int>(inputs_.size() +
                          (outputs_shown ? outputs_.size() : 0));
}

// Inputs are numbered first, then outputs. With one input and two outputs, pin 2 is outputs_[2 -
// 1], the second output. The bound comes from GetPinCount, so hidden outputs cannot be reached.
CBasePin* StubFilter::GetPin(int n) {
  if (n < 0 || n >= GetPinCount())
    return nullptr;
  const size_t index = static_cast<size_t>(n);
  return index < inputs_.size() ? inputs_[index].get()
                                : outputs_[index - inputs_.size()].get();
}

std::wstring LabelOf(IBaseFilter* filter) {
  LPWSTR text = nullptr;
  if (FAILED(filter->QueryVendorInfo(&text)) || !text)
    return std::wstring();
  std::wstring label(text);
  CoTaskMemFree(text);
  return label;
}

// The rows are this list's own, but |log| is only pointed to and must outlive the list.
StubCandidates::StubCandidates(std::vector<StubSpec> rows,
                               std::vector<std::wstring>* log)
    : rows_(std::move(rows)), log_(log) {}

// S_FALSE marks the end of the list. The cursor moves and the label is logged before the failure
// check, so a failing row leaves its trace and the next call goes on to the row after it. A filter
// handed out carries one reference for the caller.
HRESULT StubCandidates::Next(IBaseFilter** out) {
  if (!out || cursor_ >= static_cast<int>(rows_.size()))
    return S_FALSE;
  const StubSpec& row = rows_[cursor_++];
  log_->push_back(row.label);
  if (row.fails)
    return E_NOTIMPL;
  *out = StubFilter::Create(row);
  return S_OK;
}

StubGraphFilters::StubGraphFilters() = default;
StubGraphFilters::~StubGraphFilters() = default;

// Each call copies the rows into a new list, while every list writes to the same |log|. Attempts
// on splitters, decoders and renderers therefore appear in one sequence.
FilterCandidatesPtr StubGraphFilters::MakeSplitterCandidates() {
  return new StubCandidates(splitters, &log);
}

FilterCandidatesPtr StubGraphFilters::MakeAudioDecoderCandidates() {
  return new StubCandidates(audio_decoders, &log);
}

FilterCandidatesPtr StubGraphFilters::MakeVideoDecoderCandidates() {
  return new StubCandidates(video_decoders, &log);
}

FilterCandidatesPtr StubGraphFilters::MakeAudioRendererCandidates() {
  return new StubCandidates(renderers, &log);
}

namespace {

// Logs the attempt first, even one that then fails. A spec without a label counts as a filter that
// cannot be created.
HRESULT CreateSingle(const StubSpec& spec,
                     std::vector<std::wstring>* log,
                     IBaseFilter** out) {
  *out = nullptr;
  log->push_back(spec.label);
  if (spec.fails || spec.label.empty())
    return E_NOTIMPL;
  *out = StubFilter::Create(spec);
  return S_OK;
}

}  // namespace

HRESULT StubGraphFilters::CreateMidiRenderer(IBaseFilter** out) {
  return CreateSingle(midi_renderer, &log, out);
}

HRESULT StubGraphFilters::CreateStreamSwitcher(IBaseFilter** out) {
  return CreateSingle(stream_switcher, &log, out);
}

HRESULT StubGraphFilters::CreateChannelSelect(IBaseFilter** out) {
  return CreateSingle(channel_select, &log, out);
}

// |accepts| becomes the subtype the input pin demands, so a source of another subtype is refused
// and the next candidate gets its turn.
StubSpec Splitter(const std::wstring& label,
                  const GUID& accepts,
                  std::vector<Kind> outputs) {
  StubSpec spec;
  spec.label = label;
  spec.inputs = {Kind::kStream};
  spec.outputs = std::move(outputs);
  spec.stream_subtype = accepts;
  spec.outputs_after_connect = true;
  return spec;
}

StubSpec Decoder(const std::wstring& label, Kind in, Kind out) {
  StubSpec spec;
  spec.label = label;
  spec.inputs = {in};
  spec.outputs = {out};
  return spec;
}

StubSpec Renderer(const std::wstring& label, Kind in) {
  StubSpec spec;
  spec.label = label;
  spec.inputs = {in};
  return spec;
}

// Needs no pins, because creation is refused before a StubFilter is made from the spec.
StubSpec Failing(const std::wstring& label) {
  StubSpec spec;
  spec.label = label;
  spec.fails = true;
  return spec;
}

// Has no input pin; its single output offers a stream of |subtype|. The caller owns the one
// reference.
IBaseFilter* CreateSource(const GUID& subtype) {
  StubSpec spec;
  spec.label = L"source";
  spec.outputs = {Kind::kStream};
  spec.stream_subtype = subtype;
  auto* filter = new StubFilter(spec);
  filter->NonDelegatingAddRef();
  return filter;
}

std::vector<std::wstring> FilterNames(IFilterGraph* graph) {
  std::vector<std::wstring> names;
  IEnumFilters* filters = nullptr;
  if (FAILED(graph->EnumFilters(&filters)))
    return names;
  IBaseFilter* filter = nullptr;
  while (filters->Next(1, &filter, nullptr) == S_OK) {
    FILTER_INFO info = {};
    if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
      names.push_back(info.achName);
      // QueryFilterInfo adds a reference to the graph it reports, which would leak without this
      // release.
      if (info.pGraph)
        info.pGraph->Release();
    }
    filter->Release();
  }
  filters->Release();
  // Sorted so that a comparison does not depend on the order in which the graph enumerates its
  // filters.
  std::sort(names.begin(), names.end());
  return names;
}

// |index| counts the output pins from 0, so 1 asks for what follows the second output. An empty
// result stands for an unknown filter, too few outputs or an unconnected pin.
std::wstring DownstreamOf(IFilterGraph* graph,
                          const std::wstring& name,
                          int index) {
  ComPtr<IBaseFilter> filter = Find(graph, name);
  if (!filter)
    return std::wstring();
  PinList outputs;
  PinDirectionSelector output(PINDIR_OUTPUT);
  GeneralCollector<PinList> collector(&outputs);
  EnumFilterPins(filter.get(), &output, true, &collector);
  if (index >= static_cast<int>(outputs.size()))
    return std::wstring();
  auto pin = std::next(outputs.begin(), index);
  IPin* peer = nullptr;
  if (FAILED((*pin)->ConnectedTo(&peer)))
    return std::wstring();
  // Zeroed so that |pFilter| stays null if the query fails.
  PIN_INFO pin_info = {};
  peer->QueryPinInfo(&pin_info);
  // The pin can go now: |pin_info| holds its own reference to the filter, released further down.
  peer->Release();
  std::wstring downstream;
  if (pin_info.pFilter) {
    FILTER_INFO info = {};
    if (SUCCEEDED(pin_info.pFilter->QueryFilterInfo(&info))) {
      downstream = info.achName;
      if (info.pGraph)
        info.pGraph->Release();
    }
    pin_info.pFilter->Release();
  }
  return downstream;
}

// |name| is the role a filter has in the graph, the label tells which stub fills it. Empty when no
// filter has that name.
std::wstring LabelIn(IFilterGraph* graph, const std::wstring& name) {
  ComPtr<IBaseFilter> filter = Find(graph, name);
  return filter ? LabelOf(filter.get()) : std::wstring();
}

}  // namespace graph_test
