/*
 * Measures what decoding one file costs in CPU time. DecodeThroughGraph links source, splitter,
 * decoder and a counting renderer into a filter graph, runs it and returns the difference of two
 * CpuSeconds readings. The graph's streaming threads push samples into CountingRenderer, which
 * adds up their sizes and drops the data; the calling thread only waits and then reads the sum.
 */
#include "graph_decode.h"

#include <time.h>

#include <atomic>

#include "kestrel/foundation/pin_enumeration.h"
#include "kestrel/media/media_source.h"
#include "platform/dshow/baseclasses.h"

namespace bench {

double CpuSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

namespace {

// {0E7D5A62-3F1B-4C8E-A1D2-6B9F0C4E7A13}
// clang-format off
DEFINE_GUID(CLSID_CountingRenderer, 0x0E7D5A62, 0x3F1B, 0x4C8E, 0xA1, 0xD2, 0x6B, 0x9F, 0x0C, 0x4E, 0x7A, 0x13);
// clang-format on

class CountingRenderer : public CBaseRenderer {
 public:
  CountingRenderer()
      : CBaseRenderer(CLSID_CountingRenderer, L"Counter", nullptr, nullptr) {}
  // Accepts the PCM subtype only, so |bytes| counts decoded data, and a decoder offering nothing
  // else fails to connect.
  HRESULT CheckMediaType(const CMediaType* type) override {
    return IsEqualGUID(type->subtype, MEDIASUBTYPE_PCM) ? S_OK : E_FAIL;
  }
  HRESULT DoRenderSample(IMediaSample* sample) override {
    bytes += sample->GetActualDataLength();
    return S_OK;
  }
  // Atomic, as a streaming thread adds to it while the sum is read from another.
  std::atomic<long long> bytes{0};
};

// Returns a pin without a reference: it is valid only while |filter| lives, and the caller must
// not release it.
IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  IPin* pin = nullptr;
  if (FAILED(FindFilterPin(filter, direction, &pin)))
    return nullptr;
  // The filter keeps the pin alive.
  pin->Release();
  return pin;
}

IBaseFilter* AsFilter(IUnknown* unknown) {
  IBaseFilter* filter = nullptr;
  unknown->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  return filter;
}

}  // namespace

double DecodeThroughGraph(const std::string& path,
                          IUnknown* splitter_unknown,
                          IUnknown* decoder_unknown,
                          const wchar_t* decoder_name,
                          long long* bytes) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IGraphBuilder* graph = nullptr;
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                   IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
  IMediaFilter* media_filter = nullptr;
  graph->QueryInterface(IID_IMediaFilter,
                        reinterpret_cast<void**>(&media_filter));
  // Has to come before Run, which would otherwise choose a default clock and make the renderer
  // hold each sample until its presentation time.
  media_filter->SetSyncSource(nullptr);
  media_filter->Release();

  const double start = CpuSeconds();
  const std::wstring wide(path.begin(), path.end());
  IBaseFilter* source = nullptr;
  CreateMediaSourceForPath(wide.c_str(), &source);
  IBaseFilter* splitter = AsFilter(splitter_unknown);
  IBaseFilter* decoder = AsFilter(decoder_unknown);
  CountingRenderer* renderer = new CountingRenderer();
  renderer->AddRef();
  graph->AddFilter(source, L"Source Filter");
  graph->AddFilter(splitter, L"Media Splitter");
  graph->AddFilter(decoder, decoder_name);
  graph->AddFilter(renderer, L"Renderer");
  // ConnectDirect puts no other filter in between, so the figure belongs to this chain alone. &&
  // looks up each pair of pins only after the step before succeeded: a splitter may create its
  // output pin only once its input is connected.
  bool ok = SUCCEEDED(graph->ConnectDirect(FindPin(source, PINDIR_OUTPUT),
                                           FindPin(splitter, PINDIR_INPUT),
                                           nullptr)) &&
            SUCCEEDED(graph->ConnectDirect(FindPin(splitter, PINDIR_OUTPUT),
                                           FindPin(decoder, PINDIR_INPUT),
                                           nullptr)) &&
            SUCCEEDED(graph->ConnectDirect(FindPin(decoder, PINDIR_OUTPUT),
                                           renderer->GetPin(0), nullptr));
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  if (ok) {
    control->Run();
    LONG code = 0;
    // Run returns while the streaming threads still work, so this waits for the end of the stream,
    // at most 600000 ms (ten minutes).
    events->WaitForCompletion(600000, &code);
  } else {
    fprintf(stderr, "the chain does not connect\n");
  }
  // Read before Stop and the releases, so teardown is not counted.
  const double seconds = CpuSeconds() - start;
  *bytes = renderer->bytes;
  control->Stop();
  control->Release();
  events->Release();
  graph->Release();
  source->Release();
  splitter->Release();
  decoder->Release();
  renderer->Release();
  CoUninitialize();
  return seconds;
}

}  // namespace bench
