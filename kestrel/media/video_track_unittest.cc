/*
 * Checks the format blocks that BuildMediaTypes makes by reading fields at fixed byte offsets. One
 * test turns an AVC configuration record into a type, then damages the record and expects none.
 * The other starts from a container's own type and expects timing and aspect ratio to be filled
 * in.
 */
#include "kestrel/media/video_track.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/dshow/dshow.h"

namespace {

// Copied rather than cast, since a field inside a format block need not be aligned.
int64_t Le64(const BYTE* p) {
  int64_t v = 0;
  memcpy(&v, p, 8);
  return v;
}

uint32_t VideoLe32(const BYTE* p) {
  uint32_t v = 0;
  memcpy(&v, p, 4);
  return v;
}

// profile 100, level 40, 4-byte NAL lengths, one SPS of 3 bytes, one PPS of
// 2 bytes.
std::vector<uint8_t> AvcRecord() {
  return {1,    100,  0,    40, 0xFF, 0xE1, 0,    3,
          0x67, 0x64, 0x00, 1,  0,    2,    0x68, 0xEE};
}

TEST(VideoTrackTest, AvcRecord) {
  VideoTrack track(2);
  track.codec_id = "V_MPEG4/ISO/AVC";
  track.width = 640;
  track.height = 360;
  track.display_width = 16;
  track.display_height = 9;
  track.frame_rate = 25;
  std::vector<uint8_t> record = AvcRecord();
  track.SetCodecPrivate(record.data(), record.size());
  track.BuildMediaTypes();
  ASSERT_EQ(1u, track.media_types().size());
  const CMediaType& type = *track.media_types()[0];
  EXPECT_EQ(MEDIATYPE_Video, *type.Type());
  EXPECT_EQ(0x31435641u, type.Subtype()->Data1);
  // The 9 extra bytes are both parameter sets, each behind a 2-byte length: 2 + 3 + 2 + 2.
  ASSERT_EQ(132u + 9u, type.FormatLength());
  const BYTE* block = type.Format();
  // Frame time in units of 100 ns: 10000000 / 25 = 400000.
  EXPECT_EQ(400000, Le64(block + 40));
  EXPECT_EQ(16u, VideoLe32(block + 56));
  EXPECT_EQ(9u, VideoLe32(block + 60));
  EXPECT_EQ(640u, VideoLe32(block + 76));
  EXPECT_EQ(9u, VideoLe32(block + 116));    // cbSequenceHeader.
  EXPECT_EQ(100u, VideoLe32(block + 120));  // Profile.
  EXPECT_EQ(40u, VideoLe32(block + 124));   // Level.
  EXPECT_EQ(4u, VideoLe32(block + 128));    // NAL length size.
  const uint8_t expected[] = {0, 3, 0x67, 0x64, 0x00, 0, 2, 0x68, 0xEE};
  EXPECT_EQ(0, memcmp(block + 132, expected, sizeof(expected)));

  // A picture parameter set running past the end: no AVC type.
  VideoTrack cut(2);
  cut.codec_id = "V_MPEG4/ISO/AVC";
  cut.display_width = cut.display_height = 1;
  record.back() = 0;
  // This is the low byte of the picture parameter set's length, which now claims 9 bytes where 2
  // remain.
  record[record.size() - 3] = 9;
  cut.SetCodecPrivate(record.data(), record.size());
  cut.BuildMediaTypes();
  EXPECT_TRUE(cut.media_types().empty());
}

TEST(VideoTrackTest, VideoInfoTypesGetTimingAndAspect) {
  std::vector<uint8_t> vih(88, 0);
  auto make = [&] {
    auto type = std::make_shared<CMediaType>();
    type->SetType(&MEDIATYPE_Video);
    type->SetFormatType(&FORMAT_VideoInfo);
    vih[48] = 40;  // biSize, so the tail is recognisable.
    type->SetFormat(vih.data(), vih.size());
    return type;
  };
  VideoTrack track(1);
  track.AddMediaType(make());
  // 40 ms, which is 400000 units of 100 ns.
  track.set_default_duration(40000000);  // ns per frame.
  track.display_width = 4;
  track.display_height = 3;
  track.BuildMediaTypes();
  ASSERT_EQ(2u, track.media_types().size());
  EXPECT_EQ(400000, Le64(track.media_types()[0]->Format() + 40));
  const CMediaType& v2 = *track.media_types()[1];
  EXPECT_EQ(FORMAT_VideoInfo2, *v2.FormatType());
  // The second header has 24 more bytes ahead of the bitmap header, so the 40 written at offset 48
  // turns up at 72.
  ASSERT_EQ(88u + 24u, v2.FormatLength());
  EXPECT_EQ(400000, Le64(v2.Format() + 40));
  EXPECT_EQ(4u, VideoLe32(v2.Format() + 56));
  EXPECT_EQ(3u, VideoLe32(v2.Format() + 60));
  EXPECT_EQ(40, v2.Format()[72]);

  VideoTrack no_display(1);
  no_display.AddMediaType(make());
  // The height stays 0, which gives no aspect ratio; even the type added above is expected to be
  // gone.
  no_display.display_width = 4;
  no_display.BuildMediaTypes();
  EXPECT_TRUE(no_display.media_types().empty());
}

}  // namespace
