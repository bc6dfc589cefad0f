/*
 * Builds small RIFF WAVE files in memory, opens each with WaveContainer and compares the result
 * with numbers worked out by hand. The Put helpers append little-endian fields, MakeWave joins
 * them into a file from a Format, and WaveOpened runs Open on the bytes and can drain the packets.
 * The sizes a file declares are set apart from the bytes it holds, so the tests can produce
 * truncated, streamed or contradictory headers. Times are in units of 100 ns, so a 50 ms block
 * lasts 500000.
 */
#include "kestrel/media/wave_container.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/memory_stream_test_util.h"

namespace {

// Low byte first; bits above the sixteenth are dropped, which lets Put32 pass its halves through
// here.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(v & 0xFF);
  out->push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// `declared` goes into the size field unchecked, so it may disagree with `content`. The pad byte
// depends on the real size of `content`, not on `declared`.
void PutChunk(std::vector<uint8_t>* out,
              const char* id,
              const std::vector<uint8_t>& content,
              uint32_t declared,
              bool pad) {
  out->insert(out->end(), id, id + 4);
  Put32(out, declared);
  out->insert(out->end(), content.begin(), content.end());
  if (pad && (content.size() & 1))
    out->push_back(0);
}

// The defaults describe 16-bit stereo PCM at 44.1 kHz: 44100 / 20 = 2205 frames per block, at 4
// bytes each 8820 bytes. Those two numbers recur throughout the tests.
struct Format {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t align = 4;
  uint16_t bits = 16;
  std::vector<uint8_t> extra;  // After cbSize (written when not empty).
};

std::vector<uint8_t> FormatBytes(const Format& f) {
  std::vector<uint8_t> out;
  Put16(&out, f.tag);
  Put16(&out, f.channels);
  Put32(&out, f.rate);
  Put32(&out, f.rate * f.align);
  Put16(&out, f.align);
  Put16(&out, f.bits);
  // Without extra bytes the content stops at 16 bytes and has no cbSize; Open accepts that because
  // its buffer has two zero bytes after what it reads.
  if (!f.extra.empty()) {
    Put16(&out, static_cast<uint32_t>(f.extra.size()));
    out.insert(out.end(), f.extra.begin(), f.extra.end());
  }
  return out;
}

// RIFF, "fmt ", optional chunks before "data", then `data_bytes` of data.
std::vector<uint8_t> MakeWave(const Format& f,
                              size_t data_bytes,
                              std::vector<uint8_t> before_data = {},
                              int64_t declared_data = -1) {
  // The RIFF size stays 0, since Open checks only the two identifiers around it.
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0,   0,
                              0,   0,   'W', 'A', 'V', 'E'};
  std::vector<uint8_t> format = FormatBytes(f);
  PutChunk(&out, "fmt ", format, static_cast<uint32_t>(format.size()), true);
  out.insert(out.end(), before_data.begin(), before_data.end());
  std::vector<uint8_t> data(data_bytes);
  // The pattern makes a wrong offset visible: byte 0 is 0, byte 1 is 7, and byte 8820, the first
  // of the second block, is 61740 mod 256 = 44.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<uint8_t>(i * 7);
  PutChunk(&out, "data", data,
           declared_data < 0 ? static_cast<uint32_t>(data_bytes)
                             : static_cast<uint32_t>(declared_data),
           false);
  return out;
}

// The extensible format's extra bytes with the given sub-format's first
// GUID word (1 PCM, 3 float).
std::vector<uint8_t> ExtensibleExtra(uint32_t sub_format) {
  // Adds up to 22 bytes, the least cbSize the container accepts for this format. After the 18
  // bytes before them the sub-format lands at offset 24, where the container compares it.
  std::vector<uint8_t> extra;
  Put16(&extra, 16);  // Valid bits.
  Put32(&extra, 3);   // Front left and right.
  Put32(&extra, sub_format);
  const uint8_t rest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  extra.insert(extra.end(), rest, rest + 12);
  return extra;
}

struct WaveOpened {
  explicit WaveOpened(std::vector<uint8_t> bytes)
      : stream(new MemoryStream(std::move(bytes))), container(nullptr, stream) {
    stream->Release();  // The container holds its own reference.
    ok = container.Open();
  }
  std::vector<PacketRef> ReadAll() {
    std::vector<PacketRef> all;
    // The bound keeps a container that never runs out of packets from hanging the test. An empty
    // list counts as the end, because ReadPacket succeeds without adding a packet once the data is
    // used up.
    for (int i = 0; i < 100000; ++i) {
      PacketList packets;
      if (!container.NextPacket(&packets) || packets.empty())
        break;
      all.insert(all.end(), packets.begin(), packets.end());
    }
    return all;
  }
  // Must stay declared before `container`, whose initializer uses it. After the constructor's
  // Release the pointer is good only while the container keeps its reference.
  MemoryStream* stream;
  WaveContainer container;
  bool ok = false;
};

// PCM-like formats take a twentieth of a second: 24-bit stereo at 48 kHz gives 2400 frames of 6
// bytes, 14400 in all. The ADPCM counts follow from the block alignment: (1024 - 7) * 2 + 2 = 2036
// for tag 2 and (1024 - 4) * 2 + 1 = 2041 for tag 17.
TEST(WaveContainerTest, BlockGeometryPerFormat) {
  Format ms_adpcm;
  ms_adpcm.tag = 2;
  ms_adpcm.channels = 1;
  ms_adpcm.align = 1024;
  ms_adpcm.bits = 4;
  ms_adpcm.extra = std::vector<uint8_t>(32, 0);
  Format ima = ms_adpcm;
  ima.tag = 17;
  // Little-endian 2041, the same count the container derives from the alignment without reading
  // these bytes.
  ima.extra = {0xF9, 0x07};
  Format pcm24;
  pcm24.bits = 24;
  pcm24.align = 6;
  pcm24.rate = 48000;
  Format extensible_pcm;
  extensible_pcm.tag = 0xFFFE;
  extensible_pcm.extra = ExtensibleExtra(1);
  Format alaw;
  alaw.tag = 6;
  alaw.channels = 1;
  alaw.rate = 8000;
  alaw.align = 1;
  alaw.bits = 8;
  struct Case {
    const char* name;
    Format format;
    int32_t block_bytes;
    int32_t samples_per_block;
  } cases[] = {
      {"pcm 16-bit stereo 44.1 kHz", Format(), 8820, 2205},
      {"pcm 24-bit stereo 48 kHz", pcm24, 14400, 2400},
      {"a-law mono 8 kHz", alaw, 400, 400},
      {"extensible pcm", extensible_pcm, 8820, 2205},
      {"microsoft adpcm mono", ms_adpcm, 1024, 2036},
      {"ima adpcm mono", ima, 1024, 2041},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ten alignment units are enough, since the geometry comes from the format alone and not from
    // the length of the data.
    WaveOpened opened(MakeWave(c.format, c.format.align * 10));
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(c.block_bytes, opened.container.block_bytes());
    EXPECT_EQ(c.samples_per_block, opened.container.samples_per_block());
    std::vector<TrackRef> tracks;
    ASSERT_TRUE(opened.container.GetTracks(&tracks));
    ASSERT_EQ(1u, tracks.size());
    EXPECT_EQ(1, tracks[0]->number());
    ASSERT_FALSE(tracks[0]->media_types().empty());
  }
}

TEST(WaveContainerTest, PacketsAreStampedFromTheirOffset) {
  // Three whole 50 ms blocks of 16-bit stereo PCM, then 1100 frames at the
  // end, which are delivered too.
  const int64_t kEnd = (3 * 2205 + 1100) * 10000000LL / 44100;
  // The 4400 bytes at the end are 1100 whole frames, so nothing is trimmed. The end time is 7715
  // frames * 10000000 / 44100, cut to 1749433; the duration and the last packet's stop must round
  // the same way.
  WaveOpened opened(MakeWave(Format(), 8820 * 3 + 4400));
  ASSERT_TRUE(opened.ok);
  EXPECT_EQ(kEnd, opened.container.duration());
  std::vector<PacketRef> packets = opened.ReadAll();
  ASSERT_EQ(4u, packets.size());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(k * 500000, packets[k]->start());
    EXPECT_EQ((k + 1) * 500000, packets[k]->stop());
    EXPECT_EQ(8820u, packets[k]->payload().size());
    EXPECT_TRUE(packets[k]->sync_point());
    EXPECT_TRUE(packets[k]->third_flag());
  }
  EXPECT_EQ(1500000, packets[3]->start());
  EXPECT_EQ(kEnd, packets[3]->stop());
  EXPECT_EQ(4400u, packets[3]->payload().size());
  // The data's bytes in order.
  EXPECT_EQ(static_cast<uint8_t>(8820 * 7), packets[1]->payload()[0]);
}

// A declared size of -1 makes MakeWave write the true one. Duration and packet count are both
// checked, as both depend on the data length Open settles on.
TEST(WaveContainerTest, DataLengthFromTheChunkOrTheSource) {
  struct Case {
    const char* name;
    size_t bytes;
    int64_t declared;
    size_t packets;
  } cases[] = {
      {"exact multiple: every block", 8820 * 4, -1, 4},
      {"size 0: data runs to the end", 8820 * 2, 0, 2},
      {"size beyond the file: cut short", 8820 * 2, 8820 * 50, 2},
      {"size below the bytes: the rest is not audio", 8820 * 3, 8820, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveOpened opened(MakeWave(Format(), c.bytes, {}, c.declared));
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(static_cast<int64_t>(c.packets) * 500000,
              opened.container.duration());
    EXPECT_EQ(c.packets, opened.ReadAll().size());
  }
}

TEST(WaveContainerTest, OddSizedChunkBeforeData) {
  // A LIST chunk of odd size, once with the pad byte RIFF asks for and once
  // without it (some writers leave it out): the data is found either way.
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "padded" : "unpadded");
    std::vector<uint8_t> list;
    // Declares 5 bytes in both runs. FindChunk looks at the byte after them: a 0 is skipped as
    // padding, while the "d" of "data" is taken as the start of the next chunk.
    PutChunk(&list, "LIST", {'I', 'N', 'F', 'O', 'x'}, 5, pad);
    WaveOpened opened(MakeWave(Format(), 8820, list));
    ASSERT_TRUE(opened.ok);
    std::vector<PacketRef> packets = opened.ReadAll();
    ASSERT_EQ(1u, packets.size());
    // The first two pattern bytes show that the data start is exact, not one byte off.
    EXPECT_EQ(0, packets[0]->payload()[0]);
    EXPECT_EQ(7, packets[0]->payload()[1]);
  }
}

TEST(WaveContainerTest, SeekStartsAtTheBlockOfTheLastWholeSecond) {
  WaveOpened opened(MakeWave(Format(), 8820 * 80));  // 4 s.
  ASSERT_TRUE(opened.ok);
  opened.container.set_start_buffer_span(0);
  // 2.7 s is cut to 2 whole seconds: 2 * 44100 / 2205 = block 40, which starts at 20000000. The
  // packet therefore begins before the time asked for.
  ASSERT_TRUE(opened.container.Seek(27000000));
  PacketList packets;
  ASSERT_TRUE(opened.container.NextPacket(&packets));
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(20000000, packets.front()->start());
}

TEST(WaveContainerTest, RefusesWhatItCannotCut) {
  Format no_channels;
  no_channels.channels = 0;
  Format no_rate;
  no_rate.rate = 0;
  Format short_ms_adpcm;
  short_ms_adpcm.tag = 2;
  short_ms_adpcm.align = 10;  // Less than a 7-byte header per channel.
  short_ms_adpcm.extra = std::vector<uint8_t>(32, 0);
  Format unknown_tag;
  unknown_tag.tag = 0x55;  // MPEG Layer III in WAVE.
  // This rate still fits 31 bits and passes the rate check. The block size refuses it: 107374182
  // frames of 65535 two-byte samples are far beyond the 16 MiB limit.
  Format huge_rate;
  huge_rate.rate = 0x7FFFFFFF;
  huge_rate.channels = 0xFFFF;
  // Uses the float tag because Open ignores cbSize for plain PCM. Apart from the cbSize patched in
  // below, the format is a valid one.
  Format extra_beyond_fmt;
  extra_beyond_fmt.tag = 3;
  extra_beyond_fmt.bits = 32;
  extra_beyond_fmt.align = 8;
  extra_beyond_fmt.extra = {1, 2};

  std::vector<uint8_t> lying_fmt = MakeWave(Format(), 100);
  // Bytes 16 to 19 hold the "fmt " size. Open caps what it reads at 65553 bytes, and the file is
  // still too short for that.
  lying_fmt[16] = lying_fmt[17] = lying_fmt[18] = lying_fmt[19] = 0xFF;
  std::vector<uint8_t> cb_size_lies = MakeWave(extra_beyond_fmt, 100);
  // Offset 36 is 12 bytes of RIFF header, 8 of chunk header and 16 of format. The chunk holds 20
  // bytes, fewer than the 18 + 40 now announced.
  cb_size_lies[36] = 40;  // cbSize 40 with 2 bytes present.
  std::vector<uint8_t> not_wave = MakeWave(Format(), 100);
  memcpy(&not_wave[8], "AVI ", 4);
  std::vector<uint8_t> no_data = MakeWave(Format(), 0);
  // With no data bytes the last 8 are the "data" chunk header, so the search for it reaches the
  // end of the file.
  no_data.resize(no_data.size() - 8);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no channels", MakeWave(no_channels, 100)},
      {"rate 0", MakeWave(no_rate, 100)},
      {"adpcm block shorter than its header", MakeWave(short_ms_adpcm, 100)},
      {"unknown format tag", MakeWave(unknown_tag, 100)},
      {"block of absurd size", MakeWave(huge_rate, 100)},
      {"fmt size near 4 GiB", lying_fmt},
      {"cbSize beyond the fmt chunk", cb_size_lies},
      {"not WAVE", not_wave},
      {"no data chunk", no_data},
      {"empty", {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveOpened opened(std::move(c.bytes));
    EXPECT_FALSE(opened.ok);
  }
}

TEST(WaveContainerTest, FloatSamplesLeaveAs16BitPcm) {
  Format float32;
  float32.tag = 3;
  float32.align = 8;
  float32.bits = 32;
  Format float64 = float32;
  float64.align = 16;
  float64.bits = 64;
  Format extensible_float32 = float32;
  extensible_float32.tag = 0xFFFE;
  extensible_float32.extra = ExtensibleExtra(3);
  // Scaling is by 32768, so 0.5 gives 16384 and 1.0 gives 32768, which is held to 32767. The
  // values beyond the range are clipped and NaN becomes silence.
  const double kValues[] = {0.0, 0.5, -0.5, 1.0, -1.0, 3.0, -3.0, NAN};
  const int16_t kExpected[] = {0,      16384, -16384, 32767,
                               -32768, 32767, -32768, 0};
  for (const Format& format : {float32, float64, extensible_float32}) {
    SCOPED_TRACE(testing::Message() << format.tag << "/" << format.bits);
    // A data chunk of size 0 runs to the end of the file.
    std::vector<uint8_t> bytes = MakeWave(format, 0);
    for (double value : kValues) {
      uint8_t sample[8];
      // The numeric values are exact in 32 bits as well, so one table of expected samples serves
      // both widths.
      const float narrow = static_cast<float>(value);
      memcpy(sample,
             format.bits == 32 ? static_cast<const void*>(&narrow)
                               : static_cast<const void*>(&value),
             format.bits / 8);
      bytes.insert(bytes.end(), sample, sample + format.bits / 8);
    }
    WaveOpened opened(std::move(bytes));
    ASSERT_TRUE(opened.ok);
    const AudioTrack& track = *opened.container.track();
    EXPECT_EQ(1u, track.format_tag);
    EXPECT_EQ(16u, track.bits_per_sample);
    // Two channels of 2 bytes: the track describes the converted samples, not the 8 or 16 byte
    // frames in the file.
    EXPECT_EQ(4u, track.block_align);
    EXPECT_EQ(44100u * 4, track.avg_bytes_per_sec);
    // Four frames, 90 us.
    EXPECT_EQ(907, opened.container.duration());
    std::vector<PacketRef> packets = opened.ReadAll();
    ASSERT_EQ(1u, packets.size());
    // Eight samples of 2 bytes: the payload must shrink from the 32 or 64 bytes read to 16.
    ASSERT_EQ(sizeof(kExpected), packets[0]->payload().size());
    for (size_t i = 0; i < 8; ++i) {
      int16_t got;
      memcpy(&got, &packets[0]->payload()[i * 2], 2);
      EXPECT_EQ(kExpected[i], got) << i;
    }
  }
}

}  // namespace
