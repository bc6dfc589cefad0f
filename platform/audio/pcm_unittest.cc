/*
 * Checks the PCM helpers on small buffers built in memory: reading format blocks, applying gain,
 * and converting type, layout and rate. Table rows are run in a loop, with SCOPED_TRACE giving the
 * row's index or its volume or balance when an expectation fails. Samples are put in and read back
 * with the same little-endian and sample helpers the code under test uses. Where rounding or
 * interpolation makes an exact result unlikely, a tolerance allows for it.
 */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/le_bytes.h"
#include "platform/audio/pcm_converter.h"
#include "platform/audio/pcm_format.h"
#include "platform/audio/pcm_gain.h"
#include "platform/audio/pcm_sample_io.h"

namespace platform {
namespace audio {
namespace {

// Builds a plain format block without checking that the fields agree, so that cases can state a
// wrong block align or an unsupported bit depth. The vector starts zeroed, which leaves cbSize at
// 0.
std::vector<uint8_t> WaveFormat(WORD tag,
                                int channels,
                                uint32_t rate,
                                int block_align,
                                int bits) {
  std::vector<uint8_t> b(kWaveFormatExSize);
  WriteLe16(&b[0], tag);
  WriteLe16(&b[2], static_cast<uint16_t>(channels));
  WriteLe32(&b[4], rate);
  WriteLe32(&b[8], rate * block_align);
  WriteLe16(&b[12], static_cast<uint16_t>(block_align));
  WriteLe16(&b[14], static_cast<uint16_t>(bits));
  return b;
}

// Accepted rows are compared by type and channel count; rows that must fail leave those members
// out, as they are not looked at.
TEST(PcmFormatTest, ReadsWaveFormatBlocks) {
  struct Case {
    std::vector<uint8_t> block;
    bool ok;
    SampleType type;
    int channels;
  };
  std::vector<uint8_t> pcm16 = WaveFormat(kWaveFormatPcm, 2, 44100, 4, 16);
  std::vector<uint8_t> short_pcm(pcm16.begin(), pcm16.begin() + 16);
  // Six channels force the extensible form, and mask 0 makes the writer put in the usual 5.1
  // speakers. The row is thus a round trip through both functions.
  PcmFormat ext_format{SampleType::kSigned24, 6, 48000, 0};
  std::vector<uint8_t> ext(kWaveFormatExtensibleSize);
  ASSERT_EQ(kWaveFormatExtensibleSize,
            WaveFormatFromPcmFormat(ext_format, ext.data()));
  // Eight channels force the extensible form here too, so the float type has to be found through
  // the tag inside the sub-format.
  PcmFormat float_format{SampleType::kFloat32, 8, 96000, 0};
  std::vector<uint8_t> ext_float(kWaveFormatExtensibleSize);
  WaveFormatFromPcmFormat(float_format, ext_float.data());
  std::vector<uint8_t> ext_bad_guid = ext;
  // Byte 30 lies in the fixed part of the GUID (bytes 26 to 39), so one flipped bit must be enough
  // for a refusal.
  ext_bad_guid[30] ^= 1;
  // Rows that must fail include a block align of 2 where 2 channels of 16 bits need 4, a 12-bit
  // container, and a block one byte short of the 16-byte minimum.
  const Case cases[] = {
      {pcm16, true, SampleType::kSigned16, 2},
      {short_pcm, true, SampleType::kSigned16, 2},  // no cbSize
      {WaveFormat(kWaveFormatPcm, 1, 8000, 1, 8), true, SampleType::kUnsigned8,
       1},
      {WaveFormat(kWaveFormatPcm, 3, 8000, 9, 24), true, SampleType::kSigned24,
       3},
      {WaveFormat(kWaveFormatPcm, 2, 8000, 8, 32), true, SampleType::kSigned32,
       2},
      {WaveFormat(kWaveFormatIeeeFloat, 1, 8000, 4, 32), true,
       SampleType::kFloat32, 1},
      {ext, true, SampleType::kSigned24, 6},
      {ext_float, true, SampleType::kFloat32, 8},
      {ext_bad_guid, false},
      {WaveFormat(kWaveFormatPcm, 2, 44100, 2, 16), false},   // block align
      {WaveFormat(kWaveFormatPcm, 9, 44100, 18, 16), false},  // channels
      {WaveFormat(kWaveFormatPcm, 0, 44100, 0, 16), false},
      {WaveFormat(kWaveFormatPcm, 2, 0, 4, 16), false},  // rate
      {WaveFormat(kWaveFormatPcm, 1, 8000, 2, 12), false},
      {WaveFormat(kWaveFormatIeeeFloat, 1, 8000, 8, 64), false},
      {WaveFormat(kWaveFormatImaAdpcm, 1, 8000, 256, 4), false},
      {std::vector<uint8_t>(pcm16.begin(), pcm16.begin() + 15), false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    PcmFormat format;
    ASSERT_EQ(c.ok,
              PcmFormatFromWaveFormat(c.block.data(), c.block.size(), &format));
    if (c.ok) {
      EXPECT_EQ(c.type, format.sample_type);
      EXPECT_EQ(c.channels, format.channels);
    }
  }
}

// One channel of 16-bit samples filled with |value|, the other with |other|.
std::vector<uint8_t> Stereo16(int frames, int16_t left, int16_t right) {
  // Frames are four bytes: the left sample at f * 4 and the right one two bytes on.
  std::vector<uint8_t> data(frames * 4);
  for (int f = 0; f < frames; ++f) {
    WriteLe16(&data[f * 4], static_cast<uint16_t>(left));
    WriteLe16(&data[f * 4 + 2], static_cast<uint16_t>(right));
  }
  return data;
}

// Each row writes one value three times, applies the volume and reads all three back, so a wrong
// step between samples would show as well as a wrong factor. -602 halves the amplitude and -2000
// makes it a tenth. Silence has zero tolerance because the gain is then exactly 0.
TEST(PcmGainTest, VolumeScalesEveryType) {
  struct Case {
    SampleType type;
    LONG volume;
    float in;
    float expected;
    float tolerance;
  };
  // The 8-bit row at -602 gets a wider tolerance, as one step of that type is 1/128, about 0.008.
  const Case cases[] = {
      {SampleType::kSigned16, -10000, 0.9f, 0.0f, 0.0f},
      {SampleType::kUnsigned8, -10000, 0.5f, 0.0f, 0.0f},
      {SampleType::kSigned24, -10000, -0.7f, 0.0f, 0.0f},
      {SampleType::kSigned32, -10000, 0.7f, 0.0f, 0.0f},
      {SampleType::kFloat32, -10000, 0.7f, 0.0f, 0.0f},
      {SampleType::kSigned16, -602, 0.6f, 0.3f, 0.003f},
      {SampleType::kSigned24, -602, -0.8f, -0.4f, 0.004f},
      {SampleType::kSigned32, -602, 0.8f, 0.4f, 0.004f},
      {SampleType::kFloat32, -602, 0.5f, 0.25f, 0.0025f},
      {SampleType::kUnsigned8, -602, 0.5f, 0.25f, 0.01f},
      {SampleType::kSigned16, 0, 0.5f, 0.5f, 0.0f},
      {SampleType::kSigned16, -2000, 0.5f, 0.05f, 0.0005f},  // -20 dB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    PcmFormat format{c.type, 1, 8000, 0};
    std::vector<uint8_t> data(format.BytesPerFrame() * 3);
    for (int i = 0; i < 3; ++i)
      WriteSample(c.type, c.in, &data[i * format.BytesPerFrame()]);
    ApplyVolumeAndBalance(format, data.data(), 3, c.volume, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.expected,
                  ReadSample(c.type, &data[i * format.BytesPerFrame()]),
                  c.tolerance);
    }
  }
  // Silence of unsigned 8-bit is the mid value, not zero bytes.
  PcmFormat u8{SampleType::kUnsigned8, 1, 8000, 0};
  // 255 reads as 127/128; times 0 it is written back as 0 + 128.
  uint8_t sample = 255;
  ApplyVolumeAndBalance(u8, &sample, 1, kVolumeSilence, 0);
  EXPECT_EQ(0x80, sample);
}

// Balance 602 takes the left channel from 20000 to about 10000 and leaves the right alone; -602
// mirrors this.
TEST(PcmGainTest, BalanceAttenuatesOneSide) {
  PcmFormat stereo{SampleType::kSigned16, 2, 44100, 0};
  struct Case {
    LONG balance;
    int16_t left;
    int16_t right;
  };
  const Case cases[] = {
      {0, 20000, 20000},   {10000, 0, 20000},    {-10000, 20000, 0},
      {602, 10000, 20000}, {-602, 20000, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    std::vector<uint8_t> data = Stereo16(4, 20000, 20000);
    ApplyVolumeAndBalance(stereo, data.data(), 4, 0, c.balance);
    for (int f = 0; f < 4; ++f) {
      EXPECT_NEAR(c.left, static_cast<int16_t>(ReadLe16(&data[f * 4])), 100);
      EXPECT_NEAR(c.right, static_cast<int16_t>(ReadLe16(&data[f * 4 + 2])),
                  100);
    }
  }
  // Balance and volume combine; centre and effects channels of 5.1 keep the
  // volume only.
  PcmFormat surround{SampleType::kSigned16, 6, 48000, 0};
  std::vector<uint8_t> data(12);
  for (int c = 0; c < 6; ++c)
    WriteLe16(&data[c * 2], 20000);
  ApplyVolumeAndBalance(surround, data.data(), 1, -602, 10000);
  // The order is front left, front right, centre, effects, back left, back right. The volume
  // halves 20000, and balance 10000 silences the two left channels.
  const int16_t expected[6] = {0, 10000, 10000, 10000, 0, 10000};
  for (int c = 0; c < 6; ++c)
    EXPECT_NEAR(expected[c], static_cast<int16_t>(ReadLe16(&data[c * 2])), 100)
        << c;
}

// The conversions here keep the rate, so frames come out in the call that took them in and a
// single frame is enough to check the mixing. Convert appends, hence the clearing of |out| in
// between.
TEST(PcmConverterTest, ConvertsTypesAndLayouts) {
  // 16-bit stereo to float stereo keeps values.
  PcmFormat s16{SampleType::kSigned16, 2, 44100, 0};
  PcmFormat f32{SampleType::kFloat32, 2, 44100, 0};
  std::vector<uint8_t> in = Stereo16(2, 16384, -32768);
  std::vector<uint8_t> out;
  PcmConverter to_float(s16, f32);
  to_float.Convert(in.data(), 2, &out);
  // Two frames of two 4-byte floats.
  ASSERT_EQ(16u, out.size());
  EXPECT_FLOAT_EQ(0.5f, ReadSample(SampleType::kFloat32, &out[0]));
  EXPECT_FLOAT_EQ(-1.0f, ReadSample(SampleType::kFloat32, &out[4]));

  // Float above full scale clamps instead of wrapping.
  std::vector<uint8_t> loud(8);
  WriteSample(SampleType::kFloat32, 1.5f, &loud[0]);
  WriteSample(SampleType::kFloat32, -1.5f, &loud[4]);
  out.clear();
  PcmConverter to_s16(f32, s16);
  to_s16.Convert(loud.data(), 1, &out);
  // 1.5 scales to 49152, which would wrap to -16384 in 16 bits.
  EXPECT_EQ(32767, static_cast<int16_t>(ReadLe16(&out[0])));
  EXPECT_EQ(-32768, static_cast<int16_t>(ReadLe16(&out[2])));

  // Mono spreads to both sides.
  PcmFormat mono{SampleType::kSigned16, 1, 44100, 0};
  std::vector<uint8_t> one(2);
  WriteLe16(&one[0], 1000);
  out.clear();
  PcmConverter up(mono, s16);
  up.Convert(one.data(), 1, &out);
  ASSERT_EQ(4u, out.size());
  // Both matrix rows hold 1.0 for a lone front centre, so the level is not reduced.
  EXPECT_EQ(1000, static_cast<int16_t>(ReadLe16(&out[0])));
  EXPECT_EQ(1000, static_cast<int16_t>(ReadLe16(&out[2])));

  // 5.1 at full scale folds to stereo at full scale, not beyond (a sum that
  // wrapped or clipped hard would show), left to left.
  PcmFormat surround{SampleType::kSigned16, 6, 44100, 0};
  std::vector<uint8_t> six(12);
  // Front left, centre and back left agree, so left stays near 32767. On the right the centre and
  // back right nearly cancel at equal weight, leaving about -32768 * 0.4142 = -13573.
  const int16_t values[6] = {32767, -32768, 32767, 32767, 32767, -32768};
  for (int c = 0; c < 6; ++c)
    WriteLe16(&six[c * 2], static_cast<uint16_t>(values[c]));
  out.clear();
  PcmConverter down(surround, s16);
  down.Convert(six.data(), 1, &out);
  ASSERT_EQ(4u, out.size());
  int16_t left = static_cast<int16_t>(ReadLe16(&out[0]));
  int16_t right = static_cast<int16_t>(ReadLe16(&out[2]));
  EXPECT_GT(left, 32700);
  EXPECT_LT(right, -10000);
  EXPECT_GT(right, -32768);
}

TEST(PcmConverterTest, ResamplesAcrossCallsWithoutGaps) {
  // A 441 Hz sine at 22050 Hz to 44100 Hz, fed in uneven pieces: the output
  // has twice the frames and stays on the sine.
  PcmFormat from{SampleType::kFloat32, 1, 22050, 0};
  PcmFormat to{SampleType::kFloat32, 1, 44100, 0};
  const int frames = 2205;
  std::vector<uint8_t> in(frames * 4);
  for (int i = 0; i < frames; ++i) {
    WriteSample(SampleType::kFloat32,
                static_cast<float>(0.5 * sin(2 * M_PI * 441 * i / 22050.0)),
                &in[i * 4]);
  }
  PcmConverter converter(from, to);
  std::vector<uint8_t> out;
  int done = 0;
  // The pieces add up to 2205. The first holds one frame, which has no right neighbour yet and so
  // yields no output; it becomes the left point once the second piece arrives.
  for (int piece : {1, 7, 100, 997, 1100}) {
    converter.Convert(&in[done * 4], piece, &out);
    done += piece;
  }
  ASSERT_EQ(frames, done);
  size_t produced = out.size() / 4;
  // The last input frame stays held back: 2204 intervals give 4408 frames, two short of 4410.
  EXPECT_NEAR(2.0 * frames, static_cast<double>(produced), 2.0);
  for (size_t i = 0; i < produced; ++i) {
    double expected = 0.5 * sin(2 * M_PI * 441 * i / 44100.0);
    // Linear interpolation strays from this sine by about 0.001 at most, while an input frame lost
    // or repeated at a piece edge would shift values by up to about 0.06.
    ASSERT_NEAR(expected, ReadSample(SampleType::kFloat32, &out[i * 4]), 0.01)
        << i;
  }
}

}  // namespace
}  // namespace audio
}  // namespace platform
