/*
 * Builds ASF headers and files byte by byte and checks what the parser makes of them. PutLe and
 * Object write the basic pieces, and MakeHeader joins them into a header whose streams, rates and
 * packet size each test sets. Most tests parse such a header through an asf_info. The last one
 * appends data packets, writes the file to a temporary folder and asks for its resume point.
 * Standard error is captured where messages are expected or checked.
 */
#include "kestrel/media/net/asf_header.h"

#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/net/net_peers_test_util.h"
#include "support/temp_folder.h"

namespace {

using AsfBytes = std::vector<unsigned char>;

// Appends the low bytes, least significant first: 0x1234 with size 2 gives 0x34, 0x12.
void PutLe(AsfBytes* out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    out->push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

AsfBytes Object(const unsigned char* guid, const AsfBytes& content) {
  AsfBytes object(guid, guid + 16);
  // The stored size counts the 24 bytes of GUID and size field as well as the content.
  PutLe(&object, 24 + content.size(), 8);
  object.insert(object.end(), content.begin(), content.end());
  return object;
}

constexpr uint32_t kAudio = 0xF8699E40;
constexpr uint32_t kVideo = 0xBC19EFC0;
// A type the parser does not recognise, used to check that such streams are passed over.
constexpr uint32_t kCommand = 0x59DACFC0;

struct Stream {
  uint32_t type;
  int number;
  int bitrate;  // -1: no bit rate record.
};

// A header with a File Properties Object (packet size |packet_size|) and the
// streams, with a Stream Bitrate Properties Object when |rates|.
AsfBytes MakeHeader(const std::vector<Stream>& streams,
                    bool rates,
                    uint32_t packet_size = 3200,
                    bool file_properties = true) {
  AsfBytes objects;
  if (file_properties) {
    AsfBytes content(80, 0);
    content[16] = 0x40;  // File size 0x40.
    content[32] = 7;     // Seven packets.
    // Writes the size into both the minimum field at 68 and the maximum field at 72; the parser
    // reads the second.
    for (int i = 0; i < 4; ++i) {
      content[68 + i] = static_cast<unsigned char>(packet_size >> (8 * i));
      content[72 + i] = static_cast<unsigned char>(packet_size >> (8 * i));
    }
    AsfBytes object = Object(kAsfFilePropertiesObject, content);
    objects.insert(objects.end(), object.begin(), object.end());
  }
  for (const Stream& stream : streams) {
    AsfBytes content;
    PutLe(&content, stream.type, 4);
    // Zeros fill the gap so that the stream number lands at offset 48. The content then runs to 54
    // bytes, the least the parser accepts.
    content.resize(48, 0);
    PutLe(&content, stream.number, 2);
    content.resize(54, 0);
    AsfBytes object = Object(kAsfStreamPropertiesObject, content);
    objects.insert(objects.end(), object.begin(), object.end());
  }
  if (rates) {
    AsfBytes content;
    // The number of records is written ahead of them, so the streams with a rate are gathered
    // first.
    std::vector<const Stream*> with_rate;
    for (const Stream& stream : streams) {
      if (stream.bitrate >= 0)
        with_rate.push_back(&stream);
    }
    PutLe(&content, with_rate.size(), 2);
    for (const Stream* stream : with_rate) {
      PutLe(&content, stream->number, 2);
      PutLe(&content, stream->bitrate, 4);
    }
    AsfBytes object = Object(kAsfStreamBitratePropertiesObject, content);
    objects.insert(objects.end(), object.begin(), object.end());
  }
  AsfBytes header(kAsfHeaderObject, kAsfHeaderObject + 16);
  // The size covers 16 bytes of GUID, 8 of size, 6 more header bytes and all objects.
  // asf_resume_info depends on it to find the data object.
  PutLe(&header, 30 + objects.size(), 8);
  PutLe(&header, 0, 6);
  header.insert(header.end(), objects.begin(), objects.end());
  return header;
}

// An expected stream of 0 means none was chosen. In the case with 300000, the cheapest audio
// reserves 32000, so video may use 268000 and takes stream 3 at 200000. Audio then has 100000 left
// and moves up to stream 2 at 96000.
TEST(AsfHeaderTest, ChoosesStreamsThatFitTheBandwidth) {
  struct Case {
    const char* name;
    std::vector<Stream> streams;
    bool rates;
    int32_t bandwidth;
    int result;
    int audio;
    int video;
  } cases[] = {
      {"one audio stream", {{kAudio, 1, 128000}}, true, 0, 1, 1, 0},
      {"the faster audio stream that fits",
       {{kAudio, 1, 32000}, {kAudio, 2, 64000}},
       true,
       48000,
       1,
       1,
       0},
      {"no rates: first of each",
       {{kVideo, 3, -1}, {kAudio, 1, -1}, {kAudio, 2, -1}, {kVideo, 4, -1}},
       false,
       0,
       1,
       1,
       3},
      {"video leaves room for the cheapest audio",
       {{kAudio, 1, 32000},
        {kAudio, 2, 96000},
        {kVideo, 3, 200000},
        {kVideo, 4, 500000}},
       true,
       300000,
       1,
       2,
       3},
      {"no video fits: audio alone",
       {{kAudio, 1, 32000}, {kVideo, 2, 900000}},
       true,
       100000,
       1,
       1,
       0},
      {"nothing fits", {{kAudio, 1, 64000}}, true, 1000, -1, 0, 0},
      {"command streams are ignored",
       {{kCommand, 5, 10}, {kAudio, 1, 64000}},
       true,
       0,
       1,
       1,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AsfBytes header = MakeHeader(c.streams, c.rates);
    asf_info* info = new_asf_info();
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, asf_parse_header(info, c.bandwidth, header.data(),
                                         static_cast<int>(header.size())));
    testing::internal::GetCapturedStderr();
    // After a failure only the result is compared, since no stream has been chosen.
    if (c.result > 0) {
      EXPECT_EQ(c.audio, info->choice->audio_stream);
      EXPECT_EQ(c.video, info->choice->video_stream);
      EXPECT_EQ(3200u, asf_packet_size(info->file_properties));
      EXPECT_EQ(7u, asf_packet_count(info->file_properties));
      EXPECT_EQ(0x40, asf_file_size(info->file_properties));
    }
    free_asf_info(info);
  }
}

TEST(AsfHeaderTest, MissingOrCutObjectsFail) {
  // The last argument leaves out the File Properties Object, which stops the parse before streams
  // are looked at.
  const AsfBytes no_properties =
      MakeHeader({{kAudio, 1, 1}}, true, 3200, false);
  asf_info* info = new_asf_info();
  testing::internal::CaptureStderr();
  EXPECT_EQ(-1, asf_parse_header(info, 0, no_properties.data(),
                                 static_cast<int>(no_properties.size())));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(
                                   "packet size get error\n"));
  // Cut inside the last object: its fields would be read past the end.
  const AsfBytes whole = MakeHeader({{kAudio, 1, 64000}, {kVideo, 2, 1}}, true);
  // The result is not compared because it depends on the cut. The whole header has 328 bytes: at
  // 327 the last rate record is incomplete and the parse fails, while at 306 the rate object is
  // too short to be found and the parse succeeds with zero rates.
  for (size_t cut = whole.size() - 1; cut > 100; cut -= 7) {
    SCOPED_TRACE(cut);
    testing::internal::CaptureStderr();
    asf_parse_header(info, 0, whole.data(), static_cast<int>(cut));
    testing::internal::GetCapturedStderr();
  }
  free_asf_info(info);
}

// A protocol that collects the header into the info parses it in place.
TEST(AsfHeaderTest, ParsesTheInfosOwnHeader) {
  const AsfBytes header = MakeHeader({{kAudio, 3, 64000}}, true, 1444);
  asf_info* info = new_asf_info();
  ASSERT_EQ(1, asf_parse_header(info, 0, header.data(),
                                static_cast<int>(header.size())));
  // This call frees the very block it is given, so the values below are right only if all reading
  // after that uses the new copy.
  EXPECT_EQ(1, asf_parse_header(info, 0, info->header, info->header_length));
  EXPECT_EQ(1444u, asf_packet_size(info->file_properties));
  EXPECT_EQ(3, info->choice->audio_stream);
  free_asf_info(info);
}

TEST(AsfHeaderTest, ReadsTheSendTimeOfALocalFilesLastPacket) {
  test_support::TempFolder folder;
  const uint32_t kPacket = 100;
  AsfBytes file = MakeHeader({{kAudio, 1, 64000}}, true, kPacket);
  const size_t header_size = file.size();
  file.insert(file.end(), kAsfDataObject, kAsfDataObject + 16);
  // Fills the rest of the 50-byte data object header with zeros, so the first packet starts where
  // the code computes it.
  file.resize(header_size + 50, 0);
  // Packets without error correction data and with one-byte fields: the
  // send time follows the two flag bytes and three bytes of fields.
  auto packets = [&](int count) {
    AsfBytes bytes = file;
    for (int i = 0; i < count; ++i) {
      AsfBytes packet(kPacket, 0);
      // Sets each of the three length types to 1, giving 0x2A. The high bit is clear, so there is
      // no error correction part, and the send time starts at 2 + 3 = 5.
      packet[0] = 0x01 << 5 | 0x01 << 1 | 0x01 << 3;
      // Packet i is stamped i seconds, so the time that comes back tells which packet was read.
      const uint32_t ms = 1000u * static_cast<uint32_t>(i);
      for (int b = 0; b < 4; ++b)
        packet[5 + b] = static_cast<unsigned char>(ms >> (8 * b));
      bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
  };
  const std::string path = folder.Path("partial.asf");
  // 200 packets of 100 bytes bring the file above the 10000 bytes needed for resuming.
  AsfBytes full = packets(200);
  // These 30 bytes are less than a packet and must not shift the offset that is found.
  full.resize(full.size() + 30);  // Half a packet at the end.
  net_test::WriteFileBytes(path, std::string(full.begin(), full.end()));
  uint32_t time = 0;
  int64_t offset = 0;
  testing::internal::CaptureStderr();
  asf_resume_info(path.c_str(), &time, &offset);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(199000u, time) << log;
  // The last whole packet has 199 others before it, after the header and the 50 bytes of the data
  // object.
  EXPECT_EQ(static_cast<int64_t>(header_size + 50 + 199 * kPacket), offset);

  // The second file has 20000 bytes so that it passes the size check and fails on the GUID
  // instead.
  struct Case {
    const char* name;
    AsfBytes bytes;
    const char* message;
  } failures[] = {
      {"too small", AsfBytes(100, 0), "too small for resume"},
      {"not asf", AsfBytes(20000, 1), "not an asf file"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    net_test::WriteFileBytes(path, std::string(c.bytes.begin(), c.bytes.end()));
    testing::internal::CaptureStderr();
    // Time and offset still hold the values of the successful call when the first case runs, so
    // the zeros below show that a failure clears them.
    asf_resume_info(path.c_str(), &time, &offset);
    const std::string failure_log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0u, time);
    EXPECT_EQ(0, offset);
    EXPECT_NE(std::string::npos, failure_log.find(c.message)) << failure_log;
    EXPECT_NE(std::string::npos,
              failure_log.find("just get file from beginning."));
  }
}

}  // namespace
