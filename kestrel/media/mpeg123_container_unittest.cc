/*
 * Checks the frame header parser against a table of byte patterns, then drives MPEG123Container
 * over in-memory streams. Most container tests start from encoded fixtures, splice in tags, junk
 * or damage, and wrap the bytes in MpegOpened; the test then calls Open() itself. WalkFrames
 * supplies the real frame offsets and sizes, against which index entries and packets are compared.
 * Open() comes before reading, seeking and indexing, and settings such as strictness or the bytes
 * available at the start go in before it.
 */
#include "kestrel/media/mpeg123_container.h"

#include <string.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/memory_stream_test_util.h"
#include "kestrel/media/mp3_fixtures_test_util.h"

namespace {

// Container times are in 100-ns units, so one second is 10,000,000 of them.
constexpr int64_t kMpegSecond = 10000000;

// The second byte holds version and layer, the third bit rate, sample rate and padding. In FF FB
// 90 64, FB gives version 3 and layer code 1, which is layer 3; 90 gives bit-rate index 9 (128
// kbit/s) and rate index 0 (44100 Hz). The length is 144 * 128000 / 44100 = 417, and 92 in place
// of 90 sets the padding bit for 418.
TEST(MpegAudioFrameHeaderTest, Table) {
  struct Case {
    uint8_t bytes[4];
    bool valid;
    // Rows for invalid headers leave these out, which makes them zero; the loop moves on before
    // comparing them.
    int version, layer, kbps, rate, length, samples;
  };
  const Case cases[] = {
      {{0xFF, 0xFB, 0x90, 0x64}, true, 3, 3, 128, 44100, 417, 1152},
      {{0xFF, 0xFB, 0x92, 0x64}, true, 3, 3, 128, 44100, 418, 1152},
      {{0xFF, 0xFA, 0xE0, 0xC4}, true, 3, 3, 320, 44100, 1044, 1152},
      {{0xFF, 0xF3, 0x80, 0xC4}, true, 2, 3, 64, 22050, 208, 576},
      {{0xFF, 0xE3, 0x88, 0xC4}, true, 0, 3, 64, 8000, 576, 576},
      {{0xFF, 0xFD, 0xA4, 0x04}, true, 3, 2, 192, 48000, 576, 1152},
      {{0xFF, 0xF5, 0xA4, 0x04}, true, 2, 2, 96, 24000, 576, 1152},
      {{0xFF, 0xFF, 0x90, 0x04}, true, 3, 1, 288, 44100, 312, 384},
      {{0xFF, 0xFF, 0x92, 0x04}, true, 3, 1, 288, 44100, 316, 384},
      {{0xFF, 0xFB, 0x00, 0x64}, false},  // Free format.
      {{0xFF, 0xFB, 0xF0, 0x64}, false},  // Bit-rate index 15.
      {{0xFF, 0xFB, 0x9C, 0x64}, false},  // Sample-rate index 3.
      {{0xFF, 0xEB, 0x90, 0x64}, false},  // Reserved version.
      {{0xFF, 0xF9, 0x90, 0x64}, false},  // Reserved layer.
      {{0xFE, 0xFB, 0x90, 0x64}, false},
      {{'O', 'g', 'g', 'S'}, false},
  };
  for (const Case& c : cases) {
    // The casts to int matter: a uint8_t would be streamed as a character, not as a hex number.
    SCOPED_TRACE(testing::Message()
                 << std::hex << int(c.bytes[0]) << " " << int(c.bytes[1]) << " "
                 << int(c.bytes[2]) << " " << int(c.bytes[3]));
    // A fresh header for each row, because a failed Parse() leaves the fields as they were and
    // could otherwise show the previous row's values.
    MpegAudioFrameHeader h;
    ASSERT_EQ(c.valid, h.Parse(c.bytes));
    if (!c.valid)
      continue;
    EXPECT_EQ(c.version, h.version);
    EXPECT_EQ(c.layer, h.layer());
    EXPECT_EQ(c.kbps, h.bitrate_kbps());
    EXPECT_EQ(c.rate, h.sample_rate());
    EXPECT_EQ(c.length, h.frame_length());
    EXPECT_EQ(c.samples, h.samples_per_frame);
    // The product needs 64 bits: 1152 * 10000000 is already above the 32-bit range. For 44100 Hz
    // it truncates to 261224.
    EXPECT_EQ(int64_t{c.samples} * kMpegSecond / c.rate, h.frame_duration());
  }
}

// Records where the source stands when the start buffer begins after a seek.
class RecordingContainer : public MPEG123Container {
 public:
  using MPEG123Container::MPEG123Container;
  // The position is taken before the base class runs, since its work may move the source on and
  // hide where the seek landed.
  bool SkipToTime(int64_t target) override {
    source()->GetPosition(&seek_position);
    return MPEG123Container::SkipToTime(target);
  }
  // -1 matches no frame offset, so a seek that never gets as far as SkipToTime() fails the lookup
  // in the seek test.
  int64_t seek_position = -1;
};

// Bundles a memory stream with the container that reads it. In spite of the name nothing is opened
// here, so a test can still adjust the stream before it calls Open().
struct MpegOpened {
  explicit MpegOpened(std::vector<uint8_t> bytes,
                      bool growing = false,
                      bool strict = true)
      : stream(new MemoryStream(std::move(bytes), growing)),
        container(nullptr, stream) {
    // Drops the creator's reference. The container holds its own, which keeps the raw `stream`
    // pointer usable for as long as this object lives.
    stream->Release();
    container.set_require_frame_at_start(strict);
  }
  // Declared ahead of `container` on purpose: members are initialized in declaration order, and
  // the container's constructor is given this pointer.
  MemoryStream* stream;
  RecordingContainer container;
};

// Reads packets until the container ends them; false when it never does.
bool ReadAll(MediaContainer* container, PacketList* packets) {
  // The cap turns a container that hands out packets for ever into a test failure instead of a
  // hang.
  for (int i = 0; i < 100000; ++i) {
    PacketList out;
    // A false return and a successful call without packets both count as the end here. Tests that
    // must tell an error from a normal end call NextPacket() themselves.
    if (!container->NextPacket(&out) || out.empty())
      return true;
    for (auto& p : out)
      packets->push_back(p);
  }
  return false;
}

bool HasVbrTag(const std::vector<uint8_t>& bytes, size_t at) {
  // The last offset tried is at + 36, just where ContainerWithVbri() puts its tag. The second
  // condition keeps the 4-byte compares inside the buffer.
  for (size_t i = at; i + 4 <= at + 40 && i + 4 <= bytes.size(); ++i) {
    if (!memcmp(&bytes[i], "Xing", 4) || !memcmp(&bytes[i], "Info", 4) ||
        !memcmp(&bytes[i], "VBRI", 4)) {
      return true;
    }
  }
  return false;
}

// The first frame of `clean` made into a VBRI header frame.
std::vector<uint8_t> ContainerWithVbri(const std::vector<uint8_t>& clean) {
  auto frames = WalkFrames(clean, 0);
  std::vector<uint8_t> vbri(clean.begin(), clean.begin() + frames[0].second);
  // Only the 4-byte header survives, so the frame still parses and keeps its length but holds no
  // audio data.
  memset(vbri.data() + 4, 0, vbri.size() - 4);
  // Offset 36 is the 4-byte header plus 32 bytes. The tag's own fields stay zero, so the duration
  // and bit rate the test expects cannot come from them.
  memcpy(vbri.data() + 36, "VBRI", 4);
  // All the clean frames follow, the first one included, so the audio is complete and begins right
  // after the header frame.
  vbri.insert(vbri.end(), clean.begin(), clean.end());
  return vbri;
}

TEST(MPEG123ContainerTest, OpensEveryKindAndDeliversEveryFrame) {
  std::vector<uint8_t> cbr = Mp3FixtureBytes(Mp3Kind::kCbr);
  // An empty fixture means the encoding tools are not installed, which says nothing about the
  // container, so the test is skipped rather than failed.
  if (cbr.empty())
    GTEST_SKIP() << "sox or lame missing";
  std::vector<uint8_t> no_tag = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  std::vector<uint8_t> with_id3 = MakeId3Tag(300000);
  with_id3.insert(with_id3.end(), cbr.begin(), cbr.end());
  // 0x17 has none of the sync bits, and the single 0xFF is followed by 0x17, whose top three bits
  // are clear, so no header can be found in the junk.
  std::vector<uint8_t> with_junk(1000, 0x17);
  with_junk[500] = 0xFF;  // A lone sync byte among the junk.
  with_junk.insert(with_junk.end(), no_tag.begin(), no_tag.end());

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool strict;
    int channels;
    int rate;
    int kbps;  // 0: variable.
  };
  const Case cases[] = {
      {"cbr with Info", cbr, true, 2, 44100, 128},
      {"cbr", no_tag, true, 2, 44100, 128},
      {"vbr with Xing", Mp3FixtureBytes(Mp3Kind::kVbr), true, 2, 44100, 0},
      {"vbr with VBRI", ContainerWithVbri(no_tag), true, 2, 44100, 128},
      {"large id3v2 tag", with_id3, true, 2, 44100, 128},
      {"22.05 kHz mono", Mp3FixtureBytes(Mp3Kind::kMono22), true, 1, 22050, 32},
      {"mpeg-2 layer III", Mp3FixtureBytes(Mp3Kind::kStereo22), true, 2, 22050,
       0},
      {"junk before the first frame", with_junk, false, 2, 44100, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the junk case is lenient; its first frame lies 1000 bytes in, which a container that
    // requires a frame at the start would refuse.
    MpegOpened f(c.bytes, false, c.strict);
    MPEG123Container& m = f.container;
    ASSERT_TRUE(m.Open());
    ASSERT_TRUE(m.index_complete());
    EXPECT_TRUE(m.duration_known());
    const auto& index = m.index();
    // Header frames carry no audio and are not indexed.
    EXPECT_FALSE(HasVbrTag(c.bytes, index.front().position));
    // The data offset has to agree with the first indexed frame, past a tag, junk or header frame.
    EXPECT_EQ(index.front().position, m.GetDataOffset());
    EXPECT_EQ(0, index.front().start);

    std::vector<TrackRef> tracks;
    ASSERT_TRUE(m.GetTracks(&tracks));
    auto* track = static_cast<AudioTrack*>(tracks[0].get());
    EXPECT_EQ("A_MPEG/L3", track->codec_id);
    EXPECT_EQ(0x55u, track->format_tag);
    EXPECT_EQ(uint32_t(c.channels), track->channels);
    EXPECT_EQ(uint32_t(c.rate), track->sample_rate);

    // 3 s of audio plus the encoder's delay and padding.
    EXPECT_GE(m.duration(), 3 * kMpegSecond);
    // A tenth of a second is less than four frames of about 26 ms, enough for encoder delay and
    // padding but not for a wrongly indexed stretch.
    EXPECT_LE(m.duration(), 3 * kMpegSecond + kMpegSecond / 10);
    if (c.kbps) {
      // The tolerance is one fiftieth, or 2 percent: 2560 bit/s either way for a 128 kbit/s
      // stream.
      EXPECT_NEAR(c.kbps * 1000, m.bitrate(), c.kbps * 1000 / 50);
    } else {
      // A variable stream has no exact figure to expect, so only a plausible range is checked.
      EXPECT_GT(m.bitrate(), 16000);
      EXPECT_LT(m.bitrate(), 320000);
    }

    PacketList packets;
    ASSERT_TRUE(ReadAll(&m, &packets));
    // One packet per index entry; the equal counts are what allow the pairwise comparison below.
    ASSERT_EQ(index.size(), packets.size());
    for (size_t i = 0; i < packets.size(); ++i) {
      ASSERT_EQ(index[i].start, packets[i]->start());
      ASSERT_EQ(index[i].start + index[i].duration, packets[i]->stop());
      ASSERT_EQ(index[i].size, packets[i]->payload().size());
      // Comparing with the source bytes at the indexed position catches a packet that has the
      // right size and times but was read from the wrong place.
      ASSERT_EQ(0, memcmp(&c.bytes[index[i].position],
                          packets[i]->payload().data(), index[i].size));
    }
  }
}

TEST(MPEG123ContainerTest, JunkBetweenFramesTravelsWithTheNextFrame) {
  std::vector<uint8_t> clean = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  if (clean.empty())
    GTEST_SKIP() << "sox or lame missing";
  auto frames = WalkFrames(clean, 0);
  // The junk goes in front of frame 10, so packets 0 to 9 stay untouched and packet 10 has to
  // carry it.
  const size_t cut = frames[10].first;
  // The 0xFF followed by 3 looks like the beginning of a sync but fails on the second byte, so the
  // search has to go on past it.
  const std::vector<uint8_t> junk = {1, 2, 0xFF, 3, 4, 5, 6};
  std::vector<uint8_t> bytes(clean.begin(), clean.begin() + cut);
  bytes.insert(bytes.end(), junk.begin(), junk.end());
  bytes.insert(bytes.end(), clean.begin() + cut, clean.end());
  // An APE tag ends the audio.
  const char ape[] = "APETAGEX0000000000000000000000";
  bytes.insert(bytes.end(), ape, ape + sizeof(ape));

  MpegOpened f(bytes);
  ASSERT_TRUE(f.container.Open());
  // The junk neither adds an entry nor costs one, and the tag at the end is not indexed.
  EXPECT_EQ(frames.size(), f.container.index().size());
  PacketList packets;
  ASSERT_TRUE(ReadAll(&f.container, &packets));
  ASSERT_EQ(frames.size(), packets.size());
  const auto& with_junk = packets[10]->payload();
  // Seven junk bytes come first in the payload, followed by the whole frame.
  ASSERT_EQ(junk.size() + frames[10].second, with_junk.size());
  EXPECT_EQ(0, memcmp(with_junk.data(), junk.data(), junk.size()));
  EXPECT_EQ(0, memcmp(with_junk.data() + junk.size(), &clean[cut],
                      frames[10].second));
  // The junk takes no time: frame 10 begins exactly where frame 9 stops.
  EXPECT_EQ(packets[9]->stop(), packets[10]->start());
}

TEST(MPEG123ContainerTest, AnApeTagEndsTheAudio) {
  std::vector<uint8_t> clean = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  if (clean.empty())
    GTEST_SKIP() << "sox or lame missing";
  auto frames = WalkFrames(clean, 0);
  // The tag's items may hold anything, frame headers included: nothing
  // after it is audio.
  std::vector<uint8_t> bytes = clean;
  const char ape[] = "APETAGEX";
  bytes.insert(bytes.end(), ape, ape + 8);
  // Copies frames 0 to 2 behind the tag. They are valid audio, so a container that searched on
  // past the tag would deliver three packets too many.
  bytes.insert(bytes.end(), clean.begin(), clean.begin() + frames[3].first);

  MpegOpened f(bytes);
  ASSERT_TRUE(f.container.Open());
  size_t packets = 0;
  bool more = true;
  PacketList out;
  // The limit leaves room to count the three trailing frames should they come through, and still
  // stops a container that never ends.
  while (more && packets <= frames.size() + 3) {
    // Emptied before each call, so that an empty list afterwards means this call delivered
    // nothing.
    out.clear();
    // The loop leaves on an empty list with `more` still holding that call's result, which is how
    // a normal end (true) is told from an error (false).
    more = f.container.NextPacket(&out);
    if (out.empty())
      break;
    packets += out.size();
  }
  EXPECT_TRUE(more) << "the tag ends the audio, it is no error";
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(frames.size(), packets);
}

TEST(MPEG123ContainerTest, LongStreamIsIndexedFromLargeReads) {
  std::vector<uint8_t> clean = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  if (clean.empty())
    GTEST_SKIP() << "sox or lame missing";
  const auto frames = WalkFrames(clean, 0);
  // Eight copies of the frames (several read chunks long), junk between two
  // frames in the middle and again just past 64 KiB, and a last frame cut
  // short by the end of the stream.
  const std::vector<uint8_t> junk = {1, 2, 0xFF, 3, 4};
  std::vector<uint8_t> bytes;
  // Offset and size of each frame in the assembled stream, noted as it is built.
  std::vector<std::pair<size_t, size_t>> expected;
  bool junk_at_chunk_end = false;
  for (int copy = 0; copy < 8; ++copy) {
    for (size_t i = 0; i < frames.size(); ++i) {
      if ((copy == 3 && i == 7) ||
          (!junk_at_chunk_end && bytes.size() > 65536)) {
        // Only the size sets the flag, so the junk in copy 3 could not use up the one meant for
        // the 64 KiB mark, and that one goes in just once.
        junk_at_chunk_end = junk_at_chunk_end || bytes.size() > 65536;
        bytes.insert(bytes.end(), junk.begin(), junk.end());
      }
      // Noted after the junk is inserted: an index position is that of the frame header, not of
      // the junk before it.
      expected.emplace_back(bytes.size(), frames[i].second);
      bytes.insert(bytes.end(), clean.begin() + frames[i].first,
                   clean.begin() + frames[i].first + frames[i].second);
    }
  }
  // Half of the last frame is cut off, yet its entry in `expected` stays. The index must list it
  // with the full length its header states.
  bytes.resize(bytes.size() - frames.back().second / 2);

  MpegOpened f(bytes);
  ASSERT_TRUE(f.container.Open());
  EXPECT_TRUE(f.container.index_complete());
  const auto& index = f.container.index();
  ASSERT_EQ(expected.size(), index.size());
  for (size_t i = 0; i < index.size(); ++i) {
    ASSERT_EQ(int64_t(expected[i].first), index[i].position) << i;
    ASSERT_EQ(expected[i].second, index[i].size) << i;
    if (i > 0) {
      ASSERT_EQ(index[i - 1].start + index[i - 1].duration, index[i].start);
    }
  }
  // A read per chunk, plus the byte-wise search around the junk and at the
  // start; not one per frame.
  EXPECT_LT(f.stream->read_calls(), 100) << index.size() << " frames";
}

TEST(MPEG123ContainerTest, SeekLandsOneFrameBeforeTheTarget) {
  std::vector<uint8_t> vbr = Mp3FixtureBytes(Mp3Kind::kVbr);
  if (vbr.empty())
    GTEST_SKIP() << "sox or lame missing";
  MpegOpened f(vbr);
  RecordingContainer& m = f.container;
  ASSERT_TRUE(m.Open());
  // A copy rather than a reference, so the expected positions stay fixed while the container seeks
  // and reads.
  const auto index = m.index();
  const int64_t frame = index[0].duration;
  // Covers the very start, a point just inside the first frame, arbitrary times, an exact frame
  // boundary and the last frame.
  const int64_t times[] = {0,
                           1,
                           kMpegSecond,
                           index[40].start,
                           3 * kMpegSecond / 2,
                           index.back().start};
  for (int64_t t : times) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(m.Seek(t));
    // Turns the recorded byte position back into a frame number; a position that is no frame start
    // runs off the end and fails.
    size_t at = 0;
    while (at < index.size() && index[at].position != m.seek_position)
      ++at;
    ASSERT_LT(at, index.size()) << "not at a frame";
    EXPECT_LE(index[at].start, t);
    // A target inside frame k lands on frame k - 1, so the distance stays below two frames.
    // Targets in frame 0 have no earlier frame and land on 0.
    EXPECT_LT(t - index[at].start, 2 * frame);
    // On an exact boundary the landing frame is still the one before: the start of frame 40 lands
    // on 39.
    if (t == index[40].start) {
      EXPECT_EQ(39u, at);
    }
    PacketList out;
    ASSERT_TRUE(m.NextPacket(&out));
    ASSERT_FALSE(out.empty());
    // The first packet is stamped with the target itself, although the source began up to two
    // frames earlier.
    EXPECT_EQ(t, out.front()->start());
  }
  // Beyond the index: a byte-rate estimate, inside the stream.
  ASSERT_TRUE(m.Seek(m.duration() + kMpegSecond));
  EXPECT_GE(m.seek_position, m.GetDataOffset());
  EXPECT_LE(m.seek_position, static_cast<int64_t>(vbr.size()));
  PacketList rest;
  // The estimated position need not be a frame start, so reading only has to come to an end.
  EXPECT_TRUE(ReadAll(&m, &rest));
}

TEST(MPEG123ContainerTest, RefusesWhatIsNotMpegAudio) {
  std::vector<uint8_t> cbr = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  if (cbr.empty())
    GTEST_SKIP() << "sox or lame missing";
  // A fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint8_t> noise(200000);
  for (auto& b : noise)
    b = random() & 0xFF;
  std::vector<uint8_t> ogg = {'O', 'g', 'g', 'S', 0, 2};
  ogg.insert(ogg.end(), noise.begin(), noise.end());
  ogg.insert(ogg.end(), cbr.begin(), cbr.end());  // Even with frames inside.
  std::vector<uint8_t> id3_ogg = MakeId3Tag(100);
  id3_ogg.insert(id3_ogg.end(), ogg.begin(), ogg.end());
  auto frames = WalkFrames(cbr, 0);
  // The start of frame 2 is the end of frame 1, so this keeps exactly two whole frames; the next
  // line keeps five in the same way.
  std::vector<uint8_t> two_frames(cbr.begin(), cbr.begin() + frames[2].first);
  std::vector<uint8_t> five_frames(cbr.begin(), cbr.begin() + frames[5].first);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool strict;
  };
  // The lenient rows show that giving up the frame at the start does not mean accepting input
  // without frames. Five good frames in strict mode are still too few.
  const Case cases[] = {
      {"empty", {}, true},
      {"empty, lenient", {}, false},
      {"three bytes", {0xFF, 0xFB, 0x90}, true},
      {"only zeros", std::vector<uint8_t>(5000, 0), false},
      {"ogg named mp3", ogg, true},
      {"id3 then ogg", id3_ogg, true},
      {"two frames", two_frames, true},
      {"five frames", five_frames, true},
      {"noise", noise, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MpegOpened f(c.bytes, false, c.strict);
    EXPECT_FALSE(f.container.Open());
  }
}

TEST(MPEG123ContainerTest, EndlessSourcesAreRefusedAfterABoundedRead) {
  // Far more than the leading-data skips and the first-frame search may read;
  // a reader that goes on to this limit has no bound.
  constexpr int64_t kReadLimit = 64 << 20;
  constexpr int64_t kUnknownSize = MPEG123Container::kUnknownSize;
  // Static storage lets the lambda below use it without a capture. The block is 20 bytes without
  // its NUL, so offset 20 wraps round to the opening bracket again.
  static const char kResult[] = "<RESULT>0</RESULT>\r\n";
  struct Case {
    const char* name;
    // The byte depends on the offset alone, so a reread after a seek sees the same data without
    // anything being stored.
    std::function<uint8_t(int64_t)> byte_at;
    int64_t reported_size;
  };
  const Case cases[] = {
      // What a character device such as /dev/zero looks like.
      {"zeros of size 0", [](int64_t) { return uint8_t{0}; }, 0},
      {"zeros of unknown size", [](int64_t) { return uint8_t{0}; },
       kUnknownSize},
      // Noise holds a false frame header every few kilobytes.
      {"noise of unknown size",
       [](int64_t at) {
         // Mixes the offset into a repeatable pseudo-random byte; the unsigned multiplication
         // wraps by definition.
         uint64_t x = static_cast<uint64_t>(at) * 0x9E3779B97F4A7C15ull;
         return static_cast<uint8_t>((x ^ (x >> 29)) >> 24);
       },
       kUnknownSize},
      {"a leading block repeated for ever",
       [](int64_t at) {
         return static_cast<uint8_t>(kResult[at % (sizeof(kResult) - 1)]);
       },
       kUnknownSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Here the test keeps its own reference and releases it only after the inner block has
    // destroyed the container.
    EndlessStream* stream =
        new EndlessStream(c.byte_at, c.reported_size, kReadLimit);
    {
      MPEG123Container container(nullptr, stream);
      container.set_require_frame_at_start(false);
      EXPECT_FALSE(container.Open());
      // A refusal alone proves little, since a reader that ran all the way to the limit could
      // refuse as well; the byte count shows that it stopped by itself.
      EXPECT_LT(stream->bytes_read(), kReadLimit);
    }
    stream->Release();
  }
}

TEST(MPEG123ContainerTest, DamagedInputEndsCleanly) {
  std::vector<uint8_t> cbr = Mp3FixtureBytes(Mp3Kind::kCbr);
  if (cbr.empty())
    GTEST_SKIP() << "sox or lame missing";
  std::mt19937 random(11);
  std::vector<uint8_t> noisy = cbr;
  // Every 97th byte of the second half is replaced, which hits a 417-byte frame at least four
  // times. The first half stays intact.
  for (size_t i = noisy.size() / 2; i < noisy.size(); i += 97)
    noisy[i] = random() & 0xFF;
  std::vector<uint8_t> noise(300000);
  for (auto& b : noise)
    b = random() & 0xFF;
  std::vector<uint8_t> truncated(cbr.begin(), cbr.begin() + cbr.size() / 2 + 7);

  for (const auto& bytes : {noisy, noise, truncated}) {
    MpegOpened f(bytes, false, false);
    // Refusing damaged input is a valid outcome; what is opened must still come to an end.
    if (!f.container.Open())
      continue;
    PacketList packets;
    EXPECT_TRUE(ReadAll(&f.container, &packets));
    // The result is ignored, because the seek may fail on such input. Reading afterwards must end
    // either way.
    f.container.Seek(kMpegSecond);
    EXPECT_TRUE(ReadAll(&f.container, &packets));
  }

  // The source failing under the reader ends the packets with an error.
  MpegOpened f(cbr);
  ASSERT_TRUE(f.container.Open());
  // Set after Open(), so the index is already built and only the packet reads run into the
  // failure.
  f.stream->set_fail_at(cbr.size() / 3);
  PacketList out;
  bool ok = true;
  // A thousand calls are far more than the fixture has frames. A normal end keeps returning true,
  // so `ok` turns false only for a reported error.
  for (int i = 0; i < 1000 && ok; ++i)
    ok = f.container.NextPacket(&out);
  EXPECT_FALSE(ok);
  // A flush cuts a read short: end of packets, not an error.
  MpegOpened g(cbr);
  ASSERT_TRUE(g.container.Open());
  g.stream->BeginFlush();
  // Still holds what the loop above read; without this the check for an empty list would say
  // nothing.
  out.clear();
  EXPECT_TRUE(g.container.NextPacket(&out));
  EXPECT_TRUE(out.empty());
}

TEST(MPEG123ContainerTest, IndexOfAGrowingSourceExtendsInTheBackground) {
  std::vector<uint8_t> vbr = Mp3FixtureBytes(Mp3Kind::kVbr);
  if (vbr.empty())
    GTEST_SKIP() << "sox or lame missing";
  // Has the same bytes available from the start and serves as the reference for the index that
  // grows step by step.
  MpegOpened local(vbr);
  ASSERT_TRUE(local.container.Open());

  MpegOpened f(vbr, /*growing=*/true);
  MPEG123Container& m = f.container;
  // Set before Open(), so the container begins with only the first 8000 bytes to look at.
  f.stream->set_available(8000);
  ASSERT_TRUE(m.Open());
  EXPECT_FALSE(m.duration_known());
  EXPECT_FALSE(m.index_complete());
  EXPECT_LT(m.index().size(), 10u);
  // A rough estimate from the first frames.
  EXPECT_GT(m.duration(), kMpegSecond);
  // The fixture lasts about 3 s; the wide range allows for an estimate made from a few frames of
  // varying bit rate.
  EXPECT_LT(m.duration(), 10 * kMpegSecond);

  // The player reads a few frames meanwhile; indexing must not disturb it.
  PacketList played;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(m.NextPacket(&played));
  // Indexing shares the source with the reader, so this position must be found unchanged after
  // each indexing step.
  int64_t reading_at = 0;
  f.stream->GetPosition(&reading_at);

  int64_t available = 8000;
  int calls = 0;
  while (!m.index_complete() && calls < 100000) {
    // Another 4000 bytes arrive per pass, up to the full size, so the index has to be extended
    // over many calls.
    available = std::min<int64_t>(available + 4000, vbr.size());
    f.stream->set_available(available);
    m.ContinueIndexing();
    ++calls;
    // Must read true after each step, whatever the indexing did with it in between.
    EXPECT_TRUE(f.stream->restart_download_on_seek());
    int64_t now = -1;
    f.stream->GetPosition(&now);
    ASSERT_EQ(reading_at, now);
    // As long as the index is partial, the duration must not be presented as final.
    if (!m.index_complete()) {
      ASSERT_FALSE(m.duration_known());
    }
  }
  ASSERT_TRUE(m.index_complete());
  EXPECT_TRUE(m.duration_known());
  EXPECT_EQ(local.container.duration(), m.duration());
  ASSERT_EQ(local.container.index().size(), m.index().size());
  for (size_t i = 0; i < m.index().size(); ++i) {
    ASSERT_EQ(local.container.index()[i].position, m.index()[i].position);
    ASSERT_EQ(local.container.index()[i].start, m.index()[i].start);
  }
  // Reading goes on where it stood.
  ASSERT_TRUE(m.NextPacket(&played));
  // Three packets were taken before the indexing, so the next one is index entry 3.
  EXPECT_EQ(local.container.index()[3].start, played.back()->start());
}

}  // namespace
