// The module's splitters and decoders in a graph of their own, over a
// source that serves bytes as the core's does, into a renderer that
// records what reaches it: what they deliver, how a seek, a stop and the
// end of the graph go, how far ahead demuxing reads and what the engine
// hears of buffering, and that nothing of the module outlives it.

#include <string.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "kestrel/buffering_interfaces.h"
#include "modules/decoder/class_table.h"
#include "modules/decoder/codec_files_test_util.h"
#include "modules/decoder/format_rows.h"
#include "modules/decoder/module_lifetime.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/temp_folder.h"

namespace codec_module {
namespace {

using dshow_test::ComPtr;
using dshow_test::RecordingRenderer;
using Event = RecordingRenderer::Event;

ComPtr<IBufferingControl> BufferingOf(IBaseFilter* splitter) {
  IBufferingControl* control = nullptr;
  if (FAILED(splitter->QueryInterface(IID_IBufferingControl,
                                      reinterpret_cast<void**>(&control)))) {
    control = nullptr;
  }
  return ComPtr<IBufferingControl>(control);
}

// The engine's side of buffering: the notices it hears, in order.
class BufferingNotices final : public IBufferingEventListener {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP OnBufferingBegin() override { return Note("begin"); }
  STDMETHODIMP OnBufferingEnd() override { return Note("end"); }

  std::vector<std::string> heard() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }
  // False only on a hang.
  bool AwaitBegin() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(
        lock, std::chrono::milliseconds(test_support::kNoHangMs), [this] {
          return std::find(heard_.begin(), heard_.end(), "begin") !=
                 heard_.end();
        });
  }

 private:
  HRESULT Note(const char* what) {
    std::lock_guard<std::mutex> lock(mutex_);
    heard_.push_back(what);
    changed_.notify_all();
    return S_OK;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> heard_;
};

const GUID& SplitterClass(const wchar_t* name) {
  size_t count = 0;
  const SplitterRow* rows = SplitterRows(&count);
  for (size_t i = 0; i < count; ++i) {
    if (wcscmp(rows[i].filter_name, name) == 0)
      return rows[i].clsid;
  }
  return GUID_NULL;
}

// A filter of the module, made as the core makes it: through its class
// object.
ComPtr<IBaseFilter> MakeFilter(REFCLSID clsid) {
  IClassFactory* factory = nullptr;
  IBaseFilter* filter = nullptr;
  if (SUCCEEDED(GetClassObject(clsid, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)))) {
    factory->CreateInstance(nullptr, IID_IBaseFilter,
                            reinterpret_cast<void**>(&filter));
    factory->Release();
  }
  return ComPtr<IBaseFilter>(filter);
}

class SplitterGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(codec_test::MakeSweep(wave_, 2.0)) << "sox is needed";
  }

  enum class Arrived { kAll, kHalf };

  // Source, |splitter|, the decoder of the stream's codec and a recorder,
  // connected; the PCM ffmpeg alone makes of the file in |reference|. With
  // kHalf the source holds the file's first half, and reads past it wait
  // until the test makes the rest available.
  void Build(const std::string& format,
             const wchar_t* splitter,
             AVCodecID codec,
             Arrived arrived = Arrived::kAll) {
    const std::string path = folder_.Path("sweep." + format);
    ASSERT_TRUE(codec_test::MakeFile(format, wave_, path));
    int channels = 0, rate = 0;
    ASSERT_TRUE(
        codec_test::DecodeWithFfmpeg(path, &reference_, &channels, &rate));
    const std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
    stream_ = new codec_test::MemoryStream(bytes);
    // Relative to the file: its size varies with the encoder, and a fixed
    // count at or past its end would leave no read to wait.
    if (arrived == Arrived::kHalf)
      stream_->SetAvailable(static_cast<int64_t>(bytes.size() / 2));
    codec_test::MemorySource* source =
        codec_test::MemorySource::Create(stream_);
    source_.reset(static_cast<IBaseFilter*>(source));
    splitter_ = MakeFilter(SplitterClass(splitter));
    decoder_ = MakeFilter(DecoderRowForCodec(codec)->clsid);
    recorder_ = RecordingRenderer::CreateForAnyAudio();
    graph_.reset(new dshow_test::TestGraph);
    ASSERT_TRUE(graph_->ok() && splitter_ && decoder_);
    ASSERT_EQ(S_OK, graph_->Add(source_.get(), L"Source"));
    ASSERT_EQ(S_OK, graph_->Add(splitter_.get(), L"Splitter"));
    ASSERT_EQ(S_OK, graph_->Add(decoder_.get(), L"Decoder"));
    ASSERT_EQ(S_OK, graph_->Add(recorder_, L"Recorder"));
    ASSERT_EQ(S_OK, graph_->Connect(
                        source->Output(),
                        dshow_test::FindPin(splitter_.get(), PINDIR_INPUT)));
    ASSERT_EQ(S_OK, graph_->Connect(
                        dshow_test::FindPin(splitter_.get(), PINDIR_OUTPUT),
                        dshow_test::FindPin(decoder_.get(), PINDIR_INPUT)));
    ASSERT_EQ(S_OK, graph_->Connect(
                        dshow_test::FindPin(decoder_.get(), PINDIR_OUTPUT),
                        recorder_->InputPin()));
  }

  // Lets go of the graph and everything in it.
  void Release() {
    graph_.reset();
    source_.reset();
    splitter_.reset();
    decoder_.reset();
    if (recorder_)
      recorder_->Release();
    recorder_ = nullptr;
    if (stream_)
      stream_->Release();
    stream_ = nullptr;
  }

  void TearDown() override { Release(); }

  // The reference's bytes from |frame| on.
  std::vector<uint8_t> ReferenceFrom(size_t frame) const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(reference_.data());
    return std::vector<uint8_t>(bytes + frame * 4,
                                bytes + reference_.size() * 2);
  }

  test_support::TempFolder folder_;
  const std::string wave_ = folder_.Path("source.wav");
  std::vector<int16_t> reference_;
  std::unique_ptr<dshow_test::TestGraph> graph_;
  codec_test::MemoryStream* stream_ = nullptr;
  ComPtr<IBaseFilter> source_;
  ComPtr<IBaseFilter> splitter_;
  ComPtr<IBaseFilter> decoder_;
  RecordingRenderer* recorder_ = nullptr;
};

TEST_F(SplitterGraphTest, DeliversWhatFfmpegDecodesInTimedSamples) {
  struct Case {
    const char* format;
    const wchar_t* splitter;
    AVCodecID codec;
  } cases[] = {
      {"flac", L"FLAC Splitter", AV_CODEC_ID_FLAC},
      {"m4a", L"MP4 Splitter", AV_CODEC_ID_AAC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Release();
    Build(c.format, c.splitter, c.codec);
    ASSERT_TRUE(SUCCEEDED(graph_->Run()));
    ASSERT_TRUE(graph_->WaitForCompletion());
    EXPECT_TRUE(recorder_->Bytes() ==
                ReferenceFrom(0));  // Gapless: the encoder's delay is gone.
    // The samples follow each other without gaps, from 0.
    REFERENCE_TIME next = 0;
    for (const Event& event : recorder_->Events()) {
      if (event.kind != Event::kSample)
        continue;
      ASSERT_TRUE(event.has_time);
      EXPECT_NEAR(next, event.start, 1);
      next = event.stop;
    }
    // As long as what ffmpeg makes (an AAC file keeps its encoder's padding
    // at the end).
    EXPECT_NEAR(reference_.size() / 2 * 10000000 / 44100, next, 10);
  }
}

TEST_F(SplitterGraphTest, ASeekDeliversFromTheSampleAskedFor) {
  Build("flac", L"FLAC Splitter", AV_CODEC_ID_FLAC);
  // On the test's clock: played at once, the stream could end before a
  // stalled test seeks.
  dshow_test::ManualClock* clock = graph_->UseManualClock();
  ASSERT_TRUE(clock);
  ASSERT_TRUE(SUCCEEDED(graph_->Run()));
  // Frames of 93 ms from 10 ms: two are due, the renderer waits for the
  // third.
  clock->SetTime(150 * MILLISECONDS);
  ASSERT_TRUE(recorder_->WaitForCount(Event::kSample, 2));
  ASSERT_TRUE(clock->WaitForPendingAdvises(1));
  // Between two FLAC frames' starts, so the frame before it is decoded and
  // cut.
  const LONGLONG position = 12345678;  // 1.2345678 s: frame 54444.44...
  ASSERT_EQ(S_OK, graph_->Seek(position));
  clock->SetTime(100 * UNITS);
  ASSERT_TRUE(graph_->WaitForCompletion());
  std::vector<Event> after;
  bool flushed = false;
  for (const Event& event : recorder_->Events()) {
    if (event.kind == Event::kEndFlush)
      flushed = true;
    else if (flushed)
      after.push_back(event);
  }
  ASSERT_TRUE(flushed);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(Event::kNewSegment, after[0].kind);
  EXPECT_EQ(position, after[0].start);
  ASSERT_EQ(Event::kSample, after[1].kind);
  EXPECT_TRUE(after[1].discontinuity);
  // The first whole sample at or after the position: 127 ns after it.
  EXPECT_EQ((54445 * 10000000LL + 22050) / 44100 - position, after[1].start);
  EXPECT_TRUE(recorder_->Bytes() == ReferenceFrom(54445));
}

TEST_F(SplitterGraphTest, StopEndsAReadWaitingForBytes) {
  // Half the file has arrived; the demuxer waits for the rest. Four seconds,
  // so that half holds all that connecting reads.
  ASSERT_TRUE(codec_test::MakeSweep(wave_, 4.0));
  Build("flac", L"FLAC Splitter", AV_CODEC_ID_FLAC, Arrived::kHalf);
  ASSERT_TRUE(SUCCEEDED(graph_->Run()));
  ASSERT_TRUE(stream_->AwaitAReadWaitingForBytes());
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(SUCCEEDED(graph_->Stop()));
  EXPECT_LT(std::chrono::steady_clock::now() - before,
            std::chrono::seconds(10));
  EXPECT_FALSE(stream_->WaitingForBytes());
  // Once the rest is there, a new start plays the file from its start.
  stream_->SetAvailable(1 << 30);
  const size_t flushes = recorder_->Count(Event::kBeginFlush);
  ASSERT_TRUE(SUCCEEDED(graph_->Run()));
  ASSERT_TRUE(graph_->WaitForCompletion());
  EXPECT_EQ(flushes, static_cast<size_t>(recorder_->Count(Event::kBeginFlush)));
}

TEST_F(SplitterGraphTest, OnlyASourceStillArrivingHearsOfBuffering) {
  BufferingNotices notices;
  // The whole file is there: the listener is not taken, nothing is heard.
  Build("flac", L"FLAC Splitter", AV_CODEC_ID_FLAC);
  ComPtr<IBufferingControl> control = BufferingOf(splitter_.get());
  ASSERT_TRUE(control);
  control->SetBufferingEventListener(&notices);
  ASSERT_TRUE(SUCCEEDED(graph_->Run()));
  ASSERT_TRUE(graph_->WaitForCompletion());
  EXPECT_TRUE(notices.heard().empty());
  EXPECT_EQ(20000000, control->GetDuration());
  control.reset();
  Release();

  // Half has arrived: the read that waits for the rest starves playback,
  // which is told once; the end of the stream ends the buffering, and
  // nothing of the file is lost.
  ASSERT_TRUE(codec_test::MakeSweep(wave_, 4.0));
  Build("flac", L"FLAC Splitter", AV_CODEC_ID_FLAC, Arrived::kHalf);
  control = BufferingOf(splitter_.get());
  ASSERT_TRUE(control);
  control->SetBufferingEventListener(&notices);
  ASSERT_TRUE(SUCCEEDED(graph_->Run()));
  ASSERT_TRUE(stream_->AwaitAReadWaitingForBytes());
  ASSERT_TRUE(notices.AwaitBegin());
  stream_->SetAvailable(1 << 30);
  ASSERT_TRUE(graph_->WaitForCompletion());
  const std::vector<std::string> heard = notices.heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ("end", heard.back());
  for (size_t i = 1; i < heard.size(); ++i)
    EXPECT_NE(heard[i - 1], heard[i]) << "twice in a row at " << i;
  EXPECT_TRUE(recorder_->Bytes() == ReferenceFrom(0));
  // The engine lets go of the splitter before its listener goes.
  control->SetBufferingEventListener(nullptr);
}

TEST_F(SplitterGraphTest, APausedGraphIsReadAheadTwiceTheReadAheadTime) {
  ASSERT_TRUE(codec_test::MakeSweep(wave_, 12.0));
  Build("flac", L"FLAC Splitter", AV_CODEC_ID_FLAC);
  ComPtr<IBufferingControl> control = BufferingOf(splitter_.get());
  ASSERT_TRUE(control);
  // Four seconds at least; the span a container fills at a start stays 1 s.
  EXPECT_EQ(E_INVALIDARG, control->SetReadAheadTime(39999999));
  EXPECT_EQ(40000000, control->GetReadAheadTime());
  EXPECT_EQ(E_INVALIDARG, control->SetStartBufferSpan(-1));
  EXPECT_EQ(S_OK, control->SetStartBufferSpan(5));
  EXPECT_EQ(10000000, control->GetStartBufferSpan());

  // The paused renderer holds its first sample; demuxing goes on to 8 s
  // ahead of it and no further.
  ASSERT_TRUE(SUCCEEDED(graph_->Pause()));
  ASSERT_TRUE(test_support::PollUntil(
      [&] { return control->GetBufferedTime() >= 80000000; }));
  EXPECT_LT(control->GetBufferedTime(), 81000000);
  int64_t position = 0;
  stream_->GetPosition(&position);
  EXPECT_LT(position,
            static_cast<int64_t>(
                test_support::ReadFileBytes(folder_.Path("sweep.flac")).size() *
                9 / 10));
  ASSERT_TRUE(SUCCEEDED(graph_->Run()));
  ASSERT_TRUE(graph_->WaitForCompletion());
  EXPECT_TRUE(recorder_->Bytes() == ReferenceFrom(0));
}

TEST_F(SplitterGraphTest, NothingOfTheModuleOutlivesItsGraph) {
  Build("flac", L"FLAC Splitter", AV_CODEC_ID_FLAC);
  recorder_->set_render_delay_ms(20);
  ASSERT_TRUE(SUCCEEDED(graph_->Run()));
  ASSERT_TRUE(recorder_->WaitForCount(Event::kSample, 1));
  EXPECT_EQ(S_FALSE, CanUnloadModule());
  // Let go while running: the graph stops and disconnects everything.
  Release();
  EXPECT_EQ(0, LiveModuleObjects());
  EXPECT_EQ(S_OK, CanUnloadModule());
}

}  // namespace
}  // namespace codec_module
