// The splitter framework driven through the real source filter and a filter
// graph: a small packet format of the tests' own, split into one or two
// tracks and recorded by renderers.

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "base/synchronization/lock.h"
#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "kestrel/foundation/global_player_config.h"
#include "kestrel/media/exception_listener_test_util.h"
#include "kestrel/media/media_source.h"
#include "kestrel/media/memory_stream_test_util.h"
#include "kestrel/media/test_splitter_test_util.h"
#include "support/poll.h"
#include "support/thread_wakeups.h"

namespace {

using dshow_test::FindPin;
using dshow_test::ManualClock;
using dshow_test::RecordingRenderer;
using dshow_test::TestGraph;
using Event = RecordingRenderer::Event;

constexpr int64_t k100Ms = 1000000;
constexpr int64_t k10Ms = 100000;
// A demux thread reads on to its budget without pausing, so it may rest
// before the renderer took its first packet; that packet then counts as
// delivered and the lead is one packet short of the budget.
constexpr int64_t kRestedEarly = k100Ms;

std::string TempPath(const char* name) {
  return std::string("/tmp/kestrel_media_") + std::to_string(getpid()) + "_" +
         name;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<Event> SamplesAfterLastSegment(const std::vector<Event>& events) {
  std::vector<Event> samples;
  for (const Event& event : events) {
    if (event.kind == Event::kNewSegment)
      samples.clear();
    else if (event.kind == Event::kSample)
      samples.push_back(event);
  }
  return samples;
}

// source -> TestSplitter -> one recorder per track, in a graph without a
// clock.
class SplitterGraph {
 public:
  explicit SplitterGraph(IBaseFilter* source) : source_(source) {
    splitter_ = TestSplitter::Create();
    graph_.Add(source_, L"Source Filter");
    graph_.Add(splitter_, L"Media Splitter");
  }
  ~SplitterGraph() {
    graph_.Stop();
    for (RecordingRenderer* recorder : recorders_)
      recorder->Release();
    splitter_->Release();
    source_->Release();
  }

  HRESULT Connect() {
    HRESULT hr =
        graph_.Connect(FindPin(source_, PINDIR_OUTPUT), splitter_->input_pin());
    if (FAILED(hr))
      return hr;
    for (int i = 0; i < splitter_->GetPinCount() - 1; ++i) {
      RecordingRenderer* recorder = RecordingRenderer::CreateForAnyAudio();
      recorders_.push_back(recorder);
      graph_.Add(recorder, i == 0 ? L"Renderer 1" : L"Renderer 2");
      hr = graph_.Connect(splitter_->GetPin(i), recorder->InputPin());
      if (FAILED(hr))
        return hr;
    }
    return S_OK;
  }

  TestGraph& graph() { return graph_; }
  TestSplitter* splitter() { return splitter_; }
  RecordingRenderer* recorder(int i) { return recorders_[i]; }

 private:
  TestGraph graph_;
  IBaseFilter* source_;
  TestSplitter* splitter_;
  std::vector<RecordingRenderer*> recorders_;
};

IBaseFilter* MemorySource(std::vector<uint8_t> bytes) {
  MemoryStream* stream = new MemoryStream(std::move(bytes));
  IBaseFilter* source = nullptr;
  EXPECT_EQ(S_OK, CreateStreamMediaSource(stream, &source));
  stream->Release();
  return source;
}

// A source filter over an ArrivingStream; |*stream| is owned by the filter.
IBaseFilter* ArrivingSource(std::vector<uint8_t> bytes,
                            int64_t arrived,
                            ArrivingStream** stream) {
  MediaSource* source = MediaSource::Create();
  MediaSourceOutputPin* pin = source->output_pin();
  *stream = new ArrivingStream(std::move(bytes), arrived, pin->outer());
  EXPECT_EQ(S_OK, pin->SetSource((*stream)->GetNonDelegatingUnknown()));
  return source;
}

TEST(BaseSplitterTest, DeliversPacketsInOrderWithTheirTimes) {
  // 30 packets of 100 ms, a packet of a track nobody exposes, and a last
  // packet larger than the negotiated buffers.
  std::vector<uint8_t> bytes =
      MakeTestStream(1, 30, k100Ms, 800,
                     {{7, 30 * k100Ms, 31 * k100Ms, 99, 10},
                      {1, 30 * k100Ms, 31 * k100Ms, 30, 1500}});
  SplitterGraph chain(MemorySource(bytes));
  ASSERT_EQ(S_OK, chain.Connect());

  // The source pin offers the "mids" stream type and its stream.
  IPin* out = FindPin(chain.splitter(), PINDIR_OUTPUT);
  ASSERT_TRUE(out);
  IPin* source_pin = nullptr;
  chain.splitter()->input_pin()->ConnectedTo(&source_pin);
  ASSERT_TRUE(source_pin);
  AM_MEDIA_TYPE type = {};
  ASSERT_EQ(S_OK, source_pin->ConnectionMediaType(&type));
  EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_SourceStream, type.subtype));
  FreeMediaType(type);
  ISourceStream* stream = nullptr;
  EXPECT_EQ(S_OK, source_pin->QueryInterface(
                      IID_ISourceStream, reinterpret_cast<void**>(&stream)));
  if (stream)
    stream->Release();
  ISourceStreamBuffering* buffering = nullptr;
  EXPECT_EQ(E_NOINTERFACE,
            source_pin->QueryInterface(IID_ISourceStreamBuffering,
                                       reinterpret_cast<void**>(&buffering)));
  source_pin->Release();

  LONGLONG duration = 0;
  IMediaSeeking* seeking = nullptr;
  chain.splitter()->QueryInterface(IID_IMediaSeeking,
                                   reinterpret_cast<void**>(&seeking));
  ASSERT_TRUE(seeking);
  EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(31 * k100Ms, duration);
  seeking->Release();

  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  // The demux thread (running until the stop) carries the splitter's name.
  EXPECT_TRUE(test_support::HasThreadNamed(getpid(), "TestSplitter"));
  std::vector<Event> events = chain.recorder(0)->Events();
  std::vector<Event> samples = SamplesAfterLastSegment(events);
  ASSERT_EQ(31u, samples.size());
  for (int i = 0; i < 31; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i, ValueOf(samples[i].bytes));
    ASSERT_TRUE(samples[i].has_time);
    EXPECT_EQ(i * k100Ms, samples[i].start);
    EXPECT_EQ((i + 1) * k100Ms, samples[i].stop);
    EXPECT_EQ(i == 0, samples[i].discontinuity);
  }
  EXPECT_EQ(3000u, samples.back().bytes.size());
  EXPECT_EQ(1, chain.recorder(0)->Count(Event::kEndOfStream));
  EXPECT_EQ(Event::kEndOfStream, events.back().kind);
}

TEST(BaseSplitterTest, SeekMidStreamFlushesAndStartsANewSegment) {
  // Only the first 30 packets are there before the seek: played at once,
  // the whole stream could otherwise end before a stalled test seeks.
  const std::vector<uint8_t> bytes = MakeTestStream(1, 200, k100Ms, 800);
  const int64_t packet = static_cast<int64_t>(bytes.size() - 5) / 200;
  ArrivingStream* stream = nullptr;
  SplitterGraph chain(ArrivingSource(bytes, 5 + 30 * packet, &stream));
  ASSERT_EQ(S_OK, chain.Connect());
  RecordingRenderer* recorder = chain.recorder(0);
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(recorder->WaitForCount(Event::kSample, 20));
  ASSERT_TRUE(SUCCEEDED(chain.graph().Seek(100 * k100Ms)));
  stream->ArriveAll();
  ASSERT_TRUE(chain.graph().WaitForCompletion());

  std::vector<Event> events = recorder->Events();
  // Flush, then the new segment at the target, then only packets from it.
  size_t flush = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == Event::kBeginFlush)
      flush = i;
  }
  ASSERT_GT(flush, 0u);
  std::vector<Event> after(events.begin() + flush, events.end());
  std::vector<Event> samples = SamplesAfterLastSegment(after);
  ASSERT_EQ(100u, samples.size());
  EXPECT_TRUE(samples.front().discontinuity);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(static_cast<int>(100 + i), ValueOf(samples[i].bytes));
    EXPECT_EQ(static_cast<int64_t>(i) * k100Ms, samples[i].start);
  }
  bool segment = false;
  for (const Event& event : after) {
    if (event.kind == Event::kNewSegment) {
      segment = true;
      EXPECT_EQ(100 * k100Ms, event.start);
    }
    // Nothing from before the seek once the flush began.
    if (event.kind == Event::kSample) {
      EXPECT_TRUE(segment);
    }
  }
  EXPECT_EQ(1, recorder->Count(Event::kEndOfStream));
}

TEST(BaseSplitterTest, PlayingEndsAtTheStopPosition) {
  SplitterGraph chain(MemorySource(MakeTestStream(1, 30, k100Ms, 80)));
  ASSERT_EQ(S_OK, chain.Connect());
  IMediaSeeking* seeking = nullptr;
  chain.splitter()->QueryInterface(IID_IMediaSeeking,
                                   reinterpret_cast<void**>(&seeking));
  ASSERT_TRUE(seeking);
  // Packets starting at or after the stop are not played; one starting
  // before it is played whole.
  LONGLONG stop = 12 * k100Ms + k10Ms;
  ASSERT_EQ(S_OK, seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning,
                                        &stop, AM_SEEKING_AbsolutePositioning));
  LONGLONG answered = 0;
  EXPECT_EQ(S_OK, seeking->GetStopPosition(&answered));
  EXPECT_EQ(stop, answered);
  seeking->Release();

  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  const std::vector<Event> events = chain.recorder(0)->Events();
  std::vector<Event> samples = SamplesAfterLastSegment(events);
  ASSERT_EQ(13u, samples.size());
  EXPECT_EQ(12, ValueOf(samples.back().bytes));
  EXPECT_EQ(1, chain.recorder(0)->Count(Event::kEndOfStream));
  for (const Event& event : events) {
    if (event.kind == Event::kNewSegment) {
      EXPECT_EQ(stop, event.stop);
    }
  }
}

TEST(BaseSplitterTest, TwoPinsArePacedAgainstEachOtherAndBothEnd) {
  SplitterGraph chain(MemorySource(MakeTestStream(2, 200, k100Ms, 80)));
  ASSERT_EQ(S_OK, chain.Connect());
  ASSERT_EQ(3, chain.splitter()->GetPinCount());
  EXPECT_EQ(chain.splitter()->input_pin(), chain.splitter()->GetPin(2));
  // The renderers let samples through one by one, so the pins meet the
  // coordinator in a known order rather than as the machine schedules them:
  // after a new segment either pin may hold the minimum, and only a slow
  // pin's sample behind the fast one's makes it the slowest for certain.
  RecordingRenderer* slow = chain.recorder(0);
  RecordingRenderer* fast = chain.recorder(1);
  slow->HoldRendering();
  fast->HoldRendering();
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(slow->WaitUntilHeld());  // Track 1 reported 0.1 s.
  ASSERT_TRUE(fast->WaitUntilHeld());
  fast->AllowRenders(2);
  ASSERT_TRUE(fast->WaitUntilHeld());  // Track 2 reported 0.3 s.
  slow->AllowRenders(1);
  ASSERT_TRUE(slow->WaitUntilHeld());  // Track 1, at 0.2 s, is the slowest.
  // Track 2 plays on while track 1 stands: 0.42 s ahead, it waits.
  fast->ReleaseRendering();
  const bool paced = chain.splitter()->TrackPin(2)->WaitUntilPaced();
  slow->ReleaseRendering();
  ASSERT_TRUE(paced);
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  for (int track = 0; track < 2; ++track) {
    SCOPED_TRACE(track);
    std::vector<Event> samples =
        SamplesAfterLastSegment(chain.recorder(track)->Events());
    ASSERT_EQ(200u, samples.size());
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(i, ValueOf(samples[i].bytes));
    EXPECT_EQ(1, chain.recorder(track)->Count(Event::kEndOfStream));
  }
}

TEST(BaseSplitterTest, ReadsAheadAndReportsBufferingToTheListener) {
  const std::vector<uint8_t> bytes = MakeTestStream(1, 200, k100Ms, 80);
  const int64_t packet = 19 + 160;
  ArrivingStream* stream = nullptr;
  SplitterGraph chain(ArrivingSource(bytes, 5 + 2 * packet, &stream));
  ASSERT_EQ(S_OK, chain.Connect());
  BufferingListener listener;
  chain.splitter()->SetBufferingEventListener(&listener);
  // Playback slower than reading.
  chain.recorder(0)->set_render_delay_ms(2);

  // The start buffer waits for data: buffering begins at once.
  ASSERT_TRUE(SUCCEEDED(chain.graph().Pause()));
  ASSERT_TRUE(listener.WaitForLog("B"));
  stream->ArriveAll();
  // Once more than the read-ahead time lies demuxed, buffering ends.
  ASSERT_TRUE(listener.WaitForLog("BE"))
      << listener.log() << " buffered " << chain.splitter()->GetBufferedTime();

  // Paused, demuxing stops at twice the read-ahead time past what was
  // delivered (the one sample the paused renderer holds), short of the end
  // of the data.
  const int64_t budget =
      2 * (GlobalPlayerConfig::GetInstance()->GetReadAheadTime() + 1);
  test_support::PollUntil([&] {
    return chain.splitter()->GetBufferedTime() >= budget - kRestedEarly;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GE(chain.splitter()->GetBufferedTime(), budget - kRestedEarly);
  EXPECT_LE(chain.splitter()->GetBufferedTime(), budget + 2 * k100Ms);
  EXPECT_LT(stream->position(), static_cast<int64_t>(bytes.size()));

  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  EXPECT_EQ(200u, SamplesAfterLastSegment(chain.recorder(0)->Events()).size());
  // A demux thread starved by the machine may still fall behind the renderer:
  // that underrun is reported, and every begin is ended, the last by the end
  // of the stream.
  const std::string log = listener.log();
  for (size_t b = log.find('B'); b != std::string::npos;
       b = log.find('B', b + 1)) {
    EXPECT_EQ('E', log[b + 1]) << log;
  }
  EXPECT_EQ('E', log.back());
}

TEST(BaseSplitterTest, WithTheBudgetFullTheDemuxThreadRests) {
  const int64_t read_ahead =
      GlobalPlayerConfig::GetInstance()->GetReadAheadTime() + 1;
  struct Case {
    bool running;
    int64_t budget;
  };
  // Running, a slow renderer takes a sample every 20 ms, so the lead only
  // moves with its deliveries; its 1000 samples last 20 s at that pace, so
  // a test stalled for seconds still finds the budget full, not the stream
  // played out.
  for (const Case& c : {Case{false, 2 * read_ahead}, Case{true, read_ahead}}) {
    SCOPED_TRACE(c.running ? "running" : "paused");
    SplitterGraph chain(MemorySource(MakeTestStream(1, 1000, k100Ms, 80)));
    ASSERT_EQ(S_OK, chain.Connect());
    chain.recorder(0)->set_render_delay_ms(c.running ? 20 : 0);
    ASSERT_TRUE(
        SUCCEEDED(c.running ? chain.graph().Run() : chain.graph().Pause()));
    test_support::PollUntil([&] {
      return chain.splitter()->GetBufferedTime() >= c.budget - kRestedEarly;
    });
    ASSERT_GE(chain.splitter()->GetBufferedTime(), c.budget - kRestedEarly);
    // Resting, the thread idles once per delivery at most; rounds of 1 ms
    // would idle about 300 times here. Counted against what really
    // happened meanwhile, since a loaded machine may stretch the 300 ms.
    const auto from = std::chrono::steady_clock::now();
    const int rounds_before = chain.splitter()->idle_rounds();
    const int delivered_before = chain.recorder(0)->Count(Event::kSample);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int rounds = chain.splitter()->idle_rounds() - rounds_before;
    const int delivered =
        chain.recorder(0)->Count(Event::kSample) - delivered_before;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - from)
                             .count();
    EXPECT_LE(rounds, delivered + seconds + 3);

    // Deliveries (running) or Run (paused) wake it: everything plays, the
    // rest at once.
    chain.recorder(0)->set_render_delay_ms(0);
    ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
    ASSERT_TRUE(chain.graph().WaitForCompletion());
    EXPECT_EQ(1000u,
              SamplesAfterLastSegment(chain.recorder(0)->Events()).size());
  }
}

// Playing, a rested demux thread is woken once the lead fell by a second
// and reads that second in one go: it rests about once a second of media
// delivered, not once a quarter second.
TEST(BaseSplitterTest, APlayingDemuxThreadRestsOnceASecondOfMedia) {
  const int64_t read_ahead =
      GlobalPlayerConfig::GetInstance()->GetReadAheadTime() + 1;
  SplitterGraph chain(MemorySource(MakeTestStream(1, 1000, k100Ms, 80)));
  ASSERT_EQ(S_OK, chain.Connect());
  // 100 ms samples taken every 20 ms: five seconds of media a second.
  chain.recorder(0)->set_render_delay_ms(20);
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  test_support::PollUntil([&] {
    return chain.splitter()->GetBufferedTime() >= read_ahead - kRestedEarly;
  });
  const int rounds_before = chain.splitter()->idle_rounds();
  const int delivered_before = chain.recorder(0)->Count(Event::kSample);
  test_support::PollUntil([&] {
    return chain.recorder(0)->Count(Event::kSample) - delivered_before >= 40;
  });
  const int rounds = chain.splitter()->idle_rounds() - rounds_before;
  const int delivered =
      chain.recorder(0)->Count(Event::kSample) - delivered_before;
  // Four seconds or more delivered: a quarter-second refill rested 8 times.
  EXPECT_LE(rounds, delivered / 10 + 2) << delivered << " delivered";
  chain.recorder(0)->set_render_delay_ms(0);
  ASSERT_TRUE(chain.graph().WaitForCompletion());
}

// Resting on a full budget, the thread sleeps without a time-out: a longer
// read-ahead time wakes it, and it reads up to the new budget.
TEST(BaseSplitterTest, ANewReadAheadTimeWakesTheRestingDemuxThread) {
  GlobalPlayerConfig* config = GlobalPlayerConfig::GetInstance();
  const int64_t read_ahead = config->GetReadAheadTime();
  SplitterGraph chain(MemorySource(MakeTestStream(1, 100, k100Ms, 80)));
  ASSERT_EQ(S_OK, chain.Connect());
  ASSERT_TRUE(SUCCEEDED(chain.graph().Pause()));
  auto buffered_at_least = [&](int64_t budget) {
    return test_support::PollUntil([&] {
      return chain.splitter()->GetBufferedTime() >= budget - kRestedEarly;
    });
  };
  ASSERT_TRUE(buffered_at_least(2 * (read_ahead + 1)));
  config->SetReadAheadTime(read_ahead + 5 * k100Ms);
  EXPECT_TRUE(buffered_at_least(2 * (read_ahead + 5 * k100Ms + 1)));
  config->SetReadAheadTime(read_ahead);
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
}

TEST(BaseSplitterTest, LocalSourcesNeverReportBuffering) {
  SplitterGraph chain(MemorySource(MakeTestStream(1, 20, k100Ms, 80)));
  ASSERT_EQ(S_OK, chain.Connect());
  BufferingListener listener;
  chain.splitter()->SetBufferingEventListener(&listener);
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  EXPECT_EQ("", listener.log());
}

TEST(BaseSplitterTest, FlushUnblocksAWaitingReadAndStopOrSeekNeverHang) {
  // Unwoken, each of these would wait for data that never comes; a loaded
  // machine delays them by far less than this.
  const auto kAtOnce = std::chrono::seconds(10);
  const std::vector<uint8_t> bytes = MakeTestStream(1, 100, k100Ms, 80);
  ArrivingStream* stream = nullptr;
  SplitterGraph chain(ArrivingSource(bytes, 5 + 179, &stream));
  ASSERT_EQ(S_OK, chain.Connect());

  // A read of the reader itself.
  IAsyncReader* reader = chain.splitter()->reader();
  ASSERT_TRUE(reader);
  HRESULT read_result = E_UNEXPECTED;
  std::thread blocked([&] {
    std::vector<BYTE> buffer(4096);
    read_result = reader->SyncRead(0, 4096, buffer.data());
  });
  ASSERT_TRUE(stream->WaitUntilBlocked());
  auto begin = std::chrono::steady_clock::now();
  reader->BeginFlush();
  blocked.join();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, kAtOnce);
  EXPECT_EQ(S_FALSE, read_result);
  reader->EndFlush();

  // The demux thread waiting in a read: a seek and a stop return at once.
  ASSERT_TRUE(SUCCEEDED(chain.graph().Pause()));
  ASSERT_TRUE(stream->WaitUntilBlocked());
  begin = std::chrono::steady_clock::now();
  EXPECT_TRUE(SUCCEEDED(chain.graph().Seek(50 * k100Ms)));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, kAtOnce);
  ASSERT_TRUE(stream->WaitUntilBlocked());
  begin = std::chrono::steady_clock::now();
  EXPECT_EQ(S_OK, chain.graph().Stop());
  EXPECT_LT(std::chrono::steady_clock::now() - begin, kAtOnce);
}

TEST(BaseSplitterTest, AFileTruncatedOrRemovedWhilePlayingEnds) {
  const std::vector<uint8_t> bytes = MakeTestStream(1, 1500, k10Ms, 80);
  for (bool truncate_file : {true, false}) {
    SCOPED_TRACE(truncate_file ? "truncated" : "removed");
    const std::string path = TempPath("vanishing.tspl");
    WriteFile(path, bytes);
    IBaseFilter* source = nullptr;
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(S_OK, CreateMediaSourceForPath(wide.c_str(), &source));
    SplitterGraph chain(source);
    ASSERT_EQ(S_OK, chain.Connect());
    // On the test's clock: played at once, the whole file could be read
    // before a stalled test cuts it.
    ManualClock* clock = chain.graph().UseManualClock();
    ASSERT_TRUE(clock);
    ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
    // Packets of 10 ms from 10 ms: 50 are due, the renderer waits for more.
    clock->SetTime(505 * MILLISECONDS);
    ASSERT_TRUE(chain.recorder(0)->WaitForCount(Event::kSample, 50));
    if (truncate_file)
      ASSERT_EQ(0, truncate(path.c_str(), 120000));
    else
      ASSERT_EQ(0, unlink(path.c_str()));
    clock->SetTime(1000 * UNITS);
    EXPECT_TRUE(chain.graph().WaitForCompletion(120000));
    EXPECT_EQ(1, chain.recorder(0)->Count(Event::kEndOfStream));
    const size_t delivered =
        SamplesAfterLastSegment(chain.recorder(0)->Events()).size();
    if (truncate_file)
      EXPECT_LT(delivered, 1500u);
    else
      EXPECT_EQ(1500u, delivered);
    unlink(path.c_str());
  }
}

// Takes any type and never asks its peer for IAsyncReader.
class AnyTypeRenderer : public CBaseRenderer {
 public:
  explicit AnyTypeRenderer(HRESULT* hr)
      : CBaseRenderer(GUID_NULL, L"AnyTypeRenderer", nullptr, hr) {}
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

// What a library throws inside the demux and delivery tasks is reported,
// and the tasks go on: the reader's throw costs the packet it read, the
// delivery's the packet it delivered.
TEST(BaseSplitterTest, LibraryExceptionsAtTheTaskBordersAreReported) {
  RecordingExceptionListener listener;
  std::vector<uint8_t> bytes =
      MakeTestStream(1, 20, k100Ms, 800,
                     {{kThrowingTrack, 20 * k100Ms, 21 * k100Ms, 0, 1},
                      {1, 20 * k100Ms, 21 * k100Ms, 20, 800}});
  SplitterGraph chain(MemorySource(bytes));
  ASSERT_EQ(S_OK, chain.Connect());
  chain.splitter()->TrackPin(1)->ThrowOnPacket(5);
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());

  std::vector<int> values;
  for (const Event& sample :
       SamplesAfterLastSegment(chain.recorder(0)->Events()))
    values.push_back(ValueOf(sample.bytes));
  std::vector<int> expected;
  for (int i = 0; i <= 20; ++i) {
    if (i != 4)
      expected.push_back(i);
  }
  EXPECT_EQ(expected, values);

  const std::vector<ExceptionRecord> records = listener.records();
  ASSERT_EQ(2u, records.size());
  std::vector<std::string> texts = {records[0].what, records[1].what};
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(
      (std::vector<std::string>{std::bad_alloc().what(), "the reader threw"}),
      texts);
  for (const ExceptionRecord& record : records) {
    EXPECT_EQ(0u, record.code);
    EXPECT_EQ(nullptr, record.address);
    EXPECT_EQ(record.what == "the reader threw" ? "TestSplitter" : "Track 1",
              record.thread);
  }
}

// A library's throw inside the container's seek is reported on the demux
// thread. At the start of demuxing the splitter stops there, and a later
// seek starts it again; in a seek task the stream ends.
TEST(BaseSplitterTest, ExceptionsInTheStartAndSeekTasksAreReported) {
  struct Case {
    const char* border;
    int throwing_seek;  // the start's seek is the first
    size_t samples_after_the_seek;
  };
  const Case cases[] = {
      {"the start of demuxing", 1, 100},
      {"a seek task", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    RecordingExceptionListener listener;
    SplitterGraph chain(MemorySource(MakeTestStream(1, 200, k100Ms, 800)));
    ASSERT_EQ(S_OK, chain.Connect());
    chain.splitter()->ThrowOnSeek(c.throwing_seek);
    RecordingRenderer* recorder = chain.recorder(0);
    // On the test's clock: played at once, the stream could end before a
    // stalled test seeks.
    ManualClock* clock = chain.graph().UseManualClock();
    ASSERT_TRUE(clock);
    ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
    // Packets of 100 ms from 10 ms: 20 are due, the renderer waits for more.
    clock->SetTime(1950 * MILLISECONDS);
    if (c.throwing_seek == 1)
      ASSERT_TRUE(listener.WaitForCount(1));
    else
      ASSERT_TRUE(recorder->WaitForCount(Event::kSample, 20));
    ASSERT_TRUE(SUCCEEDED(chain.graph().Seek(100 * k100Ms)));
    clock->SetTime(1000 * UNITS);
    ASSERT_TRUE(chain.graph().WaitForCompletion());

    const std::vector<Event> events = recorder->Events();
    size_t flush = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].kind == Event::kBeginFlush)
        flush = i;
    }
    std::vector<Event> samples = SamplesAfterLastSegment(
        std::vector<Event>(events.begin() + flush, events.end()));
    ASSERT_EQ(c.samples_after_the_seek, samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
      EXPECT_EQ(static_cast<int>(100 + i), ValueOf(samples[i].bytes));
    EXPECT_EQ(1, recorder->Count(Event::kEndOfStream));

    const std::vector<ExceptionRecord> records = listener.records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("the seek threw", records[0].what);
    EXPECT_EQ("TestSplitter", records[0].thread);
    EXPECT_EQ(0u, records[0].code);
  }
}

TEST(MediaSourceTest, APeerWithoutAReaderIsRefused) {
  IBaseFilter* source = MemorySource(MakeTestStream(1, 2, k100Ms, 10));
  HRESULT hr = S_OK;
  AnyTypeRenderer* renderer = new AnyTypeRenderer(&hr);
  renderer->NonDelegatingAddRef();
  IPin* out = FindPin(source, PINDIR_OUTPUT);
  EXPECT_EQ(VFW_E_NO_TRANSPORT, out->Connect(renderer->GetPin(0), nullptr));
  IPin* peer = nullptr;
  EXPECT_EQ(VFW_E_NOT_CONNECTED, out->ConnectedTo(&peer));
  // A splitter asks for the reader, and connects.
  SplitterGraph chain(source);
  EXPECT_EQ(S_OK, chain.Connect());
  renderer->NonDelegatingRelease();
}

TEST(MediaSourceTest, PathFactoryChoosesByWhatThePathIs) {
  const std::string dir = TempPath("dir");
  mkdir(dir.c_str(), 0700);
  const std::string small = TempPath("44.cda");
  const std::string file = TempPath("45.bin");
  WriteFile(small, std::vector<uint8_t>(44, 1));
  WriteFile(file, std::vector<uint8_t>(45, 2));
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {dir, false},    // A folder.
      {small, false},  // A CD track file off a CD drive.
      {file, true},    // A file.
      // Not a file: the text is taken for a network address.
      {TempPath("missing"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    IBaseFilter* source = nullptr;
    const std::wstring wide(c.path.begin(), c.path.end());
    HRESULT hr = CreateMediaSourceForPath(wide.c_str(), &source);
    EXPECT_EQ(c.ok, SUCCEEDED(hr));
    EXPECT_EQ(c.ok, source != nullptr);
    if (!source)
      continue;
    IPin* pin = FindPin(source, PINDIR_OUTPUT);
    ISourceStreamBuffering* buffering = nullptr;
    if (SUCCEEDED(pin->QueryInterface(IID_ISourceStreamBuffering,
                                      reinterpret_cast<void**>(&buffering)))) {
      EXPECT_EQ(c.path, TempPath("missing"));
      buffering->Release();
      source->Release();
      continue;
    }
    IAsyncReader* reader = nullptr;
    ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAsyncReader,
                                        reinterpret_cast<void**>(&reader)));
    LONGLONG total = 0, available = 0;
    EXPECT_EQ(S_OK, reader->Length(&total, &available));
    EXPECT_EQ(45, total);
    EXPECT_EQ(45, available);
    // A read at a position the stream cannot reach reads nothing.
    BYTE buffer[8];
    EXPECT_TRUE(FAILED(reader->SyncRead(-5, 8, buffer)));
    reader->Release();
    source->Release();
  }
  unlink(small.c_str());
  unlink(file.c_str());
  rmdir(dir.c_str());
}

}  // namespace
