// Filters wired by hand: state changes and their propagation, a stream
// delivered in order with its times through each kind of transform, end of
// stream, flushing seeks, positions, and the checks Receive makes.

#include <algorithm>
#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"

namespace dshow_test {
namespace {

using Event = RecordingRenderer::Event;

// Reference time runs in units of 100 nanoseconds, so a millisecond is 10,000 of them.
constexpr REFERENCE_TIME kMs = 10000;

// Source -> [copy] -> [in-place] -> renderer, joined to a recording graph
// stand-in. States change downstream first, as a graph manager does.
class Chain {
 public:
  struct Shape {
    bool copy = false;
    bool in_place = false;
    PcmSource::Options source;
  };

  explicit Chain(const Shape& shape) : shape_(shape) {
    source_ = PcmSource::Create(shape.source);
    renderer_ = RecordingRenderer::Create();
    events_ = new EventRecorder();
    // The list is built from the renderer back to the source. With both transforms it holds
    // renderer, in-place, copy, source, and Connect and the state changes rely on that order.
    filters_.push_back(renderer_);
    if (shape.in_place)
      filters_.push_back(in_place_ = OffsetTransform::Create());
    if (shape.copy)
      filters_.push_back(copy_ = CopyTransform::Create());
    filters_.push_back(source_);
    for (CBaseFilter* filter : filters_)
      filter->JoinFilterGraph(events_, L"filter");
  }

  // The order of the teardown matters: pins refuse to disconnect while their filter is active, and
  // connected pins hold references to each other, so stopping and disconnecting come before the
  // releases. The event recorder goes last because the filters report to it until they leave the
  // graph.
  ~Chain() {
    Stop();
    for (CBaseFilter* filter : filters_) {
      for (int i = 0; i < filter->GetPinCount(); ++i)
        filter->GetPin(i)->Disconnect();
      filter->JoinFilterGraph(nullptr, nullptr);
    }
    for (CBaseFilter* filter : filters_)
      filter->Release();
    if (clock_)
      clock_->Release();
    events_->Release();
  }

  HRESULT Connect() {
    // Upstream first, so each output pin knows its input's type.
    for (size_t i = filters_.size() - 1; i > 0; --i) {
      CBaseFilter* up = filters_[i];
      CBaseFilter* down = filters_[i - 1];
      // The last pin of the upstream filter is its output: pin 1 on a transform, which has two.
      // With all four filters, i = 3 joins the source to the copy, i = 2 the copy to the in-place
      // filter and i = 1 that filter to the renderer.
      HRESULT hr =
          up->GetPin(up->GetPinCount() - 1)->Connect(down->GetPin(0), nullptr);
      if (FAILED(hr))
        return hr;
    }
    return S_OK;
  }

  // Needs to run before the chain is paused or run, so that the samples are scheduled against the
  // manual clock from the start.
  void UseClock() {
    clock_ = new ManualClock();
    for (CBaseFilter* filter : filters_)
      filter->SetSyncSource(clock_);
  }

  // SUCCEEDED rather than S_OK, because a connected renderer answers S_FALSE while it waits for
  // its first sample. A failed ASSERT leaves this helper alone; the calling test goes on.
  void Pause() {
    for (CBaseFilter* filter : filters_)
      ASSERT_TRUE(SUCCEEDED(filter->Pause()));
  }
  void Run(REFERENCE_TIME start) {
    for (CBaseFilter* filter : filters_)
      ASSERT_EQ(S_OK, filter->Run(start));
  }
  void Stop() {
    for (CBaseFilter* filter : filters_)
      filter->Stop();
  }

  // The caller owns the returned reference and must release it.
  IMediaSeeking* Seeking() {
    IMediaSeeking* seeking = nullptr;
    renderer_->QueryInterface(IID_IMediaSeeking,
                              reinterpret_cast<void**>(&seeking));
    return seeking;
  }

  std::vector<Event> Samples() {
    std::vector<Event> samples;
    for (const Event& e : renderer_->Events())
      if (e.kind == Event::kSample)
        samples.push_back(e);
    return samples;
  }

  Shape shape_;
  PcmSource* source_ = nullptr;
  CopyTransform* copy_ = nullptr;
  OffsetTransform* in_place_ = nullptr;
  RecordingRenderer* renderer_ = nullptr;
  EventRecorder* events_ = nullptr;
  ManualClock* clock_ = nullptr;
  std::vector<CBaseFilter*> filters_;  // Downstream first.
};

// Checks that |samples| carry frames [first, first + count) of the ramp with
// contiguous times from 0, plus |offset|.
void ExpectRamp(const std::vector<Event>& samples,
                LONGLONG first,
                LONGLONG count,
                int16_t offset) {
  // frame and time run on from one sample to the next, so a lost, repeated or reordered sample
  // shows up as a mismatch. For first = 400 and count = 240 the last check expects frame to end at
  // 640.
  LONGLONG frame = first;
  REFERENCE_TIME time = 0;
  for (const Event& sample : samples) {
    ASSERT_TRUE(sample.has_time);
    EXPECT_EQ(time, sample.start);
    EXPECT_EQ(frame, sample.media_start);
    // The sum is computed as int and cast back to int16_t, so the expected value wraps the way a
    // 16-bit sample does.
    for (int16_t value : sample.values)
      ASSERT_EQ(static_cast<int16_t>(RampValue(frame++) + offset), value);
    time = sample.stop;
  }
  EXPECT_EQ(first + count, frame);
}

TEST(StreamingTest, DeliversTheStreamInOrderThroughEachKindOfTransform) {
  // The four shapes run the same stream through no transform, one of each kind, and both together,
  // so the expectations below may differ only by the in-place filter's offset.
  struct Case {
    const char* name;
    bool copy;
    bool in_place;
  } cases[] = {
      {"direct", false, false},
      {"copy", true, false},
      {"in place", false, true},
      {"copy then in place", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain::Shape shape;
    shape.copy = c.copy;
    shape.in_place = c.in_place;
    Chain chain(shape);
    ASSERT_EQ(S_OK, chain.Connect());
    if (c.in_place) {
      // Upstream of the in-place filter writes into downstream's buffers.
      CBaseOutputPin* out =
          static_cast<CBaseOutputPin*>(chain.in_place_->GetPin(1));
      EXPECT_FALSE(chain.in_place_->UsingDifferentAllocators());
      EXPECT_EQ(chain.renderer_->InputPin()->PeekAllocator(),
                out->PeekAllocator());
    }
    // Without a clock every sample renders as it comes.
    chain.Pause();
    chain.Run(0);
    // The event is sent once the renderer has finished the stream, so the recorded events are
    // complete when they are read below.
    ASSERT_TRUE(chain.events_->WaitForCount(EC_COMPLETE, 1));

    std::vector<Event> events = chain.renderer_->Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(Event::kNewSegment, events.front().kind);
    EXPECT_EQ(0, events.front().start);
    // The default stream is 800 frames, and at 8000 frames a second that lasts 100 ms.
    EXPECT_EQ(100 * kMs, events.front().stop);
    EXPECT_EQ(Event::kEndOfStream, events.back().kind);
    std::vector<Event> samples = chain.Samples();
    // Ten samples over 100 ms means 10 ms, or 80 frames, in each.
    EXPECT_EQ(10u, samples.size());
    EXPECT_TRUE(samples.front().discontinuity);
    ExpectRamp(samples, 0, 800, c.in_place ? OffsetTransform::kOffset : 0);
    EXPECT_EQ(100 * kMs, samples.back().stop);

    // EC_COMPLETE once, naming the renderer.
    chain.Stop();
    std::vector<EventRecorder::Event> complete = chain.events_->Events();
    ASSERT_EQ(1, chain.events_->Count(EC_COMPLETE));
    auto it = std::find_if(
        complete.begin(), complete.end(),
        [](const EventRecorder::Event& e) { return e.code == EC_COMPLETE; });
    EXPECT_EQ(S_OK, static_cast<HRESULT>(it->param1));
    EXPECT_EQ(
        reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(chain.renderer_)),
        it->param2);
    if (c.copy) {
      // Pause and Run together make one streaming session: the transform starts on leaving the
      // stopped state and not again when it runs.
      EXPECT_EQ(1, chain.copy_->starts);
      EXPECT_EQ(1, chain.copy_->stops);
    }
  }
}

TEST(StreamingTest, PauseHoldsTheFirstSampleAndTheClockPacesTheRest) {
  Chain::Shape shape;
  shape.copy = true;
  Chain chain(shape);
  ASSERT_EQ(S_OK, chain.Connect());
  chain.UseClock();

  // S_FALSE says the pause is still pending: upstream is stopped, so no sample has come yet. The
  // source is paused last, when the filters below it are ready to receive.
  ASSERT_EQ(S_FALSE, chain.renderer_->Pause());
  FILTER_STATE state;
  ASSERT_TRUE(SUCCEEDED(chain.copy_->Pause()));
  ASSERT_TRUE(SUCCEEDED(chain.source_->Pause()));
  // The pause completes once the first sample is held; nothing renders.
  EXPECT_EQ(S_OK, chain.renderer_->GetState(5000, &state));
  EXPECT_EQ(State_Paused, state);
  EXPECT_EQ(1, chain.renderer_->FirstSamplesHeld());
  EXPECT_EQ(0, chain.renderer_->Count(Event::kSample));
  for (CBaseFilter* filter : chain.filters_) {
    ASSERT_EQ(S_OK, filter->GetState(0, &state));
    EXPECT_EQ(State_Paused, state);
  }

  // The clock is set to the start time before the run, so stream time begins at 1000 - 1000 = 0
  // ms.
  chain.clock_->SetTime(1000 * kMs);
  chain.Run(1000 * kMs);
  for (CBaseFilter* filter : chain.filters_) {
    ASSERT_EQ(S_OK, filter->GetState(0, &state));
    EXPECT_EQ(State_Running, state);
  }
  // The held sample is due at once; the next waits for its time.
  ASSERT_TRUE(chain.renderer_->WaitForCount(Event::kSample, 1));
  // Waiting until the renderer has asked the clock for a wake-up makes the next check meaningful:
  // the second sample is known to be waiting, not merely late.
  ASSERT_TRUE(chain.clock_->WaitForPendingAdvises(1));
  EXPECT_EQ(1, chain.renderer_->Count(Event::kSample));
  // Stream time becomes 10 ms, the start of the second sample.
  chain.clock_->SetTime(1010 * kMs);
  ASSERT_TRUE(chain.renderer_->WaitForCount(Event::kSample, 2));

  // Paused again, the position holds; running on, the stream finishes and
  // completes when the last sample's stop time comes.
  for (CBaseFilter* filter : chain.filters_)
    ASSERT_TRUE(SUCCEEDED(filter->Pause()));
  IMediaSeeking* seeking = chain.Seeking();
  LONGLONG position = 0;
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&position));
  EXPECT_EQ(10 * kMs, position);
  // The clock moves on by 490 ms during the pause, and the position must not follow it.
  chain.clock_->SetTime(1500 * kMs);
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&position));
  EXPECT_EQ(10 * kMs, position);
  // The clock shows 1500 ms, so a start of 1490 ms gives stream time 1500 - 1490 = 10 ms and
  // playback resumes where it was paused.
  chain.Run(1490 * kMs);  // Stream time 10 ms now.
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&position));
  EXPECT_EQ(10 * kMs, position);
  // Stream time is now 95 ms. The last sample, starting at 90 ms, is due, but its stop time of 100
  // ms has not come, so completion is held back until the clock reaches 1590 ms.
  chain.clock_->SetTime(1585 * kMs);
  ASSERT_TRUE(chain.renderer_->WaitForCount(Event::kEndOfStream, 1));
  ASSERT_TRUE(chain.clock_->WaitForPendingAdvises(1));
  EXPECT_EQ(0, chain.events_->Count(EC_COMPLETE));
  chain.clock_->SetTime(1590 * kMs);
  ASSERT_TRUE(chain.events_->WaitForCount(EC_COMPLETE, 1));
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&position));
  EXPECT_EQ(100 * kMs, position);
  seeking->Release();
  ExpectRamp(chain.Samples(), 0, 800, 0);

  chain.Stop();
  for (CBaseFilter* filter : chain.filters_) {
    ASSERT_EQ(S_OK, filter->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
  }
  // The pause in the middle must not have ended the transform's streaming session; the one stop
  // belongs to the final Stop.
  EXPECT_EQ(1, chain.copy_->stops);
  EXPECT_EQ(1, chain.events_->Count(EC_COMPLETE));
}

TEST(StreamingTest, SamplesDownstreamAnswersSFalseToDoNotStopTheStream) {
  // A decoder answers S_FALSE while it gathers data (and for a new format);
  // the source goes on and the stream still ends.
  Chain::Shape shape;
  shape.in_place = true;
  Chain chain(shape);
  ASSERT_EQ(S_OK, chain.Connect());
  // Three samples of 10 ms are held back out of ten, so seven arrive and the first of them starts
  // at 30 ms.
  chain.in_place_->samples_to_hold = 3;
  chain.Pause();
  chain.Run(0);
  ASSERT_TRUE(chain.events_->WaitForCount(EC_COMPLETE, 1));
  // A source that took S_FALSE for a failure would be expected to abort the graph.
  EXPECT_EQ(0, chain.events_->Count(EC_ERRORABORT));
  std::vector<Event> samples = chain.Samples();
  ASSERT_EQ(7u, samples.size());
  EXPECT_EQ(30 * kMs, samples.front().start);
  EXPECT_EQ(100 * kMs, samples.back().stop);
  // Frame 799 is the last of the 800, which shows that the stream ran to its end.
  EXPECT_EQ(static_cast<int16_t>(RampValue(799) + OffsetTransform::kOffset),
            samples.back().values.back());
}

TEST(StreamingTest, EndOfStreamWhilePausedCompletesWhenRunning) {
  Chain::Shape shape;
  // With no frames the end of the stream is the only thing the renderer gets, and it arrives while
  // the chain is paused.
  shape.source.total_frames = 0;
  Chain chain(shape);
  ASSERT_EQ(S_OK, chain.Connect());
  chain.Pause();
  ASSERT_TRUE(chain.renderer_->WaitForCount(Event::kEndOfStream, 1));
  // The end of the stream completes the pause.
  FILTER_STATE state;
  EXPECT_EQ(S_OK, chain.renderer_->GetState(5000, &state));
  // The end has been received, but completion may be reported only while running, so the count
  // stays at 0 until Run.
  EXPECT_EQ(0, chain.events_->Count(EC_COMPLETE));
  chain.Run(0);
  EXPECT_EQ(1, chain.events_->Count(EC_COMPLETE));
  // Pausing and running again does not send it twice.
  chain.Pause();
  chain.Run(0);
  EXPECT_EQ(1, chain.events_->Count(EC_COMPLETE));
}

TEST(StreamingTest, SeekFlushesAndStartsANewSegment) {
  Chain::Shape shape;
  shape.copy = true;
  shape.in_place = true;
  Chain chain(shape);
  ASSERT_EQ(S_OK, chain.Connect());
  chain.UseClock();
  chain.Pause();
  chain.Run(0);
  // At 15 ms the samples starting at 0 and 10 ms are due, while the one for 20 ms waits on the
  // clock. The seek therefore has to release a renderer that is blocked inside a sample.
  chain.clock_->SetTime(15 * kMs);
  ASSERT_TRUE(chain.renderer_->WaitForCount(Event::kSample, 2));
  ASSERT_TRUE(chain.clock_->WaitForPendingAdvises(1));

  // Through the renderer and both transforms to the source.
  IMediaSeeking* seeking = chain.Seeking();
  LONGLONG to = 50 * kMs;
  ASSERT_EQ(S_OK, seeking->SetPositions(&to, AM_SEEKING_AbsolutePositioning,
                                        nullptr, AM_SEEKING_NoPositioning));
  // The first new segment came with the start of the stream; the second shows that the source has
  // restarted from the new position.
  ASSERT_TRUE(chain.renderer_->WaitForCount(Event::kNewSegment, 2));
  // Moving the end alone does not flush.
  LONGLONG stop = 80 * kMs;
  ASSERT_EQ(S_OK, seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning,
                                        &stop, AM_SEEKING_AbsolutePositioning));
  LONGLONG duration = 0;
  // Moving the stop position to 80 ms shortens what is played, not the duration, which remains
  // that of the whole stream.
  EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(100 * kMs, duration);
  // The new samples start again at stream time 0: late, so they render.
  chain.clock_->SetTime(200 * kMs);
  ASSERT_TRUE(chain.events_->WaitForCount(EC_COMPLETE, 1));
  seeking->Release();

  std::vector<Event> events = chain.renderer_->Events();
  auto flush = std::find_if(events.begin(), events.end(), [](const Event& e) {
    return e.kind == Event::kBeginFlush;
  });
  ASSERT_NE(events.end(), flush);
  // Two position calls were made and one flush recorded, so changing the end alone did not cause
  // one.
  EXPECT_EQ(1, chain.renderer_->Count(Event::kBeginFlush));
  EXPECT_EQ(1, chain.renderer_->Count(Event::kEndFlush));
  // Nothing may come between these three events: a sample from before the seek found here would
  // have survived the flush.
  ASSERT_EQ(Event::kEndFlush, (flush + 1)->kind);
  ASSERT_EQ(Event::kNewSegment, (flush + 2)->kind);
  EXPECT_EQ(50 * kMs, (flush + 2)->start);
  std::vector<Event> after;
  for (auto it = flush + 3; it != events.end(); ++it)
    if (it->kind == Event::kSample)
      after.push_back(*it);
  ASSERT_FALSE(after.empty());
  // The jump has to be visible on the first new sample, since its times start again at 0 and do
  // not reveal it.
  EXPECT_TRUE(after.front().discontinuity);
  // Frames 400 up to the new end at 80 ms (frame 640).
  ExpectRamp(after, 400, 240, OffsetTransform::kOffset);
  EXPECT_EQ(Event::kEndOfStream, events.back().kind);
}

TEST(StreamingTest, PositionComesFromUpstreamWhenStoppedAndFromTheStream) {
  Chain::Shape shape;
  shape.copy = true;
  Chain chain(shape);
  ASSERT_EQ(S_OK, chain.Connect());
  chain.UseClock();
  IMediaSeeking* seeking = chain.Seeking();
  IMediaPosition* position = nullptr;
  ASSERT_EQ(S_OK, chain.renderer_->QueryInterface(
                      IID_IMediaPosition, reinterpret_cast<void**>(&position)));

  LONGLONG current = -1;
  // The helper takes seconds as a double: 0.03 s is 30 ms, or 300,000 reference time units.
  ASSERT_EQ(S_OK, position->put_CurrentPosition(0.03));
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&current));
  EXPECT_EQ(30 * kMs, current);
  REFTIME seconds = 0;
  ASSERT_EQ(S_OK, position->get_Duration(&seconds));
  // 800 frames at 8000 a second are 0.1 s.
  EXPECT_DOUBLE_EQ(0.1, seconds);

  chain.Pause();
  ASSERT_TRUE(chain.renderer_->WaitForCount(Event::kNewSegment, 1));
  // Paused before any run, the position is the start of the segment the seek produced, still 0.03
  // s.
  ASSERT_EQ(S_OK, position->get_CurrentPosition(&seconds));
  EXPECT_DOUBLE_EQ(0.03, seconds);
  chain.clock_->SetTime(100 * kMs);
  chain.Run(100 * kMs);
  // The run began at 100 ms, so stream time is 120 - 100 = 20 ms. Added to the segment start of 30
  // ms, that gives the 50 ms expected below.
  chain.clock_->SetTime(120 * kMs);
  ASSERT_EQ(S_OK, seeking->GetCurrentPosition(&current));
  EXPECT_EQ(50 * kMs, current);
  LONG can = 0;
  ASSERT_EQ(S_OK, position->CanSeekBackward(&can));
  EXPECT_NE(0, can);
  position->Release();
  seeking->Release();
}

// The source stays stopped throughout, so the renderer sees just the sample this test hands to it.
// The checks build on each other and depend on their order.
TEST(StreamingTest, ReceiveRefusesSamplesItCannotTake) {
  Chain chain({});
  ASSERT_EQ(S_OK, chain.Connect());
  IMemInputPin* input = nullptr;
  ASSERT_EQ(S_OK, chain.renderer_->GetPin(0)->QueryInterface(
                      IID_IMemInputPin, reinterpret_cast<void**>(&input)));
  HRESULT hr = S_OK;
  CMemAllocator* allocator = new CMemAllocator(L"test", nullptr, &hr);
  // The test takes its own reference through the non-delegating interface and gives it back the
  // same way at the end.
  allocator->NonDelegatingAddRef();
  // One buffer of 64 bytes, byte-aligned and without a prefix. The same sample is used again for
  // each call below.
  ALLOCATOR_PROPERTIES props = {1, 64, 1, 0}, actual;
  ASSERT_EQ(S_OK, allocator->SetProperties(&props, &actual));
  ASSERT_EQ(S_OK, allocator->Commit());
  IMediaSample* sample = nullptr;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));

  // A stopped renderer takes no samples.
  EXPECT_EQ(VFW_E_WRONG_STATE, input->Receive(sample));
  ASSERT_EQ(S_FALSE, chain.renderer_->Pause());
  IPin* pin = chain.renderer_->GetPin(0);
  pin->BeginFlush();
  // During a flush the sample is turned away with S_FALSE, which is not an error and leaves the
  // pin usable afterwards.
  EXPECT_EQ(S_FALSE, input->Receive(sample));
  pin->EndFlush();
  CMediaType video(&MEDIATYPE_Video);
  sample->SetMediaType(&video);
  // A type the renderer cannot accept is a real failure: it is reported to the graph as
  // EC_ERRORABORT, and later samples are refused until a flush.
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, input->Receive(sample));
  EXPECT_EQ(1, chain.events_->Count(EC_ERRORABORT));
  // The sample still carries the video type, but the pending error is answered before the type is
  // looked at again.
  EXPECT_EQ(VFW_E_RUNTIME_ERROR, input->Receive(sample));
  // A flush clears the error; an end of stream refuses what follows.
  pin->BeginFlush();
  pin->EndFlush();
  // The video type is removed so that the next refusal can come only from the end of the stream.
  sample->SetMediaType(nullptr);
  pin->EndOfStream();
  EXPECT_EQ(VFW_E_SAMPLE_REJECTED_EOS, input->Receive(sample));
  // S_OK means that Receive may block, as a renderer does when it holds a sample until its time.
  EXPECT_EQ(S_OK, input->ReceiveCanBlock());

  // The sample goes back to its allocator before that is decommitted and released.
  sample->Release();
  allocator->Decommit();
  allocator->NonDelegatingRelease();
  input->Release();
}

}  // namespace
}  // namespace dshow_test
