// WAVE files of every format the splitter cuts, played through the core's
// chain: source filter -> WAVE splitter -> (the layer's ACM decoder for the
// compressed formats) -> recording renderer, against what sox makes of the
// same file.

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/splitter_chain_test_util.h"
#include "kestrel/media/wave_splitter.h"
#include "support/file_bytes.h"
#include "support/poll.h"
#include "support/temp_folder.h"

namespace {

IBaseFilter* MakeAcmDecoder() {
  IBaseFilter* filter = nullptr;
  CoCreateInstance(CLSID_ACMWrapper, nullptr, CLSCTX_INPROC_SERVER,
                   IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  return filter;
}

TEST(WavePlaybackTest, EveryFormatPlaysAsSoxDecodesIt) {
  test_support::TempFolder dir;
  // A tone on the left and a sweep on the right, 1.3 s: not a whole number
  // of 50 ms blocks, so the short last block counts too.
  const std::string base = dir.Path("base.wav");
  if (!RunQuietly("sox -n -r 22050 -c 2 " + base +
                  " synth 1.3 sine 440 sine 660-1320 vol 0.8")) {
    GTEST_SKIP() << "sox is needed for the fixtures";
  }
  struct Case {
    const char* name;
    const char* encoding;  // sox's options for the file.
    bool compressed;       // Decoded to 16-bit PCM before the recorder.
    int sample_bytes;      // Of what the recorder gets.
    bool to_16_bits;       // The splitter itself hands on 16-bit PCM.
  } cases[] = {
      {"pcm8", "-e unsigned-integer -b 8", false, 1, false},
      {"pcm16", "-e signed-integer -b 16", false, 2, false},
      {"pcm24_extensible", "-e signed-integer -b 24", false, 3, false},
      {"pcm32_extensible", "-e signed-integer -b 32", false, 4, false},
      {"float", "-e floating-point -b 32", false, 2, true},
      {"float64", "-e floating-point -b 64", false, 2, true},
      {"alaw", "-e a-law", true, 2, false},
      {"mulaw", "-e u-law", true, 2, false},
      {"ima_adpcm", "-e ima-adpcm", true, 2, false},
      {"ms_adpcm", "-e ms-adpcm", true, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wav = dir.Path(std::string(c.name) + ".wav");
    const std::string raw = dir.Path(std::string(c.name) + ".raw");
    // sox keeps a raw file in the WAVE file's own encoding unless told to
    // decode to 16-bit.
    ASSERT_TRUE(RunQuietly("sox " + base + " " + c.encoding + " " + wav));
    // Float is rounded to 16 bits without dither, as the splitter does.
    ASSERT_TRUE(RunQuietly("sox " + wav + " -t raw " +
                           (c.to_16_bits   ? "-D -e signed-integer -b 16 "
                            : c.compressed ? "-e signed-integer -b 16 "
                                           : "") +
                           raw));
    const std::vector<uint8_t> expected = test_support::ReadFileBytes(raw);
    ASSERT_FALSE(expected.empty());

    SplitterChain chain(
        dir.WidePath(std::string(c.name) + ".wav"), &CreateWaveSplitter,
        c.compressed ? SplitterChain::DecoderMaker(&MakeAcmDecoder) : nullptr);
    ASSERT_EQ(S_OK, chain.Connect());
    std::vector<uint8_t> got = chain.PlayToEnd();
    ASSERT_EQ(expected.size(), got.size());
    if (c.to_16_bits) {
      // sox rounds halves away from zero, the splitter to even.
      for (size_t i = 0; i + 1 < got.size(); i += 2) {
        const int16_t want =
            static_cast<int16_t>(expected[i] | expected[i + 1] << 8);
        const int16_t have = static_cast<int16_t>(got[i] | got[i + 1] << 8);
        ASSERT_LE(std::abs(want - have), 1) << i;
      }
    } else {
      EXPECT_TRUE(expected == got);
    }

    LONGLONG duration = 0;
    EXPECT_EQ(S_OK, chain.Seeking()->GetDuration(&duration));
    // ADPCM files end on a whole codec block, so their length is the
    // decoded length, not the 1.3 s the tone was made with.
    const LONGLONG frames =
        static_cast<LONGLONG>(expected.size()) / (2 * c.sample_bytes);
    EXPECT_NEAR(frames * 10000000 / 22050, duration, 1);
  }
}

TEST(WavePlaybackTest, SeekStartsAtTheBlockOfTheLastWholeSecond) {
  using WaveEvent = dshow_test::RecordingRenderer::Event;
  test_support::TempFolder dir;
  const std::string wav = dir.Path("seek.wav");
  const std::string raw = dir.Path("seek.raw");
  if (!RunQuietly("sox -n -r 8000 -c 1 -b 16 " + wav + " synth 4 sine 300") ||
      !RunQuietly("sox " + wav + " -t raw " + raw)) {
    GTEST_SKIP() << "sox is needed for the fixtures";
  }
  const std::vector<uint8_t> all = test_support::ReadFileBytes(raw);
  SplitterChain chain(dir.WidePath("seek.wav"), &CreateWaveSplitter);
  ASSERT_EQ(S_OK, chain.Connect());
  // On the test's clock: played at once, the stream could end before a
  // stalled test seeks.
  dshow_test::ManualClock* clock = chain.graph().UseManualClock();
  ASSERT_TRUE(clock);
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  // Blocks of 50 ms from 10 ms: two are due, the renderer waits for the third.
  clock->SetTime(85 * MILLISECONDS);
  ASSERT_TRUE(chain.recorder()->WaitForCount(WaveEvent::kSample, 2));
  ASSERT_TRUE(clock->WaitForPendingAdvises(1));
  ASSERT_TRUE(SUCCEEDED(chain.graph().Seek(27000000)));  // 2.7 s.
  clock->SetTime(100 * UNITS);
  ASSERT_TRUE(chain.graph().WaitForCompletion());

  // The new segment starts at 2.7 s; its first block is the one holding
  // 2.0 s, stamped relative to the segment, and the file's bytes follow
  // from there to the end.
  std::vector<WaveEvent> events = chain.recorder()->Events();
  size_t segment = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == WaveEvent::kNewSegment)
      segment = i;
  }
  ASSERT_LT(segment + 1, events.size());
  EXPECT_EQ(27000000, events[segment].start);
  ASSERT_EQ(WaveEvent::kSample, events[segment + 1].kind);
  EXPECT_EQ(-7000000, events[segment + 1].start);
  const std::vector<uint8_t> got = chain.recorder()->Bytes();
  ASSERT_EQ(all.size() - 2 * 8000 * 2, got.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + 2 * 8000 * 2));
}

TEST(WavePlaybackTest, SeekWhilePausedToWhereDemuxingStandsMoves) {
  using WaveEvent = dshow_test::RecordingRenderer::Event;
  test_support::TempFolder dir;
  const std::string wav = dir.Path("ahead.wav");
  const std::string raw = dir.Path("ahead.raw");
  if (!RunQuietly("sox -n -r 8000 -c 1 -b 16 " + wav + " synth 1 sine 300") ||
      !RunQuietly("sox " + wav + " -t raw " + raw)) {
    GTEST_SKIP() << "sox is needed for the fixtures";
  }
  const std::vector<uint8_t> all = test_support::ReadFileBytes(raw);
  SplitterChain chain(dir.WidePath("ahead.wav"), &CreateWaveSplitter);
  ASSERT_EQ(S_OK, chain.Connect());
  // Paused, the splitter reads the whole second ahead and stands at its
  // last 50 ms block, of which nothing has been heard.
  ASSERT_TRUE(SUCCEEDED(chain.graph().Pause()));
  const LONGLONG last_block = 9500000;
  LONGLONG current = 0;
  test_support::PollUntil([&] {
    return FAILED(chain.Seeking()->GetPositions(&current, nullptr)) ||
           current == last_block;
  });
  ASSERT_EQ(last_block, current);
  ASSERT_TRUE(SUCCEEDED(chain.graph().Seek(last_block)));
  ASSERT_TRUE(SUCCEEDED(chain.graph().Run()));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  // The new segment starts there; its samples begin at the block of the
  // last whole second, as every seek of the splitter does.
  std::vector<WaveEvent> events = chain.recorder()->Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(WaveEvent::kEndOfStream, events.back().kind);
  auto segment =
      std::find_if(events.begin(), events.end(), [](const WaveEvent& e) {
        return e.kind == WaveEvent::kNewSegment && e.start != 0;
      });
  ASSERT_NE(events.end(), segment);
  EXPECT_EQ(last_block, segment->start);
  ASSERT_NE(events.end(), segment + 1);
  EXPECT_EQ(-last_block, segment[1].start);
  EXPECT_EQ(all, chain.recorder()->Bytes());
}

TEST(WavePlaybackTest, SeekAfterTheEndPlaysAgain) {
  test_support::TempFolder dir;
  const std::string wav = dir.Path("again.wav");
  const std::string raw = dir.Path("again.raw");
  if (!RunQuietly("sox -n -r 8000 -c 2 -b 16 " + wav + " synth 1 sine 300") ||
      !RunQuietly("sox " + wav + " -t raw " + raw)) {
    GTEST_SKIP() << "sox is needed for the fixtures";
  }
  const std::vector<uint8_t> all = test_support::ReadFileBytes(raw);
  SplitterChain chain(dir.WidePath("again.wav"), &CreateWaveSplitter);
  ASSERT_EQ(S_OK, chain.Connect());
  ASSERT_EQ(all, chain.PlayToEnd());
  // 0.2 s lies in the first second: everything is played again.
  ASSERT_TRUE(SUCCEEDED(chain.graph().Seek(2000000)));
  ASSERT_TRUE(chain.graph().WaitForCompletion());
  EXPECT_EQ(all, chain.recorder()->Bytes());
}

}  // namespace
