// MP3 files of every kind played through the core's own chain: source
// filter -> MPEG audio splitter -> MP3 decoder -> recording renderer, in a
// graph without a clock, against what libmpg123 alone makes of the file.

#include <mpg123.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "kestrel/media/media_source.h"
#include "kestrel/media/memory_stream_test_util.h"
#include "kestrel/media/mp3_decoder_filter.h"
#include "kestrel/media/mp3_fixtures_test_util.h"
#include "kestrel/media/mpeg123_container.h"
#include "kestrel/media/mpeg123_splitter.h"
#include "kestrel/media/test_splitter_test_util.h"

namespace {

using dshow_test::FindPin;
using dshow_test::RecordingRenderer;
using dshow_test::TestGraph;
using Event = RecordingRenderer::Event;

struct Pcm {
  // Counts values over all channels, so one stereo frame of 1152 samples adds 2304 entries.
  std::vector<int16_t> samples;  // Interleaved.
  long rate = 0;
  int channels = 0;
};

// libmpg123 alone over the whole file, 16-bit output. Encoder delay and
// padding are kept: the chain never sees the header frame that names them.
Pcm PlaybackReferenceDecode(const std::string& path) {
  Pcm pcm;
  mpg123_init();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FUZZY, 0);
  // All output formats are cleared first and then 16-bit ones allowed at the listed rates, so
  // libmpg123 cannot choose another encoding and the bytes can be read as int16_t.
  mpg123_format_none(handle);
  for (long rate :
       {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO,
                  MPG123_ENC_SIGNED_16);
  }
  if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
    std::vector<unsigned char> buffer(65536);
    for (;;) {
      size_t done = 0;
      int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
      const int16_t* values = reinterpret_cast<const int16_t*>(buffer.data());
      // Data is taken before the result is looked at, because the read that reports the end can
      // still have filled part of the buffer. |done| is in bytes, hence the halving.
      pcm.samples.insert(pcm.samples.end(), values, values + done / 2);
      // The first read reports the format, which fills in rate and channels; the loop then goes
      // on. Any result other than this or MPG123_OK, the end of the file included, leaves the
      // loop.
      if (result == MPG123_NEW_FORMAT) {
        int encoding = 0;
        mpg123_getformat(handle, &pcm.rate, &pcm.channels, &encoding);
      } else if (result != MPG123_OK) {
        break;
      }
    }
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  return pcm;
}

std::string WriteTemp(const std::string& name,
                      const std::vector<uint8_t>& bytes) {
  // The process id keeps test binaries that run side by side from overwriting each other's files.
  // The caller removes the file.
  std::string path =
      std::string("/tmp/kestrel_mp3_") + std::to_string(getpid()) + "_" + name;
  // The stream closes when the function returns, so the bytes have been flushed before the caller
  // opens the path.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Samples after the last new segment.
size_t SamplesAfter(const std::vector<Event>& events) {
  // Two samples, a new segment and then five samples give 5, so what was delivered before a seek
  // does not count.
  size_t count = 0;
  for (const Event& event : events) {
    if (event.kind == Event::kNewSegment)
      count = 0;
    else if (event.kind == Event::kSample)
      ++count;
  }
  return count;
}

std::vector<int16_t> BytesAsSamples(const std::vector<uint8_t>& bytes) {
  // An odd last byte is dropped. The copy avoids reading the byte buffer through an int16_t
  // pointer.
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// source -> splitter -> decoder -> recorder.
class Mp3Chain {
 public:
  // Without |decode| the splitter's frames go to the recorder directly.
  explicit Mp3Chain(const std::string& path,
                    bool detecting = true,
                    bool decode = true)
      : decode_(decode) {
    // Widens char by char, which holds for ASCII paths.
    const std::wstring wide(path.begin(), path.end());
    // A constructor cannot return the result, so it is kept for Connect() to report; source_ can
    // still be null after a failure.
    create_result_ = CreateMediaSourceForPath(wide.c_str(), &source_);
    HRESULT hr = S_OK;
    IUnknown* splitter = CreateMPEG123Splitter(nullptr, &hr);
    splitter->QueryInterface(IID_IBaseFilter,
                             reinterpret_cast<void**>(&splitter_));
    IMediaTypeDetecting* detect = nullptr;
    splitter_->QueryInterface(IID_IMediaTypeDetecting,
                              reinterpret_cast<void**>(&detect));
    // Must be set ahead of Connect(), whose outcome depends on it: a file with junk in front
    // connects with detection off and is refused with it on.
    detect->SetMediaTypeDetecting(detecting);
    detect->Release();
    IUnknown* decoder = CreateMP3DecoderFilter(nullptr, &hr);
    decoder->QueryInterface(IID_IBaseFilter,
                            reinterpret_cast<void**>(&decoder_));
    recorder_ = RecordingRenderer::CreateForAnyAudio();
  }
  ~Mp3Chain() {
    // Stopping comes first, so that no filter is still streaming when the references go.
    graph_.Stop();
    if (source_)
      source_->Release();
    splitter_->Release();
    decoder_->Release();
    recorder_->Release();
  }

  // The splitter's connection result, or the first failure after it.
  HRESULT Connect() {
    if (FAILED(create_result_))
      return create_result_;
    graph_.Add(source_, L"Source Filter");
    graph_.Add(splitter_, L"Media Splitter");
    graph_.Add(decoder_, L"MP3Decoder");
    graph_.Add(recorder_, L"Renderer");
    // Connections run from the source downstream, since a filter needs its input before it can
    // offer output types: the decoder's GetMediaType answers E_UNEXPECTED until its input pin is
    // connected.
    HRESULT hr = graph_.Connect(FindPin(source_, PINDIR_OUTPUT),
                                FindPin(splitter_, PINDIR_INPUT));
    if (FAILED(hr))
      return hr;
    if (!decode_)
      return graph_.Connect(FindPin(splitter_, PINDIR_OUTPUT),
                            recorder_->InputPin());
    hr = graph_.Connect(FindPin(splitter_, PINDIR_OUTPUT),
                        FindPin(decoder_, PINDIR_INPUT));
    if (FAILED(hr))
      return hr;
    return graph_.Connect(FindPin(decoder_, PINDIR_OUTPUT),
                          recorder_->InputPin());
  }

  IMediaSeeking* Seeking() {
    IMediaSeeking* seeking = nullptr;
    splitter_->QueryInterface(IID_IMediaSeeking,
                              reinterpret_cast<void**>(&seeking));
    seeking->Release();  // The filter lives as long as the chain.
    return seeking;
  }
  MediaContainer* Container() {
    // The cast holds because splitter_ comes from CreateMPEG123Splitter.
    return static_cast<MPEG123Splitter*>(splitter_)->container();
  }

  TestGraph& graph() { return graph_; }
  RecordingRenderer* recorder() { return recorder_; }

 private:
  const bool decode_;
  TestGraph graph_;
  HRESULT create_result_ = E_FAIL;
  IBaseFilter* source_ = nullptr;
  IBaseFilter* splitter_ = nullptr;
  IBaseFilter* decoder_ = nullptr;
  RecordingRenderer* recorder_ = nullptr;
};

std::vector<uint8_t> CbrNoTag() {
  return Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
}

// A header frame that announces VBRI, ahead of the audio frames.
std::vector<uint8_t> PlaybackWithVbri() {
  std::vector<uint8_t> audio = CbrNoTag();
  auto frames = WalkFrames(audio, 0);
  if (frames.empty())
    return {};
  // The first audio frame lends its 4 header bytes, so the made-up frame has a valid header and
  // the right length. Its body is zeroed, which decodes as silence, and the mark goes to byte 36,
  // 32 bytes after the header, where VBRI is looked for.
  std::vector<uint8_t> header(audio.begin(), audio.begin() + frames[0].second);
  std::fill(header.begin() + 4, header.end(), 0);
  memcpy(&header[36], "VBRI", 4);
  header.insert(header.end(), audio.begin(), audio.end());
  return header;
}

std::vector<uint8_t> WithLargeId3() {
  std::vector<uint8_t> bytes = MakeId3Tag(300000);
  std::vector<uint8_t> audio = Mp3FixtureBytes(Mp3Kind::kCbr);
  bytes.insert(bytes.end(), audio.begin(), audio.end());
  return bytes;
}

std::vector<uint8_t> WithJunk() {
  std::vector<uint8_t> bytes(1000);
  // The values run from 0x20 to 0x79, so the 0xFF that opens a frame sync cannot occur.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(0x20 + i % 90);  // Text, no sync.
  std::vector<uint8_t> audio = CbrNoTag();
  bytes.insert(bytes.end(), audio.begin(), audio.end());
  return bytes;
}

struct Kind {
  const char* name;
  // A function and not the bytes themselves, so that the tools run when the test asks for a kind
  // and not while the table is initialised.
  std::vector<uint8_t> (*bytes)();
  bool detecting;
  // Leading frames that libmpg123 alone renders (as silence) but that carry
  // no audio, so the chain never delivers them.
  int silent_header_frames;
  int32_t bitrate;  // Expected bits per second; 0: not checked.
};

const Kind kKinds[] = {
    {"cbr", [] { return Mp3FixtureBytes(Mp3Kind::kCbr); }, true, 0, 128000},
    {"cbr_no_tag", CbrNoTag, true, 0, 128000},
    {"vbr_xing", [] { return Mp3FixtureBytes(Mp3Kind::kVbr); }, true, 0, 0},
    {"vbri", PlaybackWithVbri, true, 1, 0},
    {"large_id3v2", WithLargeId3, true, 0, 128000},
    {"mono_22050", [] { return Mp3FixtureBytes(Mp3Kind::kMono22); }, true, 0,
     32000},
    {"mpeg2_layer3", [] { return Mp3FixtureBytes(Mp3Kind::kStereo22); }, true,
     0, 0},
    {"junk_before_first_frame", WithJunk, false, 0, 128000},
};

TEST(Mp3PlaybackTest, EveryKindDecodesAsLibmpg123AloneDoes) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::vector<uint8_t> bytes = kind.bytes();
    if (bytes.empty())
      GTEST_SKIP() << "sox and lame are needed for the fixtures";
    const std::string path = WriteTemp(kind.name, bytes);
    Pcm reference = PlaybackReferenceDecode(path);
    ASSERT_GT(reference.samples.size(), 0u);
    // A Layer III frame holds 1152 samples per channel in MPEG-1 and 576 at the lower MPEG-2
    // rates. The VBRI kind, 44.1 kHz stereo, skips 1 * 1152 * 2 = 2304 values.
    const size_t skip = static_cast<size_t>(kind.silent_header_frames) *
                        (reference.rate >= 32000 ? 1152 : 576) *
                        reference.channels;
    for (size_t i = 0; i < skip; ++i)
      ASSERT_EQ(0, reference.samples[i]);
    std::vector<int16_t> expected(reference.samples.begin() + skip,
                                  reference.samples.end());

    Mp3Chain chain(path, kind.detecting);
    ASSERT_EQ(S_OK, chain.Connect());
    ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
    ASSERT_TRUE(chain.graph().WaitForCompletion())
        << "rendered: " << chain.recorder()->Count(Event::kNewSegment)
        << " new segments, " << chain.recorder()->Count(Event::kSample)
        << " samples, " << chain.recorder()->Count(Event::kEndOfStream)
        << " ends of stream, " << chain.recorder()->Count(Event::kBeginFlush)
        << " flushes";
    std::vector<int16_t> got = BytesAsSamples(chain.recorder()->Bytes());
    // Equal sizes are asserted before the loop, which indexes both vectors with the same |i|. This
    // also catches a frame lost or delivered twice.
    ASSERT_EQ(expected.size(), got.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      worst = std::max(worst, std::abs(got[i] - expected[i]));
    // One step of the 16-bit scale is allowed between the two decodes.
    EXPECT_LE(worst, 1);

    // Duration and bit rate as the file has them.
    LONGLONG duration = 0;
    EXPECT_EQ(S_OK, chain.Seeking()->GetDuration(&duration));
    const LONGLONG samples_per_channel =
        static_cast<LONGLONG>(expected.size()) / reference.channels;
    // Computed from |expected|, so the silent header frame must not count towards the duration.
    // Multiplying before dividing keeps the truncation below one unit of 100 ns.
    EXPECT_EQ(samples_per_channel * 10000000 / reference.rate, duration);
    if (kind.bitrate) {
      // Within 2 percent: for 128000 anything from 125440 to 130560 passes.
      EXPECT_NEAR(kind.bitrate, chain.Container()->bitrate(),
                  kind.bitrate / 50);
    }
    unlink(path.c_str());
  }
}

TEST(Mp3PlaybackTest, JunkBeforeTheFirstFrameNeedsDetectionOff) {
  std::vector<uint8_t> bytes = WithJunk();
  if (bytes.empty())
    GTEST_SKIP() << "sox and lame are needed for the fixtures";
  const std::string path = WriteTemp("junk_strict.mp3", bytes);
  // The table above plays the same bytes with detection off, so the refusal here comes from the
  // flag and not from the data.
  Mp3Chain chain(path, /*detecting=*/true);
  EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, chain.Connect());
  unlink(path.c_str());
}

TEST(Mp3PlaybackTest, SeekLandsWithinOneFrameOfItsTarget) {
  const std::string path = Mp3FixturePath(Mp3Kind::kCbr);
  if (path.empty())
    GTEST_SKIP() << "sox and lame are needed for the fixtures";
  // This is sample 66150, which lies 486 samples into frame 57 (57 * 1152 = 65664). The target
  // therefore falls inside a frame and not on a boundary.
  const LONGLONG target = 15000000;  // 1.5 s.
  const LONGLONG frame = 1152LL * 10000000 / 44100;
  const Pcm reference = PlaybackReferenceDecode(path);
  // Without the decoder the recorder shows the splitter's own frame times; with it, the amount of
  // PCM that survives the decoder's reset.
  for (bool decode : {false, true}) {
    SCOPED_TRACE(decode ? "decoded" : "frames");
    Mp3Chain chain(path, true, decode);
    ASSERT_EQ(S_OK, chain.Connect());
    // On the test's clock: played at once, the stream could end before a
    // stalled test seeks.
    dshow_test::ManualClock* clock = chain.graph().UseManualClock();
    ASSERT_TRUE(clock);
    ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
    // Frames of 26 ms from 10 ms: a few are due, then the renderer waits.
    clock->SetTime(110 * MILLISECONDS);
    ASSERT_TRUE(chain.recorder()->WaitForCount(Event::kSample, 2));
    // A pending advise means the renderer is waiting on the clock, so the seek reliably arrives in
    // the middle of playback.
    ASSERT_TRUE(clock->WaitForPendingAdvises(1));
    ASSERT_TRUE(SUCCEEDED(chain.graph().Seek(target)));
    // At 100 s the whole 3 s file is due, so the rest plays without further steps of the clock.
    clock->SetTime(100 * UNITS);
    ASSERT_TRUE(chain.graph().WaitForCompletion());

    // Ends up at the last new segment, the one the seek caused. It points into |events|, so that
    // copy must stay unchanged while the pointer is in use.
    const Event* segment = nullptr;
    std::vector<Event> events = chain.recorder()->Events();
    for (const Event& event : events) {
      if (event.kind == Event::kNewSegment)
        segment = &event;
    }
    ASSERT_TRUE(segment);
    EXPECT_EQ(target, segment->start);
    const Event* first = segment + 1;
    ASSERT_EQ(Event::kSample, first->kind);
    if (!decode) {
      // The first frame delivered starts at most one frame before the
      // target (stamped relative to it), for the decoder's bit reservoir.
      EXPECT_LE(first->start, 0);
      // The extra unit makes room for rounding in the times.
      EXPECT_GE(first->start, -frame - 1);
    } else {
      // What is left to hear is what follows the target, give or take the
      // frame before it and the one the rebuilt decoder needs to start.
      const LONGLONG left =
          static_cast<LONGLONG>(chain.recorder()->Bytes().size()) / 4;
      // Both counts are per channel: 4 bytes make one stereo 16-bit sample, and the target takes
      // off 15000000 * 44100 / 10000000 = 66150. The tolerance of 2304 samples is about 52 ms.
      const LONGLONG expected =
          static_cast<LONGLONG>(reference.samples.size()) / 2 -
          target * 44100 / 10000000;
      EXPECT_NEAR(expected, left, 2 * 1152);
    }
  }
}

TEST(Mp3PlaybackTest, BrokenFilesEndCleanly) {
  std::vector<uint8_t> cbr = Mp3FixtureBytes(Mp3Kind::kCbr);
  if (cbr.empty())
    GTEST_SKIP() << "sox and lame are needed for the fixtures";
  // The cut removes two fifths of the data while the "Info" frame at the front stays intact and
  // still describes the full length.
  std::vector<uint8_t> truncated(cbr.begin(), cbr.begin() + cbr.size() * 3 / 5);
  std::vector<uint8_t> random(65536);
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 generator(7);
  for (uint8_t& byte : random)
    byte = static_cast<uint8_t>(generator());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool plays;
  } cases[] = {
      {"truncated.mp3", truncated, true},
      {"empty.mp3", {}, false},
      {"random.mp3", random, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTemp(c.name, c.bytes);
    for (bool detecting : {true, false}) {
      Mp3Chain chain(path, detecting);
      HRESULT hr = chain.Connect();
      // One expectation serves both passes: the detection setting must not change whether these
      // files connect.
      EXPECT_EQ(c.plays, SUCCEEDED(hr));
      if (FAILED(hr))
        continue;
      ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
      EXPECT_TRUE(chain.graph().WaitForCompletion());
      // The end must be signalled exactly once, also when the data stops early.
      EXPECT_EQ(1, chain.recorder()->Count(Event::kEndOfStream));
    }
    unlink(path.c_str());
  }
}

TEST(Mp3PlaybackTest, FramesOfAnotherFormatAreDropped) {
  // 44.1 kHz stereo frames, then 22.05 kHz mono ones spliced on: the stream
  // plays in its first format, so the others are dropped, not played at the
  // wrong pitch.
  std::vector<uint8_t> first = CbrNoTag();
  std::vector<uint8_t> other = Mp3FixtureBytes(Mp3Kind::kMono22);
  if (first.empty() || other.empty())
    GTEST_SKIP() << "sox and lame are needed for the fixtures";
  // The first part is decoded from a file of its own, so the reference holds nothing of the mono
  // frames.
  const std::string first_path = WriteTemp("first.mp3", first);
  const Pcm reference = PlaybackReferenceDecode(first_path);
  unlink(first_path.c_str());
  ASSERT_EQ(2, reference.channels);
  auto frames = WalkFrames(other, 0);
  ASSERT_GT(frames.size(), 2u);
  std::vector<uint8_t> spliced = first;
  // Starts at the second frame: frame 0 of the mono file is the encoder's "Info" frame, which
  // carries no audio.
  spliced.insert(spliced.end(), other.begin() + frames[1].first, other.end());
  const std::string path = WriteTemp("spliced.mp3", spliced);

  Mp3Chain chain(path);
  ASSERT_EQ(S_OK, chain.Connect());
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  const LONGLONG played =
      static_cast<LONGLONG>(chain.recorder()->Bytes().size()) / 4;
  const LONGLONG expected = static_cast<LONGLONG>(reference.samples.size()) / 2;
  // The last frame before the change may be lost with the decoder's rebuild.
  EXPECT_LE(played, expected);
  EXPECT_GE(played, expected - 2 * 1152);
  unlink(path.c_str());
}

TEST(Mp3PlaybackTest, OggNamedMp3IsRefused) {
  const std::string path =
      std::string("/tmp/kestrel_mp3_") + std::to_string(getpid()) + "_ogg.mp3";
  // sox picks the format from the extension, so the file is written as .ogg and then renamed. What
  // is tested is Ogg data behind an MP3 name.
  const std::string ogg = path + ".ogg";
  const std::string cmd = "sox -n -r 44100 -c 2 " + ogg +
                          " synth 1 sine 440 >/dev/null 2>&1 && mv " + ogg +
                          " " + path;
  if (system(cmd.c_str()) != 0)
    GTEST_SKIP() << "sox cannot write Ogg";
  Mp3Chain chain(path, /*detecting=*/true);
  EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, chain.Connect());
  unlink(path.c_str());
}

TEST(Mp3PlaybackTest, ADownloadingSourceIsIndexedWhileItPlays) {
  // The kind without an "Info" frame is used so that the joined copies form one plain run of audio
  // frames, with no header frame in between to upset the count.
  std::vector<uint8_t> once = CbrNoTag();
  if (once.empty())
    GTEST_SKIP() << "sox and lame are needed for the fixtures";
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 7; ++i)  // About 21 s of frames back to back.
    bytes.insert(bytes.end(), once.begin(), once.end());
  const LONGLONG frames = static_cast<LONGLONG>(WalkFrames(bytes, 0).size());
  const LONGLONG exact = frames * 1152 * 10000000 / 44100;

  MediaSource* source = MediaSource::Create();
  // The pin comes first because the stream is built with the pin's outer unknown; SetSource then
  // receives the stream's own non-delegating one.
  ArrivingStream* stream = new ArrivingStream(
      bytes, static_cast<int64_t>(bytes.size()), source->output_pin()->outer());
  ASSERT_EQ(S_OK,
            source->output_pin()->SetSource(stream->GetNonDelegatingUnknown()));
  TestGraph graph;
  HRESULT hr = S_OK;
  IBaseFilter* splitter = nullptr;
  CreateMPEG123Splitter(nullptr, &hr)
      ->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&splitter));
  RecordingRenderer* recorder = RecordingRenderer::CreateForAnyAudio();
  graph.Add(source, L"Source Filter");
  graph.Add(splitter, L"Media Splitter");
  graph.Add(recorder, L"Renderer");
  ASSERT_EQ(S_OK, graph.Connect(FindPin(source, PINDIR_OUTPUT),
                                FindPin(splitter, PINDIR_INPUT)));
  ASSERT_EQ(S_OK, graph.Connect(FindPin(splitter, PINDIR_OUTPUT),
                                recorder->InputPin()));
  MediaContainer* container =
      static_cast<MPEG123Splitter*>(splitter)->container();
  IMediaSeeking* seeking = nullptr;
  splitter->QueryInterface(IID_IMediaSeeking,
                           reinterpret_cast<void**>(&seeking));
  // Not scanned at connection: the duration is an estimate from the bytes.
  EXPECT_FALSE(container->duration_known());
  LONGLONG duration = 0;
  EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
  // The estimate may be off by 1 percent, about 0.2 s here; after indexing the same query must
  // match exactly.
  EXPECT_NEAR(exact, duration, exact / 100);
  // Until the duration is known, no stop set means playing to the end of
  // whatever comes: the stop answers the maximum time, not the estimate.
  LONGLONG stop = 0;
  EXPECT_EQ(S_OK, seeking->GetStopPosition(&stop));
  EXPECT_EQ(std::numeric_limits<LONGLONG>::max(), stop);

  // Paused, the demux thread reads ahead and then indexes in its idle time
  // until the duration is exact.
  ASSERT_TRUE(SUCCEEDED(graph.Pause()));
  // A wall-clock limit, so that indexing that does not finish fails the test instead of hanging
  // it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!container->duration_known() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(container->duration_known());
  EXPECT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(exact, duration);
  EXPECT_LT(stream->position(), static_cast<int64_t>(bytes.size()));

  ASSERT_TRUE(SUCCEEDED(graph.Run()));
  ASSERT_TRUE(graph.WaitForCompletion());
  // No decoder sits in this graph, so one recorded sample is one frame. Equality shows that
  // indexing during the pause neither swallowed frames nor sent them twice.
  EXPECT_EQ(static_cast<size_t>(frames), SamplesAfter(recorder->Events()));
  // Stops the graph before the references taken by hand are given back, as Mp3Chain does in its
  // destructor.
  graph.Stop();
  seeking->Release();
  recorder->Release();
  splitter->Release();
  source->Release();
}

}  // namespace
