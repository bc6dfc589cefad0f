// The graph manager without a clock (or on the test's), and finding pins.

#include <stdio.h>
#include <unistd.h>

#include <chrono>

#include "dshow_filters/test_filters.h"
#include "support/temp_folder.h"
#include "support/thread_stacks.h"

namespace dshow_test {

namespace {

template <typename T>
ComPtr<T> Query(IUnknown* unknown, REFIID iid) {
  // A failed query leaves out null, so the caller gets an empty pointer it can test, as the
  // constructor does before it touches the clock.
  T* out = nullptr;
  unknown->QueryInterface(iid, reinterpret_cast<void**>(&out));
  return ComPtr<T>(out);
}

}  // namespace

TestGraph::TestGraph() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IGraphBuilder* graph = nullptr;
  // On failure every interface pointer stays empty. The other methods use them unchecked, so they
  // may only be called once the graph was made.
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IGraphBuilder,
                              reinterpret_cast<void**>(&graph)))) {
    return;
  }
  graph_.reset(graph);
  control_ = Query<IMediaControl>(graph, IID_IMediaControl);
  events_ = Query<IMediaEventEx>(graph, IID_IMediaEventEx);
  seeking_ = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  // No clock: samples are rendered as soon as they come.
  if (ComPtr<IMediaFilter> filter =
          Query<IMediaFilter>(graph, IID_IMediaFilter)) {
    filter->SetSyncSource(nullptr);
  }
}

TestGraph::~TestGraph() {
  // Streaming ends before the interfaces go. They are reset by hand because the members' own
  // destructors run after this body, which would be after CoUninitialize.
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

HRESULT TestGraph::Connect(IPin* out, IPin* in) {
  // The null type leaves the pins to agree on one. ConnectDirect puts no filter in between, so a
  // failure means that these two pins do not match.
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

HRESULT TestGraph::Seek(LONGLONG position) {
  // Only the start moves; the stop position stays as it was. In the default time format a unit is
  // 100 ns, so one second is 10000000.
  return seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning,
                                nullptr, AM_SEEKING_NoPositioning);
}

ManualClock* TestGraph::UseManualClock() {
  return dshow_test::UseManualClock(graph_.get());
}

// Empties the event queue, then sleeps on the graph's event handle until something new comes or
// the time is up. Only EC_COMPLETE gives true; an abort or the timeout gives false.
bool TestGraph::WaitForCompletion(DWORD timeout_ms) {
  OAEVENT handle = 0;
  events_->GetEventHandle(&handle);
  // The deadline is fixed once, so unrelated events cannot stretch the wait: with 5000 ms and an
  // event after 1200, the next sleep lasts at most 3800.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      events_->FreeEventParams(code, p1, p2);
      if (code == EC_COMPLETE)
        return true;
      if (code == EC_ERRORABORT || code == EC_USERABORT)
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // Nothing else tells which thread the graph still waits for.
      test_support::TempFolder folder;
      fprintf(stderr, "the graph did not complete within %u ms; %s",
              static_cast<unsigned>(timeout_ms),
              test_support::ThreadStacks(getpid(), folder.Path("stacks.txt"))
                  .c_str());
      return false;
    }
    // The result does not matter: after a signal or a timeout the queue is read once more before
    // the time left is checked, so an event that comes at the last moment still counts.
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle),
                        static_cast<DWORD>(left.count()));
  }
}

IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  IEnumPins* pins = nullptr;
  if (FAILED(filter->EnumPins(&pins)))
    return nullptr;
  IPin* found = nullptr;
  IPin* pin = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION pin_direction;
    if (SUCCEEDED(pin->QueryDirection(&pin_direction)) &&
        pin_direction == direction) {
      found = pin;
    }
    // The match is released too, so the caller gets a borrowed pointer: it must not release it,
    // and must keep the filter alive while using it.
    pin->Release();
  }
  pins->Release();
  return found;
}

}  // namespace dshow_test
