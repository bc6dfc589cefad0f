/*
 * Checks the media types AudioTrack builds, down to the offsets inside their format blocks.
 * MakeTrack supplies a track with fixed stream parameters, so the expected numbers in both tests
 * follow from it and only the codec identifier and private data vary. One test covers the general
 * branch and FLAC, the other runs a table of Vorbis private data, both well formed and cut.
 */
#include "kestrel/media/audio_track.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"

namespace {

// clang-format off
DEFINE_GUID(kVorbisFormat2, 0x8D2FD10B, 0x5841, 0x4A6B, 0x89, 0x05, 0x58, 0x8F, 0xEC, 0x1A, 0xDE, 0xD9);
// These GUIDs repeat values that audio_track.cc keeps in its unnamed namespace, so a change there
// has to be made here too.
DEFINE_GUID(kVorbisFormat, 0xCDDCA2D5, 0x6D75, 0x4F98, 0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B);
DEFINE_GUID(kFlacAlternative, 0x1541C5C0, 0xCDDF, 0x477D, 0xBC, 0x0A, 0x86, 0xF8, 0xAE, 0x7F, 0x83, 0x54);
// clang-format on

uint32_t AudioLe32(const BYTE* p) {
  // The top byte is widened before the shift because it would otherwise be shifted into the sign
  // bit of an int, as with the 0xFFFFFFFF fields read below.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

std::unique_ptr<AudioTrack> MakeTrack(const char* codec,
                                      std::vector<uint8_t> priv) {
  auto track = std::make_unique<AudioTrack>(1);
  track->codec_id = codec;
  track->sample_rate = 44100;
  track->channels = 2;
  track->bits_per_sample = 16;
  track->avg_bytes_per_sec = 16000;
  track->format_tag = 0x55;
  track->SetCodecPrivate(priv.data(), priv.size());
  return track;
}

TEST(AudioTrackTest, MpegAudioAndOtherIdentifiers) {
  auto owner = MakeTrack("A_MPEG/L3", {});
  AudioTrack& track = *owner;
  track.BuildMediaTypes();
  ASSERT_EQ(1u, track.media_types().size());
  const CMediaType& type = *track.media_types()[0];
  EXPECT_EQ(MEDIATYPE_Audio, *type.Type());
  GUID mp3 = MEDIASUBTYPE_PCM;
  mp3.Data1 = 0x55;
  EXPECT_EQ(mp3, *type.Subtype());
  EXPECT_EQ(FORMAT_WaveFormatEx, *type.FormatType());
  EXPECT_EQ(256000u, type.GetSampleSize());
  EXPECT_TRUE(type.IsTemporalCompressed());
  ASSERT_EQ(18u, type.FormatLength());
  const WAVEFORMATEX* wfx =
      reinterpret_cast<const WAVEFORMATEX*>(type.Format());
  EXPECT_EQ(0x55, wfx->wFormatTag);
  EXPECT_EQ(2, wfx->nChannels);
  EXPECT_EQ(44100u, wfx->nSamplesPerSec);
  EXPECT_EQ(0, wfx->cbSize);

  // A given subtype is kept; private data is appended and counted.
  auto layer2_owner = MakeTrack("A_MPEG/L2", {1, 2, 3});
  AudioTrack& layer2 = *layer2_owner;
  GUID custom = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  layer2.subtype = custom;
  layer2.BuildMediaTypes();
  const CMediaType& t2 = *layer2.media_types()[0];
  EXPECT_EQ(custom, *t2.Subtype());
  // 18 bytes of WAVEFORMATEX plus the three private bytes; index 20 is therefore the last of them.
  ASSERT_EQ(21u, t2.FormatLength());
  EXPECT_EQ(3, reinterpret_cast<const WAVEFORMATEX*>(t2.Format())->cbSize);
  EXPECT_EQ(3, t2.Format()[20]);

  auto flac_owner = MakeTrack("A_FLAC", {9, 9});
  AudioTrack& flac = *flac_owner;
  flac.BuildMediaTypes();
  ASSERT_EQ(2u, flac.media_types().size());
  EXPECT_EQ(0xF1ACu, flac.media_types()[0]->Subtype()->Data1);
  EXPECT_EQ(kFlacAlternative, *flac.media_types()[1]->Subtype());
  // The alternative type keeps the private data as well: 18 + 2 bytes.
  EXPECT_EQ(20u, flac.media_types()[1]->FormatLength());
}

TEST(AudioTrackTest, VorbisHeaders) {
  struct Case {
    const char* name;
    const char* codec;
    std::vector<uint8_t> priv;
    std::vector<uint32_t> sizes;  // Empty: no VORBISFORMAT2.
  };
  // Three packets, the first two of 0x1E = 30 and 0x33 = 51 bytes; the 7 bytes left over are the
  // last one.
  std::vector<uint8_t> laced = {0x02, 0x1E, 0x33};
  laced.resize(3 + 30 + 51 + 7, 0xAA);
  // 255 and 10 add up to 265, so the lacing takes four bytes here instead of three.
  std::vector<uint8_t> long_lace = {0x02, 255, 10, 5};
  long_lace.resize(4 + 265 + 5 + 2, 0xBB);
  std::vector<uint8_t> prefixed = {3, 0, 1, 2, 3, 2, 0, 4, 5, 1, 0, 6};
  // Each case without sizes fails differently: a count byte of 1 gives two packets, 0x50 twice
  // asks for 160 bytes where 2 remain, and the cut data announces 9 bytes with 1 left.
  const Case cases[] = {
      {"laced", "A_VORBIS", laced, {30, 51, 7}},
      {"lace of 255 continues", "A_VORBIS", long_lace, {265, 5, 2}},
      {"two packets", "A_VORBIS", {0x01, 0x02, 1, 2, 3}, {}},
      {"sizes past the end", "A_VORBIS", {0x02, 0x50, 0x50, 1, 2}, {}},
      {"too short", "A_VORBIS", {0x02}, {}},
      {"length prefixed", "A_VORBIS/OGG", prefixed, {3, 2, 1}},
      {"length prefixed, cut", "A_VORBIS/OGG", {3, 0, 1, 2, 3, 9, 0, 4}, {}},
      {"length prefixed, one byte", "A_VORBIS/OGG", {3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto owner = MakeTrack(c.codec, c.priv);
    AudioTrack& track = *owner;
    track.BuildMediaTypes();
    const auto& types = track.media_types();
    ASSERT_EQ(c.sizes.empty() ? 1u : 2u, types.size());
    if (!c.sizes.empty()) {
      EXPECT_EQ(kVorbisFormat2, *types[0]->Subtype());
      const BYTE* block = types[0]->Format();
      EXPECT_EQ(2u, AudioLe32(block));
      EXPECT_EQ(44100u, AudioLe32(block + 4));
      // The packets start after six 32-bit values, so sizes 3, 2 and 1 give a block of 30 bytes.
      size_t total = 24;
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.sizes[i], AudioLe32(block + 12 + 4 * i));
        total += c.sizes[i];
      }
      EXPECT_EQ(total, types[0]->FormatLength());
    }
    const CMediaType& vorbis = *types.back();
    EXPECT_EQ(kVorbisFormat, *vorbis.Subtype());
    ASSERT_EQ(24u, vorbis.FormatLength());
    const BYTE* block = vorbis.Format();
    bool ogg = std::string(c.codec) == "A_VORBIS/OGG";
    // A_VORBIS reports the track's channels and rate even when its headers cannot be split;
    // A_VORBIS/OGG reports zeros then.
    bool known = !ogg || !c.sizes.empty();
    EXPECT_EQ(known ? 2u : 0u, AudioLe32(block) & 0xFFFF);
    EXPECT_EQ(known ? 44100u : 0u, AudioLe32(block + 4));
    EXPECT_EQ(0xFFFFFFFFu, AudioLe32(block + 8));
    // The average bit rate is -1 for A_VORBIS; for A_VORBIS/OGG it is 16000 * 8 = 128000, or 0
    // without the three headers.
    EXPECT_EQ(ogg ? (known ? 128000u : 0u) : 0xFFFFFFFFu,
              AudioLe32(block + 12));
  }
}

}  // namespace
