/*
 * Checks the chunk walk and the time conversions on RIFF files built in memory. RiffBuilder joins
 * the chunks, Fmt makes the bodies of fmt chunks, and ReaderOver turns the finished bytes into the
 * read function Parse takes. One test runs a table of well-formed and damaged files, the other
 * seeks in a PCM file and a compressed one.
 */
#include "platform/dshow/wave/wave_file_layout.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/le_bytes.h"

namespace platform {
namespace audio {
namespace {

// Builds RIFF files chunk by chunk; sizes are written as given, so tests
// can lie about them.
class RiffBuilder {
 public:
  // A form other than WAVE gives a RIFF file that Parse must refuse.
  explicit RiffBuilder(const char* form = "WAVE") {
    Append("RIFF", 4);
    Le32(0);  // fixed by Bytes()
    Append(form, 4);
  }
  // A claimed size of -1 writes the real one. The parameter is 64 bits wide so that 0xFFFFFFFF
  // stays distinct from -1. Returning the builder lets calls be chained.
  RiffBuilder& Chunk(const char* id,
                     const std::vector<uint8_t>& body,
                     int64_t claimed = -1) {
    Append(id, 4);
    Le32(claimed >= 0 ? static_cast<uint32_t>(claimed)
                      : static_cast<uint32_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    // The pad byte is added only when the size is honest; with a claimed size the body goes in
    // exactly as given.
    if (body.size() & 1 && claimed < 0)
      bytes_.push_back(0);
    return *this;
  }
  // Patches a copy, so the builder can go on adding chunks. The size leaves out the first 8 bytes,
  // the RIFF tag and the size field itself.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b = bytes_;
    WriteLe32(&b[4], static_cast<uint32_t>(b.size() - 8));
    return b;
  }

 private:
  void Append(const char* s, size_t n) {
    bytes_.insert(bytes_.end(), s, s + n);
  }
  void Le32(uint32_t v) {
    uint8_t b[4];
    WriteLe32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
  }
  std::vector<uint8_t> bytes_;
};

// The size must be at least 14, since the fields up to block align are written regardless. The bit
// depth is left out below 16 bytes, which allows a fmt chunk that is too small, and bytes beyond
// 16 stay zero. The byte rate is rate times align, which holds for PCM; the compressed seek test
// sets a frame count, so it does not depend on this value.
std::vector<uint8_t> Fmt(WORD tag,
                         int channels,
                         int rate,
                         int align,
                         int bits,
                         size_t size = 16) {
  std::vector<uint8_t> f(size);
  WriteLe16(&f[0], tag);
  WriteLe16(&f[2], static_cast<uint16_t>(channels));
  WriteLe32(&f[4], static_cast<uint32_t>(rate));
  WriteLe32(&f[8], static_cast<uint32_t>(rate * align));
  WriteLe16(&f[12], static_cast<uint16_t>(align));
  if (size >= 16)
    WriteLe16(&f[14], static_cast<uint16_t>(bits));
  return f;
}

// The reader keeps a reference, so the file must outlive it. Like a real file it returns fewer
// bytes near the end and 0 beyond it, never an error.
WaveReadAt ReaderOver(const std::vector<uint8_t>& file) {
  return [&file](uint64_t offset, void* buffer, size_t size) -> int64_t {
    if (offset >= file.size())
      return 0;
    size_t n = std::min<size_t>(size, file.size() - offset);
    memcpy(buffer, file.data() + offset, n);
    return static_cast<int64_t>(n);
  };
}

TEST(WaveFileLayoutTest, WalksChunks) {
  const std::vector<uint8_t> pcm = Fmt(1, 2, 44100, 4, 16);
  const std::vector<uint8_t> eight(8, 0x11);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    WaveParseResult result;
    uint64_t offset;
    uint64_t length;
    bool truncated;
  };
  std::vector<uint8_t> not_riff = RiffBuilder().Chunk("fmt ", pcm).Bytes();
  not_riff[0] = 'X';
  std::vector<uint8_t> cut_format =
      RiffBuilder().Chunk("fmt ", pcm).Chunk("data", eight).Bytes();
  // The fmt body starts at byte 20, after the 12-byte header and 8-byte chunk header, so 30 bytes
  // leave only 10 of its 16.
  cut_format.resize(30);
  // The expected offset is where the data body starts. The plain file has 12 header bytes, 8 + 16
  // for fmt and 8 for the data chunk's header, which makes 44. In the padded case LIST ends at 24,
  // fmt at 48 and junk at 58, so the data body is at 66. Rows for refused files leave out the last
  // three fields, which are then zero.
  const Case cases[] = {
      {"plain", RiffBuilder().Chunk("fmt ", pcm).Chunk("data", eight).Bytes(),
       WaveParseResult::kOk, 44, 8, false},
      {"odd chunk padded",
       RiffBuilder()
           .Chunk("LIST", {1, 2, 3})
           .Chunk("fmt ", pcm)
           .Chunk("junk", {9})
           .Chunk("data", eight)
           .Bytes(),
       WaveParseResult::kOk, 66, 8, false},
      {"data before fmt",
       RiffBuilder().Chunk("data", eight).Chunk("fmt ", pcm).Bytes(),
       WaveParseResult::kOk, 20, 8, false},
      {"18-byte fmt",
       RiffBuilder()
           .Chunk("fmt ", Fmt(1, 2, 44100, 4, 16, 18))
           .Chunk("data", eight)
           .Bytes(),
       WaveParseResult::kOk, 46, 8, false},
      {"data runs past end",
       RiffBuilder().Chunk("fmt ", pcm).Chunk("data", eight, 1000).Bytes(),
       WaveParseResult::kOk, 44, 8, true},
      {"streaming size",
       RiffBuilder()
           .Chunk("fmt ", pcm)
           .Chunk("data", eight, 0xFFFFFFFF)
           .Bytes(),
       WaveParseResult::kOk, 44, 8, true},
      {"partial frame dropped",
       RiffBuilder()
           .Chunk("fmt ", pcm)
           .Chunk("data", std::vector<uint8_t>(10))
           .Bytes(),
       WaveParseResult::kOk, 44, 8, false},
      {"compressed keeps partial block",
       RiffBuilder()
           .Chunk("fmt ", Fmt(0x11, 1, 8000, 256, 4))
           .Chunk("data", std::vector<uint8_t>(300))
           .Bytes(),
       WaveParseResult::kOk, 44, 300, false},
      {"not riff", not_riff, WaveParseResult::kNotWave},
      {"avi form",
       RiffBuilder("AVI ").Chunk("fmt ", pcm).Chunk("data", eight).Bytes(),
       WaveParseResult::kNotWave},
      {"too short", {'R', 'I', 'F', 'F'}, WaveParseResult::kNotWave},
      {"no fmt", RiffBuilder().Chunk("data", eight).Bytes(),
       WaveParseResult::kNoFormat},
      {"fmt too small",
       RiffBuilder()
           .Chunk("fmt ", Fmt(1, 2, 44100, 4, 16, 14))
           .Chunk("data", eight)
           .Bytes(),
       WaveParseResult::kNoFormat},
      {"fmt zero channels",
       RiffBuilder()
           .Chunk("fmt ", Fmt(1, 0, 44100, 4, 16))
           .Chunk("data", eight)
           .Bytes(),
       WaveParseResult::kNoFormat},
      // Headers no real file has; sizes derived from them overflow.
      {"fmt rate above 768 kHz",
       RiffBuilder()
           .Chunk("fmt ", Fmt(1, 2, 768001, 4, 16))
           .Chunk("data", eight)
           .Bytes(),
       WaveParseResult::kNoFormat},
      {"fmt 65535 channels",
       RiffBuilder()
           .Chunk("fmt ", Fmt(1, 65535, 44100, 4, 16))
           .Chunk("data", eight)
           .Bytes(),
       WaveParseResult::kNoFormat},
      {"fmt cut off", cut_format, WaveParseResult::kNoFormat},
      {"no data", RiffBuilder().Chunk("fmt ", pcm).Bytes(),
       WaveParseResult::kNoData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveFileLayout layout;
    // The reader refers to the bytes held in the table, which stay alive for the whole loop.
    ASSERT_EQ(c.result, layout.Parse(ReaderOver(c.file), c.file.size()));
    // A refused file has no layout to compare.
    if (c.result != WaveParseResult::kOk)
      continue;
    EXPECT_EQ(c.offset, layout.data_offset());
    EXPECT_EQ(c.length, layout.data_length());
    EXPECT_EQ(c.truncated, layout.truncated());
  }

  WaveFileLayout layout;
  std::vector<uint8_t> file =
      RiffBuilder().Chunk("fmt ", pcm).Chunk("data", eight).Bytes();
  // The length is that of a valid file, so Parse gets as far as reading. With a length below 12 it
  // would return kNotWave without calling the reader.
  EXPECT_EQ(WaveParseResult::kReadError,
            layout.Parse([](uint64_t, void*, size_t) -> int64_t { return -1; },
                         file.size()));
}

TEST(WaveFileLayoutTest, SeeksInWholeBlocks) {
  // One second of 16-bit stereo at 44100 Hz.
  std::vector<uint8_t> file = RiffBuilder()
                                  .Chunk("fmt ", Fmt(1, 2, 44100, 4, 16))
                                  .Chunk("data", std::vector<uint8_t>(176400))
                                  .Bytes();
  WaveFileLayout pcm;
  ASSERT_EQ(WaveParseResult::kOk, pcm.Parse(ReaderOver(file), file.size()));
  // 176400 bytes in 4-byte frames are 44100 frames, exactly one second.
  EXPECT_EQ(10000000, pcm.Duration());
  EXPECT_EQ(0u, pcm.BlockOffsetForTime(-5));
  // 1.5 frames in: the block of frame 1.
  EXPECT_EQ(4u, pcm.BlockOffsetForTime(10000000 * 3 / 88200));
  // Half a second is frame 22050, at 4 bytes each.
  EXPECT_EQ(88200u, pcm.BlockOffsetForTime(5000000));
  // This time multiplied by the rate does not fit in 64 bits, so the check covers both the wide
  // arithmetic and the clamp to the end of the data.
  EXPECT_EQ(176400u, pcm.BlockOffsetForTime(INT64_MAX));
  EXPECT_EQ(5000000, pcm.TimeForBlockOffset(88200));

  // IMA ADPCM, 256-byte blocks of 505 frames at 22050 Hz.
  file = RiffBuilder()
             .Chunk("fmt ", Fmt(0x11, 1, 22050, 256, 4))
             .Chunk("data", std::vector<uint8_t>(256 * 100 + 17))
             .Bytes();
  WaveFileLayout ima;
  ASSERT_EQ(WaveParseResult::kOk, ima.Parse(ReaderOver(file), file.size()));
  // Has to follow Parse, which resets the count to 0 and sets it itself only for PCM.
  ima.set_frames_per_block(505);
  // 22050 / 505 is 43.66, so the frame lies in block 43, counting from 0.
  EXPECT_EQ(256u * 43, ima.BlockOffsetForTime(10000000));  // frame 22050
  // The 17 bytes after the hundredth block do not make a whole block, so the clamp stops at 25600.
  EXPECT_EQ(256u * 100, ima.BlockOffsetForTime(INT64_MAX));
  // Only the 100 whole blocks count: 50500 frames, or 22902494 units after rounding down.
  EXPECT_EQ(static_cast<int64_t>(100) * 505 * 10000000 / 22050, ima.Duration());
}

}  // namespace
}  // namespace audio
}  // namespace platform
