/*
 * Checks the feed decoder against libmpg123 driven directly, and on input that holds little or no
 * usable audio. Two helpers turn the same MP3 bytes into PCM: one feeds raw file blocks to the
 * library, the other sends the file through the container and passes its packets to the decoder.
 * The remaining tests call Decode themselves to check the reset flag, noise and what reaches
 * standard error. Fixtures come back empty when the encoding tools are absent, so each test checks
 * for that before it uses them.
 */
#include "kestrel/media/mpg123_feed_decoder.h"

#include <mpg123.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/memory_stream_test_util.h"
#include "kestrel/media/mp3_fixtures_test_util.h"
#include "kestrel/media/mpeg123_container.h"

namespace {

// libmpg123 on its own over the whole file. The splitter never hands the
// decoder the "Xing"/"Info" frame, so there is no gapless trimming to
// compare against: the reference decodes every audio frame as well.
std::vector<uint8_t> FeedReferenceDecode(const std::vector<uint8_t>& file) {
  mpg123_init();
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_open_feed(h);
  // Gapless trimming would drop samples at the start and end, and the byte counts could then no
  // longer match.
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  // Clears the default format list first, so that only the rates added below, in 16-bit samples,
  // can come out.
  mpg123_format_none(h);
  for (long rate :
       {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  std::vector<uint8_t> pcm;
  std::vector<uint8_t> out(1 << 16);
  size_t fed = 0;
  // Reads until the library asks for more, then feeds up to 4096 bytes and reads again. The first
  // read comes before any feed and so asks for input; asking again once the file is used up ends
  // the loop. A new format is only a notice, and reading goes on.
  for (;;) {
    size_t done = 0;
    int r = mpg123_read(h, out.data(), out.size(), &done);
    // Copied before the result is examined, since a call that ends by asking for more input can
    // still have produced samples.
    pcm.insert(pcm.end(), out.begin(), out.begin() + done);
    if (r == MPG123_NEED_MORE) {
      if (fed >= file.size())
        break;
      size_t n = std::min<size_t>(4096, file.size() - fed);
      mpg123_feed(h, file.data() + fed, n);
      fed += n;
    } else if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
      break;
    }
  }
  mpg123_delete(h);
  return pcm;
}

// Container packets through the feed decoder, one packet per Decode.
std::vector<uint8_t> DecodeThroughContainer(const std::vector<uint8_t>& file,
                                            bool strict = true) {
  MemoryStream* stream = new MemoryStream(file);
  MPEG123Container container(nullptr, stream);
  // Drops the creator's reference; from here on the stream lives by the one the container holds.
  stream->Release();
  container.set_require_frame_at_start(strict);
  EXPECT_TRUE(container.Open());
  Mpg123FeedDecoder decoder;
  EXPECT_TRUE(decoder.SetUp());
  std::vector<uint8_t> pcm;
  auto sink = [&](const uint8_t* data, size_t n) {
    pcm.insert(pcm.end(), data, data + n);
  };
  // The bound keeps a container that never reports its end from hanging the test.
  for (int i = 0; i < 100000; ++i) {
    PacketList packets;
    if (!container.NextPacket(&packets) || packets.empty())
      break;
    for (const auto& p : packets) {
      EXPECT_NE(E_FAIL,
                decoder.Decode(p->payload().data(), p->payload().size(), sink));
    }
  }
  // What the handle still holds.
  decoder.Decode(nullptr, 0, sink);
  return pcm;
}

TEST(Mpg123FeedDecoderTest, DecodesLikeTheLibraryAlone) {
  std::vector<uint8_t> no_tag = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  if (no_tag.empty())
    GTEST_SKIP() << "sox or lame missing";
  std::vector<uint8_t> id3 = MakeId3Tag(200000);
  id3.insert(id3.end(), no_tag.begin(), no_tag.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool strict;
  };
  // A run of 0x21 cannot contain a frame sync, which starts with 0xFF. The container must skip all
  // 777 bytes, so this case runs with the strict start check off.
  std::vector<uint8_t> junk(777, 0x21);
  junk.insert(junk.end(), no_tag.begin(), no_tag.end());
  const Case cases[] = {
      {"cbr", Mp3FixtureBytes(Mp3Kind::kCbr), true},
      {"vbr", Mp3FixtureBytes(Mp3Kind::kVbr), true},
      {"22.05 kHz mono", Mp3FixtureBytes(Mp3Kind::kMono22), true},
      {"mpeg-2 stereo", Mp3FixtureBytes(Mp3Kind::kStereo22), true},
      {"id3v2", id3, true},
      {"junk first", junk, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> ours = DecodeThroughContainer(c.file, c.strict);
    std::vector<uint8_t> reference = FeedReferenceDecode(c.file);
    // Without a minimum length, two empty results would compare as equal.
    ASSERT_GT(reference.size(), 100000u);
    ASSERT_EQ(reference.size(), ours.size());
    const int16_t* a = reinterpret_cast<const int16_t*>(ours.data());
    const int16_t* b = reinterpret_cast<const int16_t*>(reference.data());
    size_t off = 0;
    for (size_t i = 0; i < ours.size() / 2; ++i) {
      // A difference of one step is accepted as rounding; two or more counts as a wrong sample.
      if (abs(a[i] - b[i]) > 1)
        ++off;
    }
    EXPECT_EQ(0u, off);
  }
}

TEST(Mpg123FeedDecoderTest, RatesResetAndGarbage) {
  Mpg123FeedDecoder decoder;
  ASSERT_TRUE(decoder.SetUp());
  EXPECT_EQ(9u, decoder.supported_rates().size());
  EXPECT_TRUE(decoder.IsSupportedRate(22050));
  EXPECT_FALSE(decoder.IsSupportedRate(96000));

  size_t bytes = 0;
  auto sink = [&](const uint8_t*, size_t n) { bytes += n; };
  // Nothing fed: nothing decoded.
  EXPECT_EQ(S_FALSE, decoder.Decode(nullptr, 0, sink));
  // Garbage never decodes, never fails hard, never spins.
  std::mt19937 random(3);
  // The fixed seed gives the same 50 blocks on each run, so a failure can be repeated.
  std::vector<uint8_t> noise(4096);
  for (int round = 0; round < 50; ++round) {
    for (auto& b : noise)
      b = random() & 0xFF;
    HRESULT hr = decoder.Decode(noise.data(), noise.size(), sink);
    // S_OK is allowed too, because random bytes can happen to look like a frame.
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
  }
  // A rebuild forgets what was fed before it.
  std::vector<uint8_t> mp3 = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  // The checks above need no fixture, so the test ends here as passed instead of being skipped.
  if (mp3.empty())
    return;
  decoder.set_reset_pending();
  // Clears whatever the noise may have added, so the later check counts only PCM from the 20
  // frames.
  bytes = 0;
  auto frames = WalkFrames(mp3, 0);
  for (size_t i = 0; i < 20; ++i)
    decoder.Decode(&mp3[frames[i].first], frames[i].second, sink);
  EXPECT_GT(bytes, 0u);
  EXPECT_FALSE(decoder.reset_pending());
  // With a reset pending and no input, Decode has to rebuild first; S_FALSE and zero bytes show
  // that nothing from the 20 frames survives.
  decoder.set_reset_pending();
  bytes = 0;
  EXPECT_EQ(S_FALSE, decoder.Decode(nullptr, 0, sink));
  EXPECT_EQ(0u, bytes);
}

TEST(Mpg123FeedDecoderTest, DamagedStreamsLeaveStandardErrorAlone) {
  // MPEG-1 and MPEG-2 frames spliced together, with bytes damaged all
  // through: the library would report every resync and change of format.
  std::vector<uint8_t> stream = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  std::vector<uint8_t> other = Mp3FixtureBytes(Mp3Kind::kMono22);
  if (stream.empty() || other.empty())
    GTEST_SKIP() << "sox or lame missing";
  stream.resize(stream.size() / 2);
  stream.insert(stream.end(), other.begin(), other.end());
  // Changes bytes 1000, 1997, 2994 and so on. XOR with a nonzero value alters the byte whatever it
  // was.
  for (size_t at = 1000; at < stream.size(); at += 997)
    stream[at] ^= 0x5A;
  // Text already buffered must go to the real standard error, or it would be counted as the
  // decoder's output.
  fflush(stderr);
  FILE* capture = tmpfile();
  ASSERT_NE(nullptr, capture);
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  {
    // The inner block destroys the decoder while the capture is still in place, so output from its
    // teardown is caught as well.
    Mpg123FeedDecoder decoder;
    ASSERT_TRUE(decoder.SetUp());
    for (size_t at = 0; at < stream.size(); at += 4096) {
      decoder.Decode(stream.data() + at,
                     std::min<size_t>(4096, stream.size() - at),
                     [](const uint8_t*, size_t) {});
    }
  }
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  // The duplicated descriptor shares its file offset with the capture file, so any byte written to
  // descriptor 2 would have moved this position from 0.
  EXPECT_EQ(0, ftell(capture));
  fclose(capture);
}

}  // namespace
