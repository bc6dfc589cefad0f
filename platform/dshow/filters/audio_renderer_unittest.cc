// The audio renderers in graphs built by hand: what reaches the WAV capture,
// pause/seek/run, real-time pace and the clock on the null output, volume
// and balance, device loss, and the faces the player core asks for.

#include "platform/dshow/filters/audio_renderer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/audio/null_output.h"
#include "platform/dshow/filters/audio_graph_test_util.h"
#include "support/blocking_call.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace platform {
namespace dshow {
namespace {

using test::BuildFileChain;
using test::ReadWaveFile;
using test::Samples16;
using test::TestGraph;
using test::WriteWaveFile;
using test_support::ScopedEnvironment;
using test_support::TempFolder;

// For waits that must end: only a hang comes near it, while a loaded machine
// may stall a thread for many seconds.
constexpr DWORD kRendererWaitMs = 120000;

audio::PcmFormat Stereo16(int rate) {
  audio::PcmFormat format;
  format.sample_type = audio::SampleType::kSigned16;
  format.channels = 2;
  format.rate = rate;
  return format;
}

std::vector<uint8_t> RandomBytes(size_t size) {
  std::mt19937 random(1234);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes)
    byte = static_cast<uint8_t>(random());
  return bytes;
}

// A renderer of |kind| writing to the outputs |factory| makes, fed by a
// PCM source, both in one graph.
struct RendererGraph {
  // The first failure of making, adding and connecting them, else S_OK.
  HRESULT Build(AudioRenderer::Kind kind,
                AudioRenderer::OutputFactory factory,
                const dshow_test::PcmSource::Options& options = {}) {
    HRESULT hr = AudioRenderer::Create(
        kind, audio::AudioOutputSpec(), nullptr, IID_IBaseFilter,
        reinterpret_cast<void**>(renderer.Receive()));
    if (FAILED(hr))
      return hr;
    static_cast<AudioRenderer*>(renderer.get())
        ->SetOutputFactoryForTesting(std::move(factory));
    source = ComRef<IBaseFilter>::Adopt(
        static_cast<IBaseFilter*>(dshow_test::PcmSource::Create(options)));
    if (FAILED(hr = graph.Add(source.get(), L"Source")) ||
        FAILED(hr = graph.Add(renderer.get(), L"Audio Renderer 0")))
      return hr;
    return graph.Connect(source.get(), renderer.get());
  }

  // Renders as fast as the output takes it, on no clock.
  HRESULT FreeRunning() {
    return ComRef<IMediaFilter>::Query(graph.graph(), IID_IMediaFilter)
        ->SetSyncSource(nullptr);
  }

  ComRef<IBaseFilter> renderer;
  ComRef<IBaseFilter> source;
  TestGraph graph;
};

class AudioRendererGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  // Plays |data| as a WAVE file through reader -> WAVE parser -> DirectSound
  // renderer capturing to a file; |drive| runs the graph. Returns the
  // captured data.
  template <typename Drive>
  std::vector<uint8_t> PlayCaptured(const audio::PcmFormat& format,
                                    const std::vector<uint8_t>& data,
                                    Drive drive) {
    const std::string capture = folder_.Path("capture.wav");
    ScopedEnvironment output(audio::kAudioOutputEnvironmentVariable,
                             "wav:" + capture);
    const std::string source = folder_.Path("source.wav");
    EXPECT_TRUE(WriteWaveFile(source, format, data));
    {
      TestGraph graph;
      std::vector<ComRef<IBaseFilter>> filters;
      EXPECT_EQ(S_OK, BuildFileChain(&graph, source,
                                     {CLSID_WAVEParser, CLSID_DSoundRender},
                                     &filters));
      if (filters.size() == 3)
        drive(&graph, filters[2].get());
    }
    std::vector<uint8_t> captured_format;
    std::vector<uint8_t> captured;
    EXPECT_TRUE(ReadWaveFile(capture, &captured_format, &captured));
    return captured;
  }

  TempFolder folder_;
};

TEST_F(AudioRendererGraphTest, CaptureHoldsTheFileDataAndCompletesOnce) {
  struct Case {
    audio::SampleType type;
    int channels;
    int rate;
    int milliseconds;
  };
  const Case cases[] = {
      {audio::SampleType::kSigned16, 2, 22050, 300},
      {audio::SampleType::kFloat32, 1, 8000, 100},
      {audio::SampleType::kSigned24, 6, 8000, 100},
      {audio::SampleType::kUnsigned8, 1, 11025, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " x"
                                    << c.channels << " @" << c.rate);
    audio::PcmFormat format;
    format.sample_type = c.type;
    format.channels = c.channels;
    format.rate = c.rate;
    const int64_t frames = int64_t{c.rate} * c.milliseconds / 1000;
    std::vector<uint8_t> data = RandomBytes(frames * format.BytesPerFrame());
    if (c.type == audio::SampleType::kFloat32) {
      // Random bytes may spell NaNs; use values in [-1, 1).
      std::vector<float> values(data.size() / 4);
      for (size_t i = 0; i < values.size(); ++i)
        values[i] = (data[i * 4] - 128) / 128.0f;
      memcpy(data.data(), values.data(), data.size());
    }
    std::vector<uint8_t> captured =
        PlayCaptured(format, data, [&](TestGraph* graph, IBaseFilter*) {
          ASSERT_TRUE(SUCCEEDED(graph->control()->Run()));
          ASSERT_TRUE(graph->WaitForEvent(EC_COMPLETE, kRendererWaitMs));
          graph->DrainEvents(200);
          EXPECT_EQ(1, graph->EventCount(EC_COMPLETE));
          LONGLONG current = 0;
          LONGLONG duration = 0;
          EXPECT_EQ(S_OK, graph->seeking()->GetDuration(&duration));
          EXPECT_EQ(S_OK, graph->seeking()->GetCurrentPosition(&current));
          EXPECT_EQ(frames * UNITS / c.rate, duration);
          EXPECT_GE(current, duration);
        });
    EXPECT_TRUE(captured == data)
        << "captured " << captured.size() << " of " << data.size() << " bytes";
  }
}

TEST_F(AudioRendererGraphTest, PauseSeekRunPlaysOnFromTheNewPosition) {
  const audio::PcmFormat format = Stereo16(22050);
  // 10 s, paused after 0.1 s and moved to 9.5 s: a loaded machine would have
  // to stall the test for over 9 s to pause beyond the new position.
  const std::vector<uint8_t> data = RandomBytes(22050 * 4 * 10);
  const LONGLONG middle = 95000000;
  const size_t middle_offset = 22050 * 4 * 95 / 10;
  std::vector<uint8_t> captured =
      PlayCaptured(format, data, [&](TestGraph* graph, IBaseFilter*) {
        ASSERT_TRUE(SUCCEEDED(graph->control()->Run()));
        LONGLONG current = 0;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(kRendererWaitMs);
        while (current < 1000000 &&
               std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          graph->seeking()->GetCurrentPosition(&current);
        }
        ASSERT_TRUE(SUCCEEDED(graph->control()->Pause()));
        LONGLONG position = middle;
        ASSERT_EQ(S_OK, graph->seeking()->SetPositions(
                            &position, AM_SEEKING_AbsolutePositioning, nullptr,
                            AM_SEEKING_NoPositioning));
        EXPECT_EQ(S_OK, graph->seeking()->GetCurrentPosition(&current));
        EXPECT_EQ(middle, current);
        ASSERT_TRUE(SUCCEEDED(graph->control()->Run()));
        ASSERT_TRUE(graph->WaitForEvent(EC_COMPLETE, kRendererWaitMs));
        graph->DrainEvents(200);
        EXPECT_EQ(1, graph->EventCount(EC_COMPLETE));
      });
  // What played before the pause, then everything from the middle on.
  const size_t tail = data.size() - middle_offset;
  ASSERT_GE(captured.size(), tail);
  const size_t head = captured.size() - tail;
  EXPECT_GT(head, 0u);
  EXPECT_LT(head, middle_offset);
  EXPECT_TRUE(
      std::equal(captured.begin(), captured.begin() + head, data.begin()));
  EXPECT_TRUE(std::equal(captured.begin() + head, captured.end(),
                         data.begin() + middle_offset));
}

TEST_F(AudioRendererGraphTest, NullOutputPlaysAtRealTimePaceAndClocksIt) {
  ScopedEnvironment output(audio::kAudioOutputEnvironmentVariable, "null");
  audio::PcmFormat format = Stereo16(8000);
  format.channels = 1;
  // Ten seconds: the buffer is looked at while it plays, and a loaded
  // machine may stall the test for seconds after the run. Nothing but the
  // length keeps a file on the null output playing.
  constexpr int kSeconds = 10;
  const std::string source = folder_.Path("ten-seconds.wav");
  ASSERT_TRUE(
      WriteWaveFile(source, format, std::vector<uint8_t>(16000 * kSeconds)));
  TestGraph graph;
  std::vector<ComRef<IBaseFilter>> filters;
  ASSERT_EQ(S_OK,
            BuildFileChain(&graph, source,
                           {CLSID_WAVEParser, CLSID_DSoundRender}, &filters));
  IBaseFilter* renderer = filters[2].get();
  auto clock = ComRef<IReferenceClock>::Query(renderer, IID_IReferenceClock);
  auto stats =
      ComRef<IAMAudioRendererStats>::Query(renderer, IID_IAMAudioRendererStats);
  ASSERT_TRUE(clock && stats);

  // The clock is read inside the wall-clock span, so it cannot be credited
  // with time the wall clock did not see.
  const auto wall_start = std::chrono::steady_clock::now();
  REFERENCE_TIME clock_start = 0;
  clock->GetTime(&clock_start);
  ASSERT_TRUE(SUCCEEDED(graph.control()->Run()));
  // The graph took the renderer's clock.
  auto media_filter =
      ComRef<IMediaFilter>::Query(graph.graph(), IID_IMediaFilter);
  ComRef<IReferenceClock> sync;
  ASSERT_EQ(S_OK, media_filter->GetSyncSource(sync.Receive()));
  EXPECT_EQ(ComRef<IUnknown>::Query(clock.get(), IID_IUnknown).get(),
            ComRef<IUnknown>::Query(sync.get(), IID_IUnknown).get());
  // While playing, the buffer holds something and never more than itself
  // (the queue stays filled for most of the stream).
  DWORD fullness = 0;
  DWORD unused = 0;
  for (int tries = 0; fullness == 0 && tries < 10000; ++tries) {
    ASSERT_EQ(S_OK, stats->GetStatParam(AM_AUDREND_STAT_PARAM_BUFFERFULLNESS,
                                        &fullness, &unused));
    if (fullness == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(fullness, 0u);
  EXPECT_LE(fullness, 100u);

  ASSERT_TRUE(graph.WaitForEvent(EC_COMPLETE, kRendererWaitMs));
  REFERENCE_TIME clock_end = 0;
  clock->GetTime(&clock_end);
  const double wall = std::chrono::duration<double>(
                          std::chrono::steady_clock::now() - wall_start)
                          .count();
  const double clocked = (clock_end - clock_start) / 1e7;
  // Never faster than real time, and the clock covered what was played
  // without running ahead of real time. How slow a loaded machine may make
  // it is not bounded here: the output's pace is checked exactly with a
  // driven clock in the playhead's tests.
  EXPECT_GE(wall, kSeconds - 0.1);
  EXPECT_GE(clocked, kSeconds - 0.1);
  EXPECT_LE(clocked, wall * 1.1);
}

// A run whose first sample comes late, with nothing looking at the clock
// meanwhile (a decoder slow to start after an open or a seek): the clock ran
// on from the start time and must give that time back once the audio plays.
// It used to count the audio from its first look instead, so the position
// led what was heard by the delay for the rest of the stream, and a command
// given at a position acted before that position had played.
TEST_F(AudioRendererGraphTest, APositionMatchesWhatWasHeardAfterALateStart) {
  struct Gate {
    std::mutex mu;
    std::condition_variable changed;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  auto open_gate = [gate] {
    std::lock_guard<std::mutex> lock(gate->mu);
    gate->open = true;
    gate->changed.notify_all();
  };
  dshow_test::PcmSource::Options options;
  options.total_frames = 8000 * 20;
  options.before_first_sample = [gate] {
    std::unique_lock<std::mutex> lock(gate->mu);
    gate->changed.wait(lock, [&] { return gate->open; });
  };
  RendererGraph built;
  ASSERT_EQ(S_OK,
            built.Build(
                AudioRenderer::Kind::kDirectSound,
                [] { return std::make_unique<audio::NullOutput>(); }, options));
  // Whatever fails below, the source's thread gets past the gate to stop.
  std::shared_ptr<void> opens_at_exit(nullptr, [&](void*) { open_gate(); });
  ASSERT_TRUE(SUCCEEDED(built.graph.control()->Run()));
  // The lateness itself: there is nothing to wait for but time. Meanwhile
  // the position stays at the start, as nothing was heard.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  constexpr int64_t kMs = 10000;
  LONGLONG waiting = 0;
  ASSERT_EQ(S_OK, built.graph.seeking()->GetCurrentPosition(&waiting));
  EXPECT_LT(waiting, 20 * kMs) << "the position ran on with nothing heard";
  open_gate();

  // Once the time is given back, the position read between two readings of
  // the audio played lies between them; the stream is long enough for a
  // loaded machine's late first write to be given back, and for a test
  // stalled for seconds to find it still playing, well before its end.
  audio::AudioSink* sink =
      static_cast<AudioRenderer*>(built.renderer.get())->sink();
  int64_t lead = 0;
  bool matched = false;
  while (!matched && sink->PlayedTime() < 19500 * kMs) {
    const int64_t heard_before = sink->PlayedTime();
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, built.graph.seeking()->GetCurrentPosition(&position));
    const int64_t heard_after = sink->PlayedTime();
    lead = position - heard_after;
    matched = position >= heard_before - kMs && position <= heard_after + kMs;
    if (!matched)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(matched) << "the position led what was heard by " << lead / kMs
                       << " ms";
}

// A run that gets no sample at all still completes: the clock that held
// for its first sample lets go at the end of the stream.
TEST_F(AudioRendererGraphTest, ARunWithoutSamplesCompletes) {
  dshow_test::PcmSource::Options options;
  options.total_frames = 0;
  RendererGraph built;
  ASSERT_EQ(S_OK,
            built.Build(
                AudioRenderer::Kind::kDirectSound,
                [] { return std::make_unique<audio::NullOutput>(); }, options));
  ASSERT_TRUE(SUCCEEDED(built.graph.control()->Run()));
  EXPECT_TRUE(built.graph.WaitForEvent(EC_COMPLETE, kRendererWaitMs));
}

TEST_F(AudioRendererGraphTest, VolumeAndBalanceScaleWhatIsPlayed) {
  struct Case {
    LONG volume;
    LONG balance;
    double left;
    double right;
  };
  const Case cases[] = {
      {-10000, 0, 0.0, 0.0},  // silence
      {-602, 0, 0.5, 0.5},    // half amplitude
      {0, -2000, 1.0, 0.1},   // right side 20 dB down
      {0, 10000, 0.0, 1.0},   // left side silent
  };
  constexpr int16_t kLevel = 20000;
  const audio::PcmFormat format = Stereo16(8000);
  std::vector<int16_t> samples(800 * 2, kLevel);  // 0.1 s
  std::vector<uint8_t> data(samples.size() * 2);
  memcpy(data.data(), samples.data(), data.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " / " << c.balance);
    std::vector<uint8_t> captured = PlayCaptured(
        format, data, [&](TestGraph* graph, IBaseFilter* renderer) {
          auto audio = ComRef<IBasicAudio>::Query(renderer, IID_IBasicAudio);
          ASSERT_TRUE(audio);
          EXPECT_EQ(E_INVALIDARG, audio->put_Volume(1));
          EXPECT_EQ(E_INVALIDARG, audio->put_Balance(-10001));
          ASSERT_EQ(S_OK, audio->put_Volume(c.volume));
          ASSERT_EQ(S_OK, audio->put_Balance(c.balance));
          LONG volume = 1;
          EXPECT_EQ(S_OK, audio->get_Volume(&volume));
          EXPECT_EQ(c.volume, volume);
          ASSERT_TRUE(SUCCEEDED(graph->control()->Run()));
          ASSERT_TRUE(graph->WaitForEvent(EC_COMPLETE, kRendererWaitMs));
        });
    const std::vector<int16_t> played = Samples16(captured);
    ASSERT_EQ(samples.size(), played.size());
    for (size_t i = 0; i < played.size(); i += 2) {
      ASSERT_NEAR(kLevel * c.left, played[i], kLevel * 0.01 + 1) << i;
      ASSERT_NEAR(kLevel * c.right, played[i + 1], kLevel * 0.01 + 1) << i;
    }
  }
}

// An output that takes two writes and then loses its device.
class LosingOutput : public audio::AudioOutput {
 public:
  bool Open(const audio::PcmFormat& wanted,
            audio::PcmFormat* accepted) override {
    *accepted = wanted;
    return true;
  }
  size_t Write(const void*, size_t frames) override {
    if (++writes_ > 2) {
      lost_ = true;
      return 0;
    }
    played_ += static_cast<int64_t>(frames);
    return frames;
  }
  void Pause() override {}
  void Resume() override {}
  void Flush() override {}
  bool Drain() override { return !lost_; }
  int64_t FramesPlayed() override { return played_; }
  int64_t FramesQueued() override { return 0; }
  int64_t BufferFrames() const override { return 800; }
  void Close() override {}
  bool DeviceLost() const override { return lost_; }
  std::string Name() const override { return "losing"; }

 private:
  std::atomic<int> writes_{0};
  std::atomic<int64_t> played_{0};
  std::atomic<bool> lost_{false};
};

TEST_F(AudioRendererGraphTest, LostDeviceReportsOutputErrorOnce) {
  dshow_test::PcmSource::Options options;
  options.total_frames = 8000;
  RendererGraph built;
  ASSERT_EQ(S_OK,
            built.Build(
                AudioRenderer::Kind::kDirectSound,
                [] { return std::make_unique<LosingOutput>(); }, options));
  TestGraph& graph = built.graph;
  ASSERT_TRUE(SUCCEEDED(graph.control()->Run()));
  LONG_PTR how = 0;
  ASSERT_TRUE(graph.WaitForEvent(EC_SNDDEV_OUT_ERROR, kRendererWaitMs, &how));
  EXPECT_EQ(kSndDevErrorWrite, how);
  graph.DrainEvents(300);
  EXPECT_EQ(1, graph.EventCount(EC_SNDDEV_OUT_ERROR));
  EXPECT_EQ(0, graph.EventCount(EC_COMPLETE));
}

TEST_F(AudioRendererGraphTest, DeviceThatCannotOpenRefusesTheConnection) {
  RendererGraph built;
  EXPECT_EQ(VFW_E_NO_AUDIO_HARDWARE,
            built.Build(AudioRenderer::Kind::kWaveOut, [] { return nullptr; }));
}

// An output that plays what it is given at once but for its last frames,
// which it holds as a device holds its last buffer until the test lets them
// go; Drain waits for that, or for a flush.
struct HeldTail {
  std::mutex mu;
  std::condition_variable changed;
  int64_t written = 0;
  bool released = false;
  bool draining = false;
  int flushes = 0;
};

class HoldingOutput : public audio::AudioOutput {
 public:
  static constexpr int64_t kHeldFrames = 200;

  explicit HoldingOutput(std::shared_ptr<HeldTail> tail)
      : tail_(std::move(tail)) {}
  bool Open(const audio::PcmFormat& wanted,
            audio::PcmFormat* accepted) override {
    *accepted = wanted;
    return true;
  }
  size_t Write(const void*, size_t frames) override {
    std::lock_guard<std::mutex> lock(tail_->mu);
    tail_->written += static_cast<int64_t>(frames);
    return frames;
  }
  void Pause() override {}
  void Resume() override {}
  void Flush() override {
    std::lock_guard<std::mutex> lock(tail_->mu);
    ++tail_->flushes;
    tail_->changed.notify_all();
  }
  bool Drain() override {
    std::unique_lock<std::mutex> lock(tail_->mu);
    const int flushes = tail_->flushes;
    tail_->draining = true;
    tail_->changed.notify_all();
    tail_->changed.wait(
        lock, [&] { return tail_->released || tail_->flushes != flushes; });
    tail_->draining = false;
    tail_->changed.notify_all();
    return tail_->released;
  }
  int64_t FramesPlayed() override {
    std::lock_guard<std::mutex> lock(tail_->mu);
    return tail_->written - HeldLocked();
  }
  int64_t FramesQueued() override {
    std::lock_guard<std::mutex> lock(tail_->mu);
    return HeldLocked();
  }
  int64_t BufferFrames() const override { return 800; }
  void Close() override { Flush(); }
  bool DeviceLost() const override { return false; }
  std::string Name() const override { return "holding"; }

 private:
  int64_t HeldLocked() const {
    return tail_->released ? 0 : std::min(tail_->written, kHeldFrames);
  }

  const std::shared_ptr<HeldTail> tail_;
};

// The end of a stream is signalled once the device played its last frames:
// whoever hears it stops the graph, which would drop what is still held.
// The graph has no clock, so its stream time never holds the end back.
TEST_F(AudioRendererGraphTest, CompletesOnlyOnceTheDevicePlayedEverything) {
  enum class End { kPlayedOut, kStopped, kPausedPlayedOutRun };
  struct Case {
    const char* name;
    End end;
    int completions;
  };
  const Case cases[] = {
      {"played out", End::kPlayedOut, 1},
      {"stopped while held", End::kStopped, 0},
      {"paused, played out, run", End::kPausedPlayedOutRun, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tail = std::make_shared<HeldTail>();
    RendererGraph built;
    ASSERT_EQ(S_OK, built.Build(AudioRenderer::Kind::kDirectSound, [tail] {
      return std::make_unique<HoldingOutput>(tail);
    }));
    ASSERT_EQ(S_OK, built.FreeRunning());
    TestGraph& graph = built.graph;
    ASSERT_TRUE(SUCCEEDED(graph.control()->Run()));
    {
      std::unique_lock<std::mutex> lock(tail->mu);
      ASSERT_TRUE(tail->changed.wait_for(
          lock, std::chrono::milliseconds(kRendererWaitMs),
          [&] { return tail->draining; }))
          << "the end of stream did not wait for the device";
    }
    // Nothing can be heard as complete while the device holds frames.
    graph.DrainEvents(0);
    EXPECT_EQ(0, graph.EventCount(EC_COMPLETE));
    auto release = [&] {
      std::lock_guard<std::mutex> lock(tail->mu);
      tail->released = true;
      tail->changed.notify_all();
    };
    switch (c.end) {
      case End::kPlayedOut:
        release();
        break;
      case End::kStopped:
        ASSERT_TRUE(SUCCEEDED(graph.control()->Stop()));
        break;
      case End::kPausedPlayedOutRun:
        ASSERT_TRUE(SUCCEEDED(graph.control()->Pause()));
        release();
        ASSERT_TRUE(SUCCEEDED(graph.control()->Run()));
        break;
    }
    if (c.completions > 0) {
      ASSERT_TRUE(graph.WaitForEvent(EC_COMPLETE, kRendererWaitMs));
    }
    graph.DrainEvents(300);
    EXPECT_EQ(c.completions, graph.EventCount(EC_COMPLETE));
    EXPECT_EQ(800, tail->written);
  }
}

// An output with no room: a write waits until a flush or a close, or until
// the test gives it room for good. It counts its pauses.
struct NoRoom {
  std::mutex mu;
  std::condition_variable changed;
  bool waiting = false;
  bool room = false;
  int flushes = 0;
  int pauses = 0;
};

class NoRoomOutput : public audio::AudioOutput {
 public:
  explicit NoRoomOutput(std::shared_ptr<NoRoom> state)
      : state_(std::move(state)) {}
  bool Open(const audio::PcmFormat& wanted,
            audio::PcmFormat* accepted) override {
    *accepted = wanted;
    return true;
  }
  size_t Write(const void*, size_t frames) override {
    std::unique_lock<std::mutex> lock(state_->mu);
    const int flushes = state_->flushes;
    state_->waiting = true;
    state_->changed.notify_all();
    state_->changed.wait(
        lock, [&] { return state_->room || state_->flushes != flushes; });
    state_->waiting = false;
    state_->changed.notify_all();
    return state_->room ? frames : 0;
  }
  void Pause() override {
    std::lock_guard<std::mutex> lock(state_->mu);
    ++state_->pauses;
  }
  void Resume() override {}
  void Flush() override {
    std::lock_guard<std::mutex> lock(state_->mu);
    ++state_->flushes;
    state_->changed.notify_all();
  }
  bool Drain() override { return true; }
  int64_t FramesPlayed() override { return 0; }
  int64_t FramesQueued() override { return 0; }
  int64_t BufferFrames() const override { return 800; }
  void Close() override { Flush(); }
  bool DeviceLost() const override { return false; }
  std::string Name() const override { return "no room"; }

 private:
  const std::shared_ptr<NoRoom> state_;
};

// A running graph pauses before a seek's flush. The pause goes on while the
// renderer's write waits for room (which only the flush would end), and
// the output is paused under it: it used to wait for the room first, and
// the seek played that wait on before its flush.
TEST_F(AudioRendererGraphTest, APauseDoesNotWaitForAWriteWaitingForRoom) {
  auto state = std::make_shared<NoRoom>();
  RendererGraph built;
  ASSERT_EQ(S_OK, built.Build(AudioRenderer::Kind::kDirectSound, [state] {
    return std::make_unique<NoRoomOutput>(state);
  }));
  ASSERT_EQ(S_OK, built.FreeRunning());
  TestGraph& graph = built.graph;
  auto await_waiting = [&](bool waiting) {
    std::unique_lock<std::mutex> lock(state->mu);
    return state->changed.wait_for(lock,
                                   std::chrono::milliseconds(kRendererWaitMs),
                                   [&] { return state->waiting == waiting; });
  };
  ASSERT_TRUE(SUCCEEDED(graph.control()->Run()));
  ASSERT_TRUE(await_waiting(true));
  int pauses;
  {
    std::lock_guard<std::mutex> lock(state->mu);
    pauses = state->pauses;
  }

  // Given room for good, a pause that waits for it ends at last.
  test_support::BlockingCall pause(
      [&] { return static_cast<int64_t>(graph.control()->Pause()); },
      [&] {
        std::lock_guard<std::mutex> lock(state->mu);
        state->room = true;
        state->changed.notify_all();
      });
  int64_t paused = E_FAIL;
  ASSERT_TRUE(pause.Await(&paused)) << "the pause waited for room";
  EXPECT_TRUE(SUCCEEDED(static_cast<HRESULT>(paused)));
  {
    std::lock_guard<std::mutex> lock(state->mu);
    EXPECT_EQ(pauses + 1, state->pauses);
    EXPECT_TRUE(state->waiting);
  }

  // The stop's flush ends the write.
  ASSERT_TRUE(SUCCEEDED(graph.control()->Stop()));
  EXPECT_TRUE(await_waiting(false));
}

// The media types the input pin takes: PCM and float in either format
// block, nothing compressed or not audio.
TEST(AudioRendererTest, InputTakesPcmAndFloatOnly) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    ComRef<IBaseFilter> renderer;
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_DSoundRender, nullptr,
                               CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(renderer.Receive())));
    ComRef<IPin> input = test::FirstPin(renderer.get(), PINDIR_INPUT);
    ASSERT_TRUE(input);
    struct Case {
      audio::SampleType type;
      int channels;
      bool accepted;
    };
    for (const Case& c : {Case{audio::SampleType::kSigned16, 2, true},
                          Case{audio::SampleType::kUnsigned8, 1, true},
                          Case{audio::SampleType::kSigned24, 6, true},
                          Case{audio::SampleType::kFloat32, 2, true}}) {
      audio::PcmFormat format;
      format.sample_type = c.type;
      format.channels = c.channels;
      uint8_t block[audio::kWaveFormatExtensibleSize];
      const size_t size = audio::WaveFormatFromPcmFormat(format, block);
      CMediaType type(&MEDIATYPE_Audio);
      type.SetSubtype(&MEDIASUBTYPE_PCM);
      type.SetFormatType(&FORMAT_WaveFormatEx);
      type.SetFormat(block, static_cast<ULONG>(size));
      EXPECT_EQ(c.accepted ? S_OK : S_FALSE, input->QueryAccept(&type))
          << static_cast<int>(c.type) << " x" << c.channels;
    }
    // A-law, and a video type.
    uint8_t alaw[18] = {6,    0, 1, 0, 0x40, 0x1F, 0, 0, 0x40,
                        0x1F, 0, 0, 1, 0,    8,    0, 0, 0};
    CMediaType compressed(&MEDIATYPE_Audio);
    compressed.SetFormatType(&FORMAT_WaveFormatEx);
    compressed.SetFormat(alaw, sizeof(alaw));
    EXPECT_EQ(S_FALSE, input->QueryAccept(&compressed));
    CMediaType video(&MEDIATYPE_Video);
    EXPECT_EQ(S_FALSE, input->QueryAccept(&video));
  }
  CoUninitialize();
}

// The faces the player core asks the renderers for.
TEST(AudioRendererTest, DirectSoundAndWaveOutFaces) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  for (const CLSID& clsid : {CLSID_DSoundRender, CLSID_AudioRender}) {
    const bool direct_sound = clsid == CLSID_DSoundRender;
    ComRef<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, CoCreateInstance(
                        clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        reinterpret_cast<void**>(renderer.Receive())));
    CLSID reported;
    EXPECT_EQ(S_OK, renderer->GetClassID(&reported));
    EXPECT_TRUE(reported == clsid);
    // Exactly one pin, an input pin.
    ComRef<IEnumPins> pins;
    ASSERT_EQ(S_OK, renderer->EnumPins(pins.Receive()));
    IPin* found[2] = {};
    ULONG count = 0;
    pins->Next(2, found, &count);
    ASSERT_EQ(1u, count);
    PIN_DIRECTION direction;
    found[0]->QueryDirection(&direction);
    EXPECT_EQ(PINDIR_INPUT, direction);
    found[0]->Release();

    auto sound =
        ComRef<IAMDirectSound>::Query(renderer.get(), IID_IAMDirectSound);
    EXPECT_EQ(direct_sound, static_cast<bool>(sound));
    if (sound) {
      HWND window = reinterpret_cast<HWND>(1);
      BOOL mixing = TRUE;
      EXPECT_EQ(S_OK, sound->GetFocusWindow(&window, &mixing));
      EXPECT_EQ(nullptr, window);
      EXPECT_EQ(FALSE, mixing);
    }
    auto stats = ComRef<IAMAudioRendererStats>::Query(
        renderer.get(), IID_IAMAudioRendererStats);
    ASSERT_TRUE(stats);
    DWORD one = 1;
    DWORD two = 1;
    EXPECT_EQ(S_OK, stats->GetStatParam(AM_AUDREND_STAT_PARAM_BUFFERFULLNESS,
                                        &one, &two));
    EXPECT_EQ(0u, one);
    EXPECT_EQ(E_NOTIMPL, stats->GetStatParam(AM_AUDREND_STAT_PARAM_BREAK_COUNT,
                                             &one, &two));
    EXPECT_EQ(E_INVALIDARG, stats->GetStatParam(0, &one, &two));
    EXPECT_TRUE(
        ComRef<IMediaSeeking>::Query(renderer.get(), IID_IMediaSeeking));
    EXPECT_TRUE(
        ComRef<IReferenceClock>::Query(renderer.get(), IID_IReferenceClock));
  }
  // The MIDI renderer is in the class table too (its own tests cover it).
  ComRef<IBaseFilter> midi;
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_AVIMIDIRender, nullptr,
                                   CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(midi.Receive())));
  CoUninitialize();
}

}  // namespace
}  // namespace dshow
}  // namespace platform
