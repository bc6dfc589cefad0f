/*
 * Tests the start buffer and the leading-data skips of MediaContainer. FakeContainer produces
 * evenly spaced packets without touching the source, so the number of reads shows exactly where
 * SkipToTime stopped. The skip tests instead run on real bytes in a MemoryStream and check the
 * answer together with the position left behind.
 */
#include "kestrel/media/media_container.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/memory_stream_test_util.h"

namespace {

constexpr int64_t kFrame = 260000;  // 26 ms.

class FixedProvider : public StartBufferTimeProvider {
 public:
  int64_t GetStartBufferTime() override { return time; }
  int64_t time = 0;
};

// Hands out packets of kFrame each, from a running time; fails or ends after
// a given count.
class FakeContainer : public MediaContainer {
 public:
  FakeContainer(StartBufferTimeProvider* provider, ISourceStream* source)
      : MediaContainer(provider, source) {}

  bool Open() override { return true; }
  bool GetTracks(std::vector<TrackRef>*) override { return false; }
  bool PrepareStreaming() override { return true; }
  bool ReadPacket(PacketList* out) override {
    // Tested before the count goes up, so a value of 2 hands out two packets and fails on the
    // third call. The default of -1 never matches.
    if (reads == fail_after)
      return false;
    // Success with nothing appended is how ReadPacket signals the end of the data.
    if (reads == end_after)
      return true;
    ++reads;
    // The packets carry no payload; the tests look only at their number and start times.
    out->push_back(std::make_shared<Packet>(1, nullptr, 0, time, time + kFrame,
                                            true, false));
    time += kFrame;
    return true;
  }

  using MediaContainer::SkipId3v2Tag;
  using MediaContainer::SkipQmciBlock;
  using MediaContainer::SkipResultPrefix;
  using MediaContainer::SkipZeroRun;

  int reads = 0;
  int fail_after = -1;
  int end_after = -1;
  int64_t time = 0;
};

// Member order matters: the container is built from the provider and the stream, so both must be
// declared before it. Being last, it is also destroyed first, while the provider still exists.
struct ContainerFixture {
  ContainerFixture()
      : stream(new MemoryStream({})), container(&provider, stream) {
    stream->Release();  // The container holds its own reference.
  }
  FixedProvider provider;
  MemoryStream* stream;
  FakeContainer container;
};

TEST(MediaContainerTest, StartBufferReadsPastTheConfiguredTime) {
  ContainerFixture f;
  // Packets start at 0, 1, 2 and so on, in frames. The one at 10 only equals the limit, so the one
  // at 11 ends the loop: 12 reads and a read-ahead of 11 frames.
  f.provider.time = 10 * kFrame;
  ASSERT_TRUE(f.container.SkipToTime(0));
  // Reads until the last queued packet starts beyond the limit.
  EXPECT_EQ(12, f.container.reads);
  EXPECT_EQ(11 * kFrame, f.container.pre_read_amount());

  // The first start buffer is spent; later ones use the span, whatever the
  // configuration says now.
  f.provider.time = 100 * kFrame;
  f.container.set_start_buffer_span(2 * kFrame);
  ASSERT_TRUE(f.container.Seek(0));
  EXPECT_EQ(0u, f.container.pending_count());
  f.container.reads = 0;
  // Seek does not rewind the fake's running time, so the target is taken from where its next
  // packet will start.
  int64_t target = f.container.time;
  // With a span of two frames, the packets at 0, 1, 2 and 3 frames past the target are read; the
  // last is the first beyond the span.
  ASSERT_TRUE(f.container.SkipToTime(target));
  EXPECT_EQ(4, f.container.reads);

  // NextPacket hands out everything queued before reading again.
  PacketList out;
  ASSERT_TRUE(f.container.NextPacket(&out));
  EXPECT_EQ(4u, out.size());
  EXPECT_EQ(target, out.front()->start());
  // `out` still holds the four earlier packets, and NextPacket appends, so one fresh read makes
  // five.
  ASSERT_TRUE(f.container.NextPacket(&out));
  EXPECT_EQ(5u, out.size());
  EXPECT_EQ(5, f.container.reads);
}

TEST(MediaContainerTest, StartBufferEdges) {
  {
    // A zero start-buffer time still reads until a packet starts after the
    // target.
    ContainerFixture f;
    f.container.time = 0;
    // The first packet starts half a frame before the target, which gives a negative read-ahead;
    // the second starts half a frame after it and passes the limit of 0.
    ASSERT_TRUE(f.container.SkipToTime(kFrame / 2));
    EXPECT_EQ(2, f.container.reads);
  }
  {
    // End of data: true with what was queued.
    ContainerFixture f;
    f.provider.time = 100 * kFrame;
    // Three packets arrive, far short of the 100-frame limit, so only the end of the data can stop
    // the loop.
    f.container.end_after = 3;
    EXPECT_TRUE(f.container.SkipToTime(0));
    EXPECT_EQ(3u, f.container.pending_count());
  }
  {
    // A failure keeps the queued packets and still spends the first start
    // buffer.
    ContainerFixture f;
    f.provider.time = 100 * kFrame;
    f.container.fail_after = 2;
    EXPECT_FALSE(f.container.SkipToTime(0));
    EXPECT_EQ(2u, f.container.pending_count());
    f.container.fail_after = -1;
    f.container.reads = 0;
    // With a span of 0, the packet at the target does not pass the limit and the next one does,
    // hence two reads. Had the provider's 100 frames still applied, it would have taken 102.
    f.container.set_start_buffer_span(0);
    ASSERT_TRUE(f.container.Seek(0));
    ASSERT_TRUE(f.container.SkipToTime(f.container.time));
    EXPECT_EQ(2, f.container.reads);
  }
}

std::vector<uint8_t> BytesOf(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Each case names a skip, the bytes, the starting position, whether the skip should apply and
// where it should end. `end` is compared only when the skip applies; otherwise the source must be
// back at `start`.
TEST(MediaContainerTest, LeadingDataSkips) {
  enum Skip { kId3, kZero, kQmci, kResult };
  struct Case {
    const char* name;
    Skip skip;
    std::vector<uint8_t> data;
    int64_t start;
    bool applies;
    int64_t end;
  };
  std::vector<uint8_t> id3 = BytesOf("ID3");
  // The size bytes 2 and 1 mean 2 * 128 + 1, and with the ten-byte header the skip ends at 267.
  // The padding makes the stream 310 bytes long, so that target lies inside it.
  id3.insert(id3.end(), {3, 0, 0, 0, 0, 0x02, 0x01});  // Size 257.
  id3.resize(id3.size() + 300, 0xAB);
  std::vector<uint8_t> id3_footer = BytesOf("ID3");
  // Version 4 with the footer flag: 10 header bytes, 20 of body and 10 of footer end at 40.
  id3_footer.insert(id3_footer.end(), {4, 0, 0x10, 0, 0, 0, 20});
  id3_footer.resize(id3_footer.size() + 100, 0x11);
  std::vector<uint8_t> id3_bad_size = id3;
  // Sets the top bit in one of the four size bytes, which makes the tag invalid although the rest
  // is unchanged.
  id3_bad_size[7] = 0x80;
  std::vector<uint8_t> id3_too_big = BytesOf("ID3");
  // The size is 127 * 128 + 127 = 16383, well beyond the 100 bytes of the stream.
  id3_too_big.insert(id3_too_big.end(), {3, 0, 0, 0, 0, 0x7F, 0x7F});
  id3_too_big.resize(100, 1);
  std::vector<uint8_t> qmci = BytesOf("QMCI");
  // The length byte: 7 bytes after the 5-byte header end the block at 12.
  qmci.push_back(7);
  qmci.resize(40, 0x55);
  std::vector<uint8_t> result = BytesOf("<RESULT>0</RESULT>\r\nxyz");
  std::vector<uint8_t> result_lf = BytesOf("<RESULT>0</RESULT>\nxyzw");

  // The refusals cover different paths. Sixty-four zeros run into the end of the stream without
  // finding a non-zero byte, a four-byte ID3 start is too short for the header read, and the bare
  // 20-byte result prefix matches but has a target equal to the stream size.
  const Case cases[] = {
      {"id3", kId3, id3, 0, true, 267},
      {"id3 at offset", kId3,
       [&] {
         std::vector<uint8_t> d(5, 0xEE);
         d.insert(d.end(), id3.begin(), id3.end());
         return d;
       }(),
       5, true, 272},
      {"id3v2.4 footer", kId3, id3_footer, 0, true, 40},
      {"id3 size with top bit", kId3, id3_bad_size, 0, false, 0},
      {"id3 beyond the stream", kId3, id3_too_big, 0, false, 0},
      {"id3 short", kId3, BytesOf("ID3\x03"), 0, false, 0},
      {"not id3", kId3, BytesOf("IDX\x03\x01\x01\x01\x01\x01\x01xxxx"), 0,
       false, 0},
      {"zeros to a word",
       kZero,
       {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4},
       0,
       true,
       8},
      {"zeros into a word", kZero, {0, 0, 0, 0, 0, 0, 0xFF, 1, 2}, 0, true, 6},
      {"no zeros", kZero, {0xFF, 0, 0, 0, 1}, 0, false, 0},
      {"only zeros", kZero, std::vector<uint8_t>(64, 0), 0, false, 0},
      {"qmci", kQmci, qmci, 0, true, 12},
      {"qmci short", kQmci, BytesOf("QMC"), 0, false, 0},
      {"result prefix", kResult, result, 0, true, 20},
      {"result prefix without CR", kResult, result_lf, 0, false, 0},
      {"result prefix at the very end", kResult,
       BytesOf("<RESULT>0</RESULT>\r\n"), 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream* stream = new MemoryStream(c.data);
    FakeContainer container(nullptr, stream);
    // The container took its own reference, so `stream` stays usable until the container goes out
    // of scope at the end of the round.
    stream->Release();
    ASSERT_EQ(S_OK, stream->SetPosition(c.start));
    int64_t reported = -1;
    bool applied = false;
    switch (c.skip) {
      case kId3:
        applied = container.SkipId3v2Tag(&reported);
        break;
      case kZero:
        applied = container.SkipZeroRun(&reported);
        break;
      case kQmci:
        applied = container.SkipQmciBlock(&reported);
        break;
      case kResult:
        applied = container.SkipResultPrefix(&reported);
        break;
    }
    EXPECT_EQ(c.applies, applied);
    int64_t position = -1;
    stream->GetPosition(&position);
    if (c.applies) {
      EXPECT_EQ(c.end, reported);
      EXPECT_EQ(c.end, position);
    } else {
      // A refused skip has usually read some bytes already, so this checks that they were given
      // back.
      EXPECT_EQ(c.start, position);
    }
  }
}

}  // namespace
