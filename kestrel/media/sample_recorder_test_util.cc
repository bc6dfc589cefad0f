/*
 * Records what media filters deliver to a renderer and runs them in a graph without a clock. Each
 * call that reaches the recorder appends an event under one mutex and wakes the waiting threads,
 * while the test copies the events or waits for a condition on them. TestGraph holds the graph's
 * interfaces from construction to destruction. Its methods use those pointers unchecked, so ok()
 * has to be true before any of them is called.
 */
#include "kestrel/media/sample_recorder_test_util.h"

#include <string.h>

#include <chrono>
#include <thread>

#include "kestrel/foundation/pin_enumeration.h"

namespace {

// {5A3E0D1C-7B2F-4E61-9C8D-1F2E3D4C5B6A}
// clang-format off
DEFINE_GUID(CLSID_SampleRecorder, 0x5A3E0D1C, 0x7B2F, 0x4E61, 0x9C, 0x8D, 0x1F, 0x2E, 0x3D, 0x4C, 0x5B, 0x6A);
// clang-format on

}  // namespace

// Objects of the base classes start with a count of zero, so the reference added here is the
// caller's to release.
SampleRecorder* SampleRecorder::Create() {
  SampleRecorder* recorder = new SampleRecorder();
  recorder->AddRef();
  return recorder;
}

SampleRecorder::SampleRecorder()
    : CBaseRenderer(CLSID_SampleRecorder, L"SampleRecorder", nullptr, nullptr) {
}

// Looks at the major type alone, so compressed audio is accepted as readily as PCM.
HRESULT SampleRecorder::CheckMediaType(const CMediaType* type) {
  return IsEqualGUID(type->majortype, MEDIATYPE_Audio) ? S_OK : E_FAIL;
}

// The sleep holds up the thread that delivers the sample, and the event is recorded only after it.
HRESULT SampleRecorder::DoRenderSample(IMediaSample* sample) {
  if (int delay = delay_ms_)
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  Event event{Event::kSample};
  REFERENCE_TIME start = 0, stop = 0;
  // Tells a sample that starts at 0 from one that carries no times.
  event.has_time = SUCCEEDED(sample->GetTime(&start, &stop));
  event.start = start;
  event.stop = stop;
  // "No" is S_FALSE, which is a success code as well, so the result is compared with S_OK.
  event.discontinuity = sample->IsDiscontinuity() == S_OK;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Copies only the valid bytes, not the whole buffer, which the allocator may reuse once the
  // sample is released.
  event.bytes.assign(data, data + sample->GetActualDataLength());
  Record(std::move(event));
  return S_OK;
}

// Recorded before the base class acts, so the event is already listed when the graph reports
// completion.
HRESULT SampleRecorder::EndOfStream() {
  Record(Event{Event::kEndOfStream});
  return CBaseRenderer::EndOfStream();
}

HRESULT SampleRecorder::BeginFlush() {
  Record(Event{Event::kBeginFlush});
  return CBaseRenderer::BeginFlush();
}

HRESULT SampleRecorder::EndFlush() {
  Record(Event{Event::kEndFlush});
  return CBaseRenderer::EndFlush();
}

HRESULT SampleRecorder::NewSegment(REFERENCE_TIME start,
                                   REFERENCE_TIME stop,
                                   double rate) {
  Event event{Event::kNewSegment};
  event.start = start;
  event.stop = stop;
  Record(std::move(event));
  return CBaseRenderer::NewSegment(start, stop, rate);
}

// The lock is released on return, so the callers above never hold it while they call the base
// class.
void SampleRecorder::Record(Event event) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

// Returns a copy, which the caller can walk while the stream goes on adding events.
std::vector<SampleRecorder::Event> SampleRecorder::Events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

int SampleRecorder::Count(Event::Kind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  int count = 0;
  for (const Event& event : events_)
    count += event.kind == kind;
  return count;
}

// Samples "ab", a flush and then "cd" give "cd"; a new segment alone drops nothing.
std::vector<uint8_t> SampleRecorder::Bytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint8_t> bytes;
  for (const Event& event : events_) {
    if (event.kind == Event::kBeginFlush)
      bytes.clear();
    if (event.kind == Event::kSample)
      bytes.insert(bytes.end(), event.bytes.begin(), event.bytes.end());
  }
  return bytes;
}

// |done| runs with the mutex held, so it must not call Events, Count or Bytes, which lock it
// again. It is tried before any waiting, so events already recorded count.
bool SampleRecorder::WaitFor(
    const std::function<bool(const std::vector<Event>&)>& done,
    DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return done(events_); });
}

bool SampleRecorder::WaitForCount(Event::Kind kind,
                                  int count,
                                  DWORD timeout_ms) {
  return WaitFor(
      [kind, count](const std::vector<Event>& events) {
        // Counts here because Count would lock the mutex a second time. The total covers the whole
        // recording: to see a second end of stream, ask for 2.
        int seen = 0;
        for (const Event& event : events)
          seen += event.kind == kind;
        return seen >= count;
      },
      timeout_ms);
}

// TestGraph ------------------------------------------------------------------

TestGraph::TestGraph() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IGraphBuilder* graph = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph)))) {
    return;
  }
  graph_ = ComPtr<IGraphBuilder>(graph, false);
  IMediaControl* control = nullptr;
  graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  control_ = ComPtr<IMediaControl>(control, false);
  IMediaEventEx* events = nullptr;
  graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
  events_ = ComPtr<IMediaEventEx>(events, false);
  IMediaSeeking* seeking = nullptr;
  graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
  seeking_ = ComPtr<IMediaSeeking>(seeking, false);
  IMediaFilter* filter = nullptr;
  graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
  if (filter) {
    // No clock: samples are rendered as soon as they come.
    filter->SetSyncSource(nullptr);
    filter->Release();
  }
}

// The graph stops before its interfaces go. They are reset by hand because members are destroyed
// only after this body, when COM has already been shut down.
TestGraph::~TestGraph() {
  if (control_)
    control_->Stop();
  seeking_.reset();
  events_.reset();
  control_.reset();
  graph_.reset();
  CoUninitialize();
}

HRESULT TestGraph::Add(IBaseFilter* filter, const wchar_t* name) {
  return graph_->AddFilter(filter, name);
}

// ConnectDirect inserts no filters in between, and the null type leaves the pins to agree on one.
HRESULT TestGraph::Connect(IPin* out, IPin* in) {
  return graph_->ConnectDirect(out, in, nullptr);
}

HRESULT TestGraph::Run() {
  return control_->Run();
}

HRESULT TestGraph::Pause() {
  return control_->Pause();
}

HRESULT TestGraph::Stop() {
  return control_->Stop();
}

// The stop position is left as it was. Two seconds are 20000000 units.
HRESULT TestGraph::Seek(LONGLONG position) {
  return seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning,
                                nullptr, AM_SEEKING_NoPositioning);
}

bool TestGraph::WaitForCompletion(DWORD timeout_ms) {
  OAEVENT handle = 0;
  events_->GetEventHandle(&handle);
  // A fixed deadline, so that unrelated events do not prolong the wait.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Empties the queue without waiting, since one signal can stand for several events. Parameters
    // are freed before the code is examined, so that the early returns leak nothing.
    while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      events_->FreeEventParams(code, p1, p2);
      if (code == EC_COMPLETE)
        return true;
      if (code == EC_ERRORABORT || code == EC_USERABORT)
        return false;
    }
    // The cast drops fractions, so less than a millisecond left counts as time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    // The result is not needed: the loop looks at the queue and the deadline again either way.
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle),
                        static_cast<DWORD>(left.count()));
  }
}

// Null when no such pin is found. The caller must not release the result or use it after the
// filter is gone.
IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  IPin* pin = nullptr;
  if (FAILED(FindFilterPin(filter, direction, &pin)))
    return nullptr;
  // The filter keeps the pin alive.
  pin->Release();
  return pin;
}
