// The graph manager driving the layer's own filters: a PCM source, a
// copying and an in-place transform and a recording renderer, connected
// through the graph, played to the end and seeked mid-stream.

#include <algorithm>
#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/graph/com_ref.h"
#include "platform/kernel.h"

namespace platform {
namespace dshow {
namespace {

using dshow_test::CopyTransform;
using dshow_test::ManualClock;
using dshow_test::OffsetTransform;
using dshow_test::PcmSource;
using dshow_test::RampValue;
using dshow_test::RecordingRenderer;
using dshow_test::UseManualClock;
using Event = RecordingRenderer::Event;

// For waits that must end: only a hang comes near it, while a loaded machine
// may stall a thread for many seconds.
constexpr DWORD kStreamingWaitMs = 120000;
constexpr DWORD kRate = 8000;

class GraphStreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IGraphBuilder,
                               reinterpret_cast<void**>(graph_.Receive())));
    control_ = ComRef<IMediaControl>::Query(graph_.get(), IID_IMediaControl);
    events_ = ComRef<IMediaEventEx>::Query(graph_.get(), IID_IMediaEventEx);
    seeking_ = ComRef<IMediaSeeking>::Query(graph_.get(), IID_IMediaSeeking);
  }
  void TearDown() override {
    control_.Reset();
    events_.Reset();
    seeking_.Reset();
    graph_.Reset();  // Stops the graph and lets the filters go.
    if (source_)
      source_->Release();
    if (copy_)
      copy_->Release();
    if (offset_)
      offset_->Release();
    if (renderer_)
      renderer_->Release();
    CoUninitialize();
  }

  // source -> copy -> offset -> renderer, all through the graph.
  void Build(LONGLONG total_frames) {
    PcmSource::Options options;
    options.rate = kRate;
    options.total_frames = total_frames;
    source_ = PcmSource::Create(options);
    copy_ = CopyTransform::Create();
    offset_ = OffsetTransform::Create();
    renderer_ = RecordingRenderer::Create();
    ASSERT_EQ(S_OK, graph_->AddFilter(source_, L"Source"));
    ASSERT_EQ(S_OK, graph_->AddFilter(copy_, L"Copy"));
    ASSERT_EQ(S_OK, graph_->AddFilter(offset_, L"Offset"));
    ASSERT_EQ(S_OK, graph_->AddFilter(renderer_, L"Audio Renderer"));
    ASSERT_EQ(S_OK, graph_->ConnectDirect(source_->OutputPin(),
                                          copy_->GetPin(0), nullptr));
    ASSERT_EQ(S_OK, graph_->ConnectDirect(copy_->GetPin(1), offset_->GetPin(0),
                                          nullptr));
    ASSERT_EQ(S_OK, graph_->ConnectDirect(offset_->GetPin(1),
                                          renderer_->GetPin(0), nullptr));
  }

  // Waits on the graph's event handle for the next event.
  LONG WaitForEvent() {
    OAEVENT handle = 0;
    events_->GetEventHandle(&handle);
    if (WaitForSingleObject(reinterpret_cast<HANDLE>(handle),
                            kStreamingWaitMs) != WAIT_OBJECT_0)
      return 0;
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (events_->GetEvent(&code, &p1, &p2, 0) != S_OK)
      return 0;
    events_->FreeEventParams(code, p1, p2);
    return code;
  }

  std::vector<Event> Samples() {
    std::vector<Event> samples;
    for (const Event& event : renderer_->Events()) {
      if (event.kind == Event::kSample)
        samples.push_back(event);
    }
    return samples;
  }

  ComRef<IGraphBuilder> graph_;
  ComRef<IMediaControl> control_;
  ComRef<IMediaEventEx> events_;
  ComRef<IMediaSeeking> seeking_;
  PcmSource* source_ = nullptr;
  CopyTransform* copy_ = nullptr;
  OffsetTransform* offset_ = nullptr;
  RecordingRenderer* renderer_ = nullptr;
};

TEST_F(GraphStreamingTest, PlaysTheStreamInOrderToOneCompletion) {
  Build(800);  // 100 ms.
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  ASSERT_EQ(EC_COMPLETE, WaitForEvent());
  LONG code;
  LONG_PTR p1, p2;
  EXPECT_EQ(E_ABORT, events_->GetEvent(&code, &p1, &p2, 0));

  // Every frame once, in order, through both transforms, with times that
  // follow each other.
  LONGLONG frame = 0;
  REFERENCE_TIME next_start = 0;
  for (const Event& sample : Samples()) {
    ASSERT_TRUE(sample.has_time);
    EXPECT_EQ(next_start, sample.start);
    next_start = sample.stop;
    for (int16_t value : sample.values) {
      ASSERT_EQ(
          static_cast<int16_t>(RampValue(frame) + OffsetTransform::kOffset),
          value);
      ++frame;
    }
  }
  EXPECT_EQ(800, frame);
  EXPECT_EQ(1, renderer_->Count(Event::kEndOfStream));

  // Every filter runs, on one clock; after the end the position is the end.
  OAFilterState state = -1;
  EXPECT_EQ(S_OK, control_->GetState(kStreamingWaitMs, &state));
  EXPECT_EQ(State_Running, state);
  FILTER_STATE filter_state;
  EXPECT_EQ(S_OK, source_->GetState(0, &filter_state));
  EXPECT_EQ(State_Running, filter_state);
  EXPECT_EQ(1, copy_->starts.load());
  LONGLONG current = 0;
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  EXPECT_EQ(100 * MILLISECONDS, current);

  EXPECT_EQ(S_OK, control_->Stop());
  EXPECT_EQ(S_OK, renderer_->GetState(0, &filter_state));
  EXPECT_EQ(State_Stopped, filter_state);
  EXPECT_EQ(1, copy_->stops.load());
}

TEST_F(GraphStreamingTest, SeekWhilePausedFlushesAndPlaysFromThere) {
  Build(2000);  // 250 ms.
  EXPECT_TRUE(SUCCEEDED(control_->Pause()));
  // Paused, the renderer holds the first sample: the graph is cued.
  OAFilterState state = -1;
  ASSERT_EQ(S_OK, control_->GetState(kStreamingWaitMs, &state));
  EXPECT_EQ(State_Paused, state);
  LONGLONG duration = 0;
  EXPECT_EQ(S_OK, seeking_->GetDuration(&duration));
  EXPECT_EQ(250 * MILLISECONDS, duration);

  LONGLONG position = 125 * MILLISECONDS;
  ASSERT_EQ(S_OK,
            seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning,
                                   nullptr, AM_SEEKING_NoPositioning));
  ASSERT_TRUE(renderer_->WaitForCount(Event::kEndFlush, 1));
  LONGLONG current = 0;
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  EXPECT_EQ(125 * MILLISECONDS, current);
  EXPECT_EQ(S_OK, control_->GetState(kStreamingWaitMs, &state));
  EXPECT_EQ(State_Paused, state);

  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  ASSERT_EQ(EC_COMPLETE, WaitForEvent());
  // After the flush the stream starts again at the new position.
  std::vector<Event> events = renderer_->Events();
  auto flush = std::find_if(events.begin(), events.end(), [](const Event& e) {
    return e.kind == Event::kEndFlush;
  });
  auto first_after = std::find_if(flush, events.end(), [](const Event& e) {
    return e.kind == Event::kSample;
  });
  ASSERT_NE(events.end(), first_after);
  EXPECT_EQ(1000, first_after->media_start);
  EXPECT_EQ(static_cast<int16_t>(RampValue(1000) + OffsetTransform::kOffset),
            first_after->values.front());
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  EXPECT_EQ(250 * MILLISECONDS, current);
}

TEST_F(GraphStreamingTest, SeekWhileRunningRestartsFromThePosition) {
  Build(4000);  // 500 ms.
  // The test's clock: on the wall clock a stalled test thread could seek
  // after the whole stream was played and its completion sent.
  ManualClock* clock = UseManualClock(graph_.get());
  ASSERT_TRUE(clock);
  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  // The graph starts 10 ms after the clock's 0: samples of 10 ms each, so at
  // 25 ms two were due and the renderer waits on the clock for the third.
  ASSERT_TRUE(clock->WaitForPendingAdvises(1));
  clock->SetTime(25 * MILLISECONDS);
  ASSERT_TRUE(renderer_->WaitForCount(Event::kSample, 2));
  ASSERT_TRUE(clock->WaitForPendingAdvises(1));
  EXPECT_EQ(2, renderer_->Count(Event::kSample));
  LONGLONG position = 400 * MILLISECONDS;
  ASSERT_EQ(S_OK,
            seeking_->SetPositions(&position, AM_SEEKING_AbsolutePositioning,
                                   nullptr, AM_SEEKING_NoPositioning));
  LONGLONG current = 0;
  EXPECT_EQ(S_OK, seeking_->GetCurrentPosition(&current));
  EXPECT_GE(current, 400 * MILLISECONDS);
  EXPECT_LT(current, 500 * MILLISECONDS);
  OAFilterState state = -1;
  EXPECT_TRUE(SUCCEEDED(control_->GetState(kStreamingWaitMs, &state)));
  EXPECT_EQ(State_Running, state);

  // One completion, for the stream after the seek, once the clock passed it.
  LONG code;
  LONG_PTR p1, p2;
  EXPECT_EQ(E_ABORT, events_->GetEvent(&code, &p1, &p2, 0));
  clock->SetTime(10 * UNITS);
  ASSERT_EQ(EC_COMPLETE, WaitForEvent());
  EXPECT_EQ(E_ABORT, events_->GetEvent(&code, &p1, &p2, 0));
  std::vector<Event> events = renderer_->Events();
  auto flush = std::find_if(events.begin(), events.end(), [](const Event& e) {
    return e.kind == Event::kEndFlush;
  });
  ASSERT_NE(events.end(), flush);
  LONGLONG frame = 3200;
  for (auto it = flush; it != events.end(); ++it) {
    if (it->kind != Event::kSample)
      continue;
    EXPECT_EQ(frame, it->media_start);
    frame += static_cast<LONGLONG>(it->values.size());
  }
  EXPECT_EQ(4000, frame);
}

TEST_F(GraphStreamingTest, AnUnconnectedRendererDoesNotEndTheGraph) {
  Build(3 * kRate);  // 3 s.
  // A renderer with nothing connected ends its own stream as it runs.
  RecordingRenderer* idle = RecordingRenderer::Create();
  HRESULT added = graph_->AddFilter(idle, L"Idle Renderer");
  idle->Release();  // The graph holds it.
  ASSERT_EQ(S_OK, added);
  ManualClock* clock = UseManualClock(graph_.get());
  ASSERT_TRUE(clock);

  ASSERT_TRUE(SUCCEEDED(control_->Run()));
  // The played renderer waits on the clock for its first sample.
  ASSERT_TRUE(clock->WaitForPendingAdvises(1));
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  EXPECT_EQ(E_ABORT, events_->GetEvent(&code, &p1, &p2, 0)) << code;
  EXPECT_EQ(0, renderer_->Count(Event::kEndOfStream));

  clock->SetTime(10 * UNITS);
  ASSERT_EQ(EC_COMPLETE, WaitForEvent());
  LONGLONG frames = 0;
  for (const Event& sample : Samples())
    frames += static_cast<LONGLONG>(sample.values.size());
  EXPECT_EQ(3 * kRate, frames);
  EXPECT_EQ(1, renderer_->Count(Event::kEndOfStream));
  EXPECT_EQ(E_ABORT, events_->GetEvent(&code, &p1, &p2, 0));
  EXPECT_EQ(S_OK, control_->Stop());
}

}  // namespace
}  // namespace dshow
}  // namespace platform
