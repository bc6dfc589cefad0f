/*
 * Checks WaveDecoder against fixed G.711 values, against hand-built format and data blocks that
 * must be refused, silenced or clamped, and against whole files that sox encodes. FormatBlock and
 * MsTail assemble the little-endian format bytes that WaveDecoder::Create takes, so a case can put
 * one field out of line with the others. The sox fixture makes its files in a temporary folder,
 * finds their format and data through WaveFileLayout, decodes block by block and compares the
 * samples with sox's own decode. Those comparisons are skipped where sox cannot be run.
 */
#include "platform/dshow/acm/wave_decoder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/le_bytes.h"
#include "platform/audio/pcm_format.h"
#include "platform/dshow/wave/wave_file_layout.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace platform {
namespace audio {
namespace {

TEST(WaveDecoderTest, G711Extremes) {
  // The smallest and largest steps of each sign; the sox comparison below
  // covers the rest of the codes.
  EXPECT_EQ(8, ALawToLinear(0xD5));
  EXPECT_EQ(-8, ALawToLinear(0x55));
  EXPECT_EQ(32256, ALawToLinear(0xAA));
  EXPECT_EQ(-32256, ALawToLinear(0x2A));
  // Mu-law has two codes for zero, one of each sign, and both must give plain 0.
  EXPECT_EQ(0, MuLawToLinear(0xFF));
  EXPECT_EQ(0, MuLawToLinear(0x7F));
  EXPECT_EQ(32124, MuLawToLinear(0x80));
  EXPECT_EQ(-32124, MuLawToLinear(0x00));
}

// Lays out a WAVEFORMATEX followed by |tail|, whose length goes into the size field at offset 16.
// The average byte rate at offset 8 is not written and stays zero, so the accepted cases also show
// that Create does not insist on it.
std::vector<uint8_t> FormatBlock(WORD tag,
                                 int channels,
                                 int rate,
                                 int align,
                                 int bits,
                                 std::vector<uint8_t> tail = {}) {
  std::vector<uint8_t> f(kWaveFormatExSize + tail.size());
  WriteLe16(&f[0], tag);
  WriteLe16(&f[2], static_cast<uint16_t>(channels));
  WriteLe32(&f[4], static_cast<uint32_t>(rate));
  WriteLe16(&f[12], static_cast<uint16_t>(align));
  WriteLe16(&f[14], static_cast<uint16_t>(bits));
  WriteLe16(&f[16], static_cast<uint16_t>(tail.size()));
  std::copy(tail.begin(), tail.end(), f.begin() + kWaveFormatExSize);
  return f;
}

// Builds the extra bytes of an MS ADPCM format: samples per block, number of coefficient pairs,
// then the coefficients. {256, 0} is one pair, so the count is 1 and the tail is 8 bytes long.
std::vector<uint8_t> MsTail(int spb, std::vector<int16_t> coefficients) {
  std::vector<uint8_t> t(4 + coefficients.size() * 2);
  WriteLe16(&t[0], static_cast<uint16_t>(spb));
  WriteLe16(&t[2], static_cast<uint16_t>(coefficients.size() / 2));
  for (size_t i = 0; i < coefficients.size(); ++i)
    WriteLe16(&t[4 + 2 * i], static_cast<uint16_t>(coefficients[i]));
  return t;
}

TEST(WaveDecoderTest, RefusesInconsistentFormats) {
  struct Case {
    const char* name;
    std::vector<uint8_t> format;
    bool ok;
    int samples_per_block;
  };
  // Expected lengths follow from the block layout. IMA mono has a 4-byte header holding one
  // sample, then 252 bytes of two codes each: 1 + 504 = 505. Stereo doubles both parts and keeps
  // 505. With 510 bytes, 502 remain after the 8 header bytes, which is no multiple of the 8 bytes
  // that a stereo group takes. MS ADPCM mono has a 7-byte header holding two samples: 2 + 249 * 2
  // = 500, so 501 cannot fit. Refused cases leave samples_per_block at 0, which is not compared.
  const Case cases[] = {
      {"ima mono", FormatBlock(0x11, 1, 8000, 256, 4), true, 505},
      {"ima stereo", FormatBlock(0x11, 2, 8000, 512, 4), true, 505},
      {"ima ragged block", FormatBlock(0x11, 2, 8000, 510, 4), false},
      {"ima header only", FormatBlock(0x11, 1, 8000, 4, 4), false},
      {"ima 3-bit", FormatBlock(0x11, 1, 8000, 256, 3), false},
      {"ms adpcm", FormatBlock(2, 1, 8000, 256, 4, MsTail(500, {256, 0})), true,
       500},
      {"ms adpcm too many samples",
       FormatBlock(2, 1, 8000, 256, 4, MsTail(501, {256, 0})), false},
      {"ms adpcm no coefficients",
       FormatBlock(2, 1, 8000, 256, 4, MsTail(500, {})), false},
      {"ms adpcm coefficients cut off",
       [] {
         auto f = FormatBlock(2, 1, 8000, 256, 4, MsTail(500, {256, 0}));
         // Overwrites the pair count, at offset 18 + 2, with 7. Seven pairs need 28 bytes, but the
         // tail has only 4 left after its two counts.
         WriteLe16(&f[20], 7);
         return f;
       }(),
       false},
      {"alaw", FormatBlock(6, 2, 8000, 2, 8), true, 1},
      {"mulaw odd align", FormatBlock(7, 2, 8000, 3, 8), false},
      {"pcm is not ours", FormatBlock(1, 2, 8000, 4, 16), false},
      {"nine channels", FormatBlock(6, 9, 8000, 9, 8), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoder = WaveDecoder::Create(c.format.data(), c.format.size());
    ASSERT_EQ(c.ok, decoder != nullptr);
    if (decoder) {
      EXPECT_EQ(c.samples_per_block, decoder->samples_per_block());
    }
  }
}

TEST(WaveDecoderTest, CorruptBlockHeaderGivesSilence) {
  auto format = FormatBlock(0x11, 1, 8000, 36, 4);
  auto ima = WaveDecoder::Create(format.data(), format.size());
  ASSERT_TRUE(ima);
  std::vector<uint8_t> block(36, 0x77);
  block[2] = 89;  // step index out of range
  // Filled with 123 so that the zeros checked below must have been written by the decoder.
  std::vector<int16_t> out(ima->FramesInBlock(block.size()), 123);
  EXPECT_FALSE(ima->DecodeBlock(block.data(), block.size(), out.data()));
  EXPECT_EQ(std::vector<int16_t>(out.size(), 0), out);

  // 60 is the most that 36 bytes hold: two samples in the 7-byte header and 29 * 2 codes.
  format = FormatBlock(2, 1, 8000, 36, 4, MsTail(60, {256, 0}));
  auto ms = WaveDecoder::Create(format.data(), format.size());
  ASSERT_TRUE(ms);
  block[0] = 1;  // predictor beyond the one pair given
  out.assign(ms->FramesInBlock(block.size()), 123);
  EXPECT_FALSE(ms->DecodeBlock(block.data(), block.size(), out.data()));
  EXPECT_EQ(std::vector<int16_t>(out.size(), 0), out);
}

TEST(WaveDecoderTest, MsAdpcmExtremesSaturate) {
  // A predictor pair of -32768s on seeds of -32768 predicts 2^23, and a run
  // of the largest codes triples the step each time: both clamp rather than
  // wrap (sanitizers catch the overflow).
  auto format =
      FormatBlock(2, 1, 8000, 64, 4, MsTail(116, {256, 0, -32768, -32768}));
  auto ms = WaveDecoder::Create(format.data(), format.size());
  ASSERT_TRUE(ms);
  // Zero codes add nothing to the prediction, so the first decoded sample is the clamped
  // prediction alone.
  std::vector<uint8_t> block(64, 0x00);
  // Selects the second pair. The header goes on with the step at offset 1 and the two seed samples
  // at offsets 3 and 5.
  block[0] = 1;
  WriteLe16(&block[1], 16);
  WriteLe16(&block[3], 0x8000);
  WriteLe16(&block[5], 0x8000);
  std::vector<int16_t> out(ms->FramesInBlock(block.size()));
  ASSERT_TRUE(ms->DecodeBlock(block.data(), block.size(), out.data()));
  // out[0] and out[1] are the seeds; out[2] is the first predicted sample. Its two products sum to
  // 2^31, one more than a 32-bit int holds, before the division by 256.
  EXPECT_EQ(32767, out[2]);

  block.assign(64, 0x88);  // -8 on every code
  // Pair {256, 0} predicts the previous sample again. The first code gives -8 * 32767, which
  // clamps to -32768, and the output stays there while the step grows.
  block[0] = 0;
  WriteLe16(&block[1], 32767);
  WriteLe16(&block[3], 0);
  WriteLe16(&block[5], 0);
  ASSERT_TRUE(ms->DecodeBlock(block.data(), block.size(), out.data()));
  EXPECT_EQ(-32768, out.back());
}

// Decoding files sox encoded, against sox's own decode of them.
class SoxComparisonTest : public testing::Test {
 protected:
  void SetUp() override {
    if (system("sox --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "sox is not installed; the codec comparison needs it";
    // With an empty folder name the fixtures would be written to the file system root.
    ASSERT_FALSE(dir_.empty());
  }

  static bool Sox(const std::string& args) {
    return system(("sox " + args + " 2>/dev/null").c_str()) == 0;
  }

  // Parses a file held in memory. The reader returns a short count near the end and 0 past it.
  static bool Layout(const std::vector<uint8_t>& file, WaveFileLayout* layout) {
    return layout->Parse(
               [&file](uint64_t offset, void* buffer, size_t size) -> int64_t {
                 // Must come before the subtraction below, which is unsigned and would wrap for an
                 // offset past the end.
                 if (offset >= file.size())
                   return 0;
                 size_t n = std::min<size_t>(size, file.size() - offset);
                 memcpy(buffer, file.data() + offset, n);
                 return static_cast<int64_t>(n);
               },
               file.size()) == WaveParseResult::kOk;
  }

  // Declared before dir_, because members are initialized in this order and dir_ takes its path
  // from here.
  test_support::TempFolder folder_;
  const std::string dir_ = folder_.path();
};

TEST_F(SoxComparisonTest, DecodesLikeSox) {
  struct Case {
    const char* encoding;
    int channels;
    // Largest difference allowed, in 16-bit sample steps. The G.711 cases must match exactly; the
    // ADPCM cases may be off by one.
    int tolerance;
  };
  // Fixtures are made here: a sweep with noise, encoded and decoded by sox.
  const Case cases[] = {
      {"ima-adpcm", 1, 1}, {"ima-adpcm", 2, 1}, {"ms-adpcm", 1, 1},
      {"ms-adpcm", 2, 1},  {"a-law", 2, 0},     {"u-law", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " x" + std::to_string(c.channels));
    std::string source = dir_ + "/source.wav";
    std::string coded = dir_ + "/coded.wav";
    std::string reference = dir_ + "/reference.wav";
    // 0.7 seconds at 22050 Hz is 15435 frames, enough to pass the 10000-sample check below even in
    // mono.
    ASSERT_TRUE(Sox("-n -r 22050 -c " + std::to_string(c.channels) + " -b 16 " +
                    source +
                    " synth 0.7 sine 100-6000 synth 0.7 whitenoise amod 20 "
                    "vol 0.8"));
    ASSERT_TRUE(Sox(source + " -e " + c.encoding + " " + coded));
    ASSERT_TRUE(Sox(coded + " -e signed-integer -b 16 " + reference));

    std::vector<uint8_t> coded_file = test_support::ReadFileBytes(coded);
    WaveFileLayout layout;
    ASSERT_TRUE(Layout(coded_file, &layout));
    auto decoder =
        WaveDecoder::Create(layout.format().data(), layout.format().size());
    ASSERT_TRUE(decoder);
    ASSERT_EQ(c.channels, decoder->channels());

    std::vector<int16_t> ours;
    for (uint64_t pos = 0; pos < layout.data_length();
         pos += decoder->block_align()) {
      // The final block may be shorter than block_align(), so it is cut to the data that is left.
      size_t size = static_cast<size_t>(std::min<uint64_t>(
          decoder->block_align(), layout.data_length() - pos));
      std::vector<int16_t> frames(decoder->FramesInBlock(size) * c.channels);
      ASSERT_TRUE(decoder->DecodeBlock(&coded_file[layout.data_offset() + pos],
                                       size, frames.data()));
      ours.insert(ours.end(), frames.begin(), frames.end());
    }

    std::vector<uint8_t> reference_file =
        test_support::ReadFileBytes(reference);
    WaveFileLayout reference_layout;
    ASSERT_TRUE(Layout(reference_file, &reference_layout));
    // Counts 16-bit samples over all channels, not frames, as does |ours|.
    size_t count = reference_layout.data_length() / 2;
    ASSERT_GT(count, 10000u);
    // sox stops at the length its fact chunk gives; the last block may
    // decode to a few more frames of padding.
    ASSERT_GE(ours.size(), count);
    ASSERT_LE(ours.size(), count + decoder->samples_per_block() * c.channels);
    // Only the worst difference is kept, so a broken codec gives one message instead of thousands.
    // worst_at is an interleaved index: in stereo, sample 7 is the right channel of frame 3.
    int worst = 0;
    size_t worst_at = 0;
    for (size_t i = 0; i < count; ++i) {
      int expected = static_cast<int16_t>(
          ReadLe16(&reference_file[reference_layout.data_offset() + 2 * i]));
      int diff = abs(expected - ours[i]);
      if (diff > worst) {
        worst = diff;
        worst_at = i;
      }
    }
    EXPECT_LE(worst, c.tolerance) << "at sample " << worst_at;
  }
}

}  // namespace
}  // namespace audio
}  // namespace platform
