// The splitter-to-decoder media type: what a decoder rebuilds from it is
// what the demuxer found, and a block that was not made by the splitter
// (or was damaged) is refused before FFmpeg sees it. The core's splitters'
// WAVE types of compressed tracks are read too, and nothing else of theirs.

#include "modules/decoder/codec_media_type.h"

#include <string.h>

#include <functional>
#include <vector>

#include "gtest/gtest.h"

namespace codec_module {
namespace {

struct ParametersDeleter {
  void operator()(AVCodecParameters* codec) const {
    avcodec_parameters_free(&codec);
  }
};
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersDeleter>;

// A FLAC stream as a demuxer describes it, with codec data.
struct Stream {
  Stream() : stream(), codec(avcodec_parameters_alloc()) {
    codec->codec_type = AVMEDIA_TYPE_AUDIO;
    codec->codec_id = AV_CODEC_ID_FLAC;
    codec->sample_rate = 96000;
    codec->bits_per_raw_sample = 24;
    codec->frame_size = 4608;
    av_channel_layout_from_mask(&codec->ch_layout, AV_CH_LAYOUT_5POINT1);
    codec->extradata =
        static_cast<uint8_t*>(av_mallocz(34 + AV_INPUT_BUFFER_PADDING_SIZE));
    codec->extradata_size = 34;
    for (int i = 0; i < 34; ++i)
      codec->extradata[i] = static_cast<uint8_t>(i * 7);
    stream.codecpar = codec.get();
  }
  AVStream stream;
  ParametersPtr codec;
};

TEST(CodecMediaTypeTest, TheDecoderGetsWhatTheDemuxerFound) {
  Stream source;
  CMediaType type;
  ASSERT_TRUE(MakeStreamMediaType(&source.stream, 1000000, &type));
  EXPECT_EQ(MEDIATYPE_Audio, type.majortype);
  EXPECT_EQ(AV_CODEC_ID_FLAC, CodecOfSubtype(type.subtype));
  // What the core reads of any splitter's audio pin.
  const WAVEFORMATEX* wave =
      reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
  EXPECT_EQ(0xF1AC, wave->wFormatTag);
  EXPECT_EQ(6, wave->nChannels);
  EXPECT_EQ(96000u, wave->nSamplesPerSec);
  EXPECT_EQ(24, wave->wBitsPerSample);
  EXPECT_EQ(1000000u / 8, wave->nAvgBytesPerSec);

  ParametersPtr read(avcodec_parameters_alloc());
  ASSERT_TRUE(ReadStreamMediaType(type, read.get()));
  EXPECT_EQ(AV_CODEC_ID_FLAC, read->codec_id);
  EXPECT_EQ(96000, read->sample_rate);
  EXPECT_EQ(24, read->bits_per_raw_sample);
  EXPECT_EQ(4608, read->frame_size);
  EXPECT_EQ(
      0, av_channel_layout_compare(&read->ch_layout, &source.codec->ch_layout));
  ASSERT_EQ(34, read->extradata_size);
  EXPECT_EQ(0, memcmp(read->extradata, source.codec->extradata, 34));
}

TEST(CodecMediaTypeTest, OnlyTheSplittersOwnIntactBlocksAreRead) {
  Stream source;
  CMediaType made;
  ASSERT_TRUE(MakeStreamMediaType(&source.stream, 0, &made));
  // The splitter's block: the WAVE header, then its mark, codec, profile,
  // bit depths, block align, frame size, rate (at 28) and channels (at 32).
  const size_t header = sizeof(WAVEFORMATEX);
  struct Case {
    const char* name;
    std::function<void(CMediaType*)> damage;
  } cases[] = {
      {"another major type",
       [](CMediaType* t) { t->SetType(&MEDIATYPE_Video); }},
      {"a WAVE subtype",
       [](CMediaType* t) { t->SetSubtype(&MEDIASUBTYPE_PCM); }},
      {"another codec's subtype",
       [](CMediaType* t) {
         const GUID other = CodecSubtype(AV_CODEC_ID_MP3);
         t->SetSubtype(&other);
       }},
      {"no format block", [](CMediaType* t) { t->ResetFormatBuffer(); }},
      {"the WAVE header only",
       [&](CMediaType* t) { t->ReallocFormatBuffer(header); }},
      {"codec data cut short",
       [](CMediaType* t) { t->ReallocFormatBuffer(t->cbFormat - 1); }},
      {"a wrong mark", [&](CMediaType* t) { t->pbFormat[header] ^= 1; }},
      {"no channels",
       [&](CMediaType* t) { memset(t->pbFormat + header + 32, 0, 4); }},
      {"a huge rate",
       [&](CMediaType* t) { memset(t->pbFormat + header + 28, 0x7F, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMediaType type(made);
    c.damage(&type);
    ParametersPtr read(avcodec_parameters_alloc());
    EXPECT_FALSE(ReadStreamMediaType(type, read.get()));
  }
}

// A compressed track as the core's Matroska splitter offers it: a WAVE
// header whose subtype carries the format tag, the codec data after it.
CMediaType CoreTrackType(const GUID& subtype,
                         WORD channels,
                         DWORD rate,
                         const std::vector<uint8_t>& codec_data) {
  CMediaType type;
  type.SetType(&MEDIATYPE_Audio);
  type.SetSubtype(&subtype);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  std::vector<uint8_t> block(sizeof(WAVEFORMATEX) + codec_data.size());
  WAVEFORMATEX wave = {};
  wave.wFormatTag = static_cast<WORD>(subtype.Data1);
  wave.nChannels = channels;
  wave.nSamplesPerSec = rate;
  wave.cbSize = static_cast<WORD>(codec_data.size());
  memcpy(block.data(), &wave, sizeof(wave));
  if (!codec_data.empty())
    memcpy(&block[sizeof(wave)], codec_data.data(), codec_data.size());
  type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
  return type;
}

GUID WaveSubtype(uint32_t tag) {
  GUID subtype = MEDIASUBTYPE_PCM;
  subtype.Data1 = tag;
  return subtype;
}

TEST(CodecMediaTypeTest, TheCoreSplittersCompressedTracksAreRead) {
  // clang-format off
  const GUID flac_alternative = {0x1541C5C0, 0xCDDF, 0x477D, {0xBC, 0x0A, 0x86, 0xF8, 0xAE, 0x7F, 0x83, 0x54}};
  // clang-format on
  const std::vector<uint8_t> config = {0x12, 0x10};
  struct Case {
    const char* name;
    GUID subtype;
    AVCodecID codec;
    int rate;  // Opus decodes at 48 kHz whatever the track says.
  } cases[] = {
      {"AAC", WaveSubtype(0xFF), AV_CODEC_ID_AAC, 44100},
      {"FLAC", WaveSubtype(0xF1AC), AV_CODEC_ID_FLAC, 44100},
      {"FLAC's second subtype", flac_alternative, AV_CODEC_ID_FLAC, 44100},
      {"Opus", WaveSubtype(0x704F), AV_CODEC_ID_OPUS, 48000},
      {"AC-3", WaveSubtype(0x2000), AV_CODEC_ID_AC3, 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParametersPtr read(avcodec_parameters_alloc());
    ASSERT_TRUE(ReadWaveMediaType(CoreTrackType(c.subtype, 2, 44100, config),
                                  read.get()));
    EXPECT_EQ(c.codec, read->codec_id);
    EXPECT_EQ(c.rate, read->sample_rate);
    EXPECT_EQ(2, read->ch_layout.nb_channels);
    ASSERT_EQ(2, read->extradata_size);
    EXPECT_EQ(0, memcmp(read->extradata, config.data(), 2));
  }
}

TEST(CodecMediaTypeTest, TheCoreSplittersOtherTypesAreRefused) {
  struct Case {
    const char* name;
    CMediaType type;
  } cases[] = {
      // What the core plays as it is.
      {"PCM", CoreTrackType(MEDIASUBTYPE_PCM, 2, 44100, {})},
      {"float", CoreTrackType(WaveSubtype(3), 2, 44100, {})},
      {"extensible", CoreTrackType(WaveSubtype(0xFFFE), 2, 44100, {})},
      {"a tag nobody knows", CoreTrackType(WaveSubtype(0x7E57), 2, 44100, {})},
      // The core's ACM wrapper decodes it.
      {"IMA ADPCM", CoreTrackType(WaveSubtype(0x11), 2, 44100, {})},
      {"the module's own subtype",
       CoreTrackType(CodecSubtype(AV_CODEC_ID_AAC), 2, 44100, {})},
      {"no channels", CoreTrackType(WaveSubtype(0xFF), 0, 44100, {})},
      {"no rate", CoreTrackType(WaveSubtype(0xFF), 2, 0, {})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParametersPtr read(avcodec_parameters_alloc());
    EXPECT_FALSE(ReadWaveMediaType(c.type, read.get()));
  }
  // Codec data said to run past the block.
  CMediaType cut = CoreTrackType(WaveSubtype(0xFF), 2, 44100, {1, 2, 3});
  cut.ReallocFormatBuffer(cut.cbFormat - 1);
  ParametersPtr read(avcodec_parameters_alloc());
  EXPECT_FALSE(ReadWaveMediaType(cut, read.get()));
}

}  // namespace
}  // namespace codec_module
