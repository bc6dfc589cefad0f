#include "kestrel/media/vorbis_packet_decoder.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/file_bytes.h"

namespace {

using Packets = std::vector<std::vector<uint8_t>>;

// A run of packets as the fuzz target reads them: a 16-bit little-endian
// length, then the bytes.
Packets ReadPackets(const std::string& name) {
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(
      std::string(QIRVO_SOURCE_DIR) + "/fuzz/" + name);
  Packets packets;
  size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const size_t length = bytes[at] | (bytes[at + 1] << 8);
    at += 2;
    if (length > bytes.size() - at)
      break;
    packets.emplace_back(bytes.begin() + at, bytes.begin() + at + length);
    at += length;
  }
  return packets;
}

VorbisPacketDecoder::Result Feed(VorbisPacketDecoder* decoder,
                                 const std::vector<uint8_t>& packet,
                                 int32_t* frames = nullptr) {
  std::vector<int16_t> pcm;
  return decoder->Decode(packet.data(), packet.size(), &pcm, frames);
}

// A setup header whose code books pass the header check but cannot be
// built: it is refused, audio after it is not decoded with half-made state,
// and the stream's real setup header is still taken afterwards.
TEST(VorbisPacketDecoderTest, SetupThatCannotStartSynthesisIsRefused) {
  const Packets bad = ReadPackets("regressions/vorbis/unbuildable_setup.bin");
  const Packets good = ReadPackets("corpus/vorbis/mono.bin");
  ASSERT_GE(bad.size(), 5u);
  ASSERT_GE(good.size(), 6u);
  // Garbage where libvorbis's state would be, as in a reused allocation.
  struct alignas(VorbisPacketDecoder) Storage {
    unsigned char bytes[sizeof(VorbisPacketDecoder)];
  } storage;
  memset(&storage, 0xA5, sizeof(storage));
  auto* decoder = new (&storage) VorbisPacketDecoder;

  EXPECT_EQ(VorbisPacketDecoder::kIdentification, Feed(decoder, bad[0]));
  EXPECT_EQ(VorbisPacketDecoder::kComment, Feed(decoder, bad[1]));
  EXPECT_EQ(VorbisPacketDecoder::kSetupRefused, Feed(decoder, bad[2]));
  EXPECT_FALSE(decoder->ready());
  for (size_t i = 3; i < bad.size(); ++i)
    EXPECT_EQ(VorbisPacketDecoder::kSetupRefused, Feed(decoder, bad[i]));

  EXPECT_EQ(VorbisPacketDecoder::kSetup, Feed(decoder, good[2]));
  EXPECT_EQ(1, decoder->channels());
  int32_t frames = 0;
  int32_t total = 0;
  for (size_t i = 3; i < good.size(); ++i) {
    EXPECT_EQ(VorbisPacketDecoder::kAudio, Feed(decoder, good[i], &frames));
    total += frames;
  }
  EXPECT_GT(total, 0);
  decoder->~VorbisPacketDecoder();
}

// A refused header leaves the decoder as it was: libvorbis empties its
// header state when it refuses one, and the next try must still see the
// identification and comment taken before.
TEST(VorbisPacketDecoderTest, RefusedHeadersKeepTheHeadersBefore) {
  const Packets good = ReadPackets("corpus/vorbis/mono.bin");
  ASSERT_GE(good.size(), 4u);
  std::vector<uint8_t> cut_comment(good[1].begin(), good[1].begin() + 9);
  std::vector<uint8_t> cut_setup(good[2].begin(), good[2].begin() + 40);
  VorbisPacketDecoder decoder;
  EXPECT_EQ(VorbisPacketDecoder::kIdentification, Feed(&decoder, good[0]));
  EXPECT_EQ(VorbisPacketDecoder::kCommentRefused, Feed(&decoder, cut_comment));
  EXPECT_EQ(VorbisPacketDecoder::kComment, Feed(&decoder, good[1]));
  EXPECT_EQ(VorbisPacketDecoder::kSetupRefused, Feed(&decoder, cut_setup));
  EXPECT_EQ(VorbisPacketDecoder::kSetup, Feed(&decoder, good[2]));
  EXPECT_EQ(8000, decoder.sample_rate());
  EXPECT_EQ(VorbisPacketDecoder::kAudio, Feed(&decoder, good[3]));
}

}  // namespace
