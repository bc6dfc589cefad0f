/*
 * Builds and runs small filter graphs over WAVE files. WriteWaveFile makes the input,
 * BuildFileChain puts a file reader and the wanted filters into a TestGraph and joins them pin to
 * pin, and ReadWaveFile takes a resulting file apart again. TestGraph holds the graph manager's
 * interfaces and remembers the codes of the events it has taken, which is what EventCount counts.
 * Check ok() before using a TestGraph, since Add and Connect use the graph pointer unchecked.
 */
#include "platform/dshow/filters/audio_graph_test_util.h"

#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/audio/le_bytes.h"
#include "platform/dshow/filters/async_file_reader_test_util.h"
#include "platform/dshow/wave/wave_file_layout.h"

namespace platform {
namespace dshow {
namespace test {

namespace {

// Least significant byte first, as RIFF wants, whatever the host's byte order: 138 (0x8A) is
// stored as 8A 00 00 00.
void PutLe32(std::vector<uint8_t>* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool WriteWaveFile(const std::string& path,
                   const audio::PcmFormat& format,
                   const std::vector<uint8_t>& data) {
  // Sized for the extensible form; block_size says how much of it this format really uses.
  uint8_t block[audio::kWaveFormatExtensibleSize];
  const size_t block_size = audio::WaveFormatFromPcmFormat(format, block);
  std::vector<uint8_t> file;
  const char* riff = "RIFF";
  file.insert(file.end(), riff, riff + 4);
  // The RIFF size counts what follows it: the "WAVE" tag, two chunk headers of 8 bytes, the format
  // block and the data. An 18-byte block with 100 bytes of data gives 4 + 8 + 18 + 8 + 100 = 138,
  // in a file of 146 bytes.
  PutLe32(&file, static_cast<uint32_t>(4 + 8 + block_size + 8 + data.size()));
  // The RIFF form type and the first chunk's id in one go; the trailing space is part of the id
  // "fmt ".
  const char* wave_fmt = "WAVEfmt ";
  file.insert(file.end(), wave_fmt, wave_fmt + 8);
  PutLe32(&file, static_cast<uint32_t>(block_size));
  file.insert(file.end(), block, block + block_size);
  const char* data_id = "data";
  file.insert(file.end(), data_id, data_id + 4);
  PutLe32(&file, static_cast<uint32_t>(data.size()));
  file.insert(file.end(), data.begin(), data.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()),
            static_cast<std::streamsize>(file.size()));
  // A stream that failed to open stays failed through the write, so a bad path is reported here as
  // false.
  return static_cast<bool>(out);
}

bool ReadWaveFile(const std::string& path,
                  std::vector<uint8_t>* format,
                  std::vector<uint8_t>* data) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
  audio::WaveFileLayout layout;
  // Reads from memory in the parser's terms: the number of bytes copied, short at the tail and 0
  // from the end on. Asking for 100 bytes at offset 80 of a 90-byte file gives 10.
  auto read = [&file](uint64_t offset, void* buffer, size_t size) -> int64_t {
    if (offset >= file.size())
      return 0;
    const size_t n = std::min<size_t>(size, file.size() - offset);
    memcpy(buffer, file.data() + offset, n);
    return static_cast<int64_t>(n);
  };
  // Both outputs are written only after a successful parse, so a failure leaves them as they were.
  if (layout.Parse(read, file.size()) != audio::WaveParseResult::kOk)
    return false;
  *format = layout.format();
  data->assign(file.begin() + layout.data_offset(),
               file.begin() + layout.data_offset() + layout.data_length());
  return true;
}

std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 samples. The copy takes the bytes in host order.
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

ComRef<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComRef<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.Receive())))
    return ComRef<IPin>();
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    // Next hands over a reference. Adopting it at once releases each pin that does not match when
    // the loop turns.
    ComRef<IPin> held = ComRef<IPin>::Adopt(pin);
    PIN_DIRECTION found;
    if (SUCCEEDED(held->QueryDirection(&found)) && found == direction)
      return held;
  }
  return ComRef<IPin>();
}

TestGraph::TestGraph() {
  // On failure the four interface pointers stay empty and ok() is false.
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IGraphBuilder,
                              reinterpret_cast<void**>(graph_.Receive()))))
    return;
  control_ = ComRef<IMediaControl>::Query(graph_.get(), IID_IMediaControl);
  seeking_ = ComRef<IMediaSeeking>::Query(graph_.get(), IID_IMediaSeeking);
  events_ = ComRef<IMediaEventEx>::Query(graph_.get(), IID_IMediaEventEx);
}

TestGraph::~TestGraph() {
  // Stops the graph while its interfaces are still held, as members are released only after this
  // body. The check covers a graph that was never created.
  if (control_)
    control_->Stop();
}

HRESULT TestGraph::Add(IBaseFilter* filter, const wchar_t* name) {
  return graph_->AddFilter(filter, name);
}

HRESULT TestGraph::Connect(IBaseFilter* from, IBaseFilter* to) {
  ComRef<IPin> out = FirstPin(from, PINDIR_OUTPUT);
  ComRef<IPin> in = FirstPin(to, PINDIR_INPUT);
  if (!out || !in)
    return VFW_E_NOT_FOUND;
  // ConnectDirect puts no other filters in between, so a mismatch fails instead of being bridged;
  // the null type leaves the choice to the pins. FirstPin does not look for a free pin, so a
  // filter's second input is out of reach here.
  return graph_->ConnectDirect(out.get(), in.get(), nullptr);
}

bool TestGraph::WaitForEvent(LONG code, DWORD timeout_ms, LONG_PTR* param1) {
  // Fixed once, so unrelated events arriving on the way do not extend the wait. A timeout of 0
  // returns false without looking at the queue.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    LONG event = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    if (events_->GetEvent(&event, &p1, &p2, static_cast<LONG>(left.count())) !=
        S_OK)
      return false;
    // Frees what the event's parameters own, so the value given through |param1| is usable only
    // for events whose parameter is a plain number.
    events_->FreeEventParams(event, p1, p2);
    // Events are consumed as they are read: one taken by an earlier wait is not found by a later
    // one and shows only in EventCount.
    seen_.push_back(event);
    if (event == code) {
      if (param1)
        *param1 = p1;
      return true;
    }
  }
}

void TestGraph::DrainEvents(DWORD timeout_ms) {
  // Relies on no event having the code -1, so the call normally blocks for the whole timeout.
  WaitForEvent(-1, timeout_ms);
}

int TestGraph::EventCount(LONG code) const {
  int count = 0;
  // Covers the events taken since construction; nothing resets the list.
  for (LONG event : seen_)
    count += event == code;
  return count;
}

HRESULT BuildFileChain(TestGraph* graph,
                       const std::string& path,
                       const std::vector<CLSID>& classes,
                       std::vector<ComRef<IBaseFilter>>* filters) {
  filters->clear();
  AsyncFileReader* reader = AsyncFileReader::Create(path);
  if (!reader)
    return E_FAIL;
  // Takes over the single reference from Create, so the reader is released with the vector or by
  // the graph.
  filters->push_back(
      ComRef<IBaseFilter>::Adopt(static_cast<IBaseFilter*>(reader)));
  HRESULT hr = graph->Add(filters->back().get(), L"Reader");
  for (size_t i = 0; SUCCEEDED(hr) && i < classes.size(); ++i) {
    ComRef<IBaseFilter> filter;
    hr = CoCreateInstance(classes[i], nullptr, CLSCTX_INPROC_SERVER,
                          IID_IBaseFilter,
                          reinterpret_cast<void**>(filter.Receive()));
    // A filter that could not be created is not added to |filters|.
    if (FAILED(hr))
      break;
    const std::wstring name = L"Filter " + std::to_wstring(i);
    hr = graph->Add(filter.get(), name.c_str());
    if (SUCCEEDED(hr))
      hr = graph->Connect(filters->back().get(), filter.get());
    // Comes after Connect, which needs back() to be the previous filter. It also runs when Add or
    // Connect failed, so the filter that caused the error is the last one in the list.
    filters->push_back(filter);
  }
  return hr;
}

}  // namespace test
}  // namespace dshow
}  // namespace platform
