// "QueryMediaInfo": the facts of the module's formats, none for the core's.

#include "modules/decoder/media_info_query.h"

#include "gtest/gtest.h"
#include "modules/decoder/codec_files_test_util.h"
#include "modules/decoder/codec_media_type.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace codec_module {
namespace {

// Built here on its own, since the function under test keeps its helper in an unnamed namespace.
// The expected values thus do not depend on that helper.
constexpr GUID WaveFormatSubtype(uint32_t tag) {
  return {
      tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

struct Facts {
  bool answered = false;
  int64_t duration = 0;
  INT bitrate = 0, tracks = 0, rate = 0, channels = 0, bits = 0;
  INT offset = 0, length = 0;
  GUID subtype = GUID_NULL;
};

// Asks for every fact at once with strict recognition, so no null out-pointer is tried here.
Facts Query(const std::vector<uint8_t>& bytes) {
  codec_test::MemoryStream* stream = new codec_test::MemoryStream(bytes);
  Facts facts;
  facts.answered = QueryMediaInfo(stream, true, &facts.duration, &facts.bitrate,
                                  &facts.subtype, &facts.tracks, &facts.rate,
                                  &facts.channels, &facts.bits, &facts.offset,
                                  &facts.length);
  // Gives up the test's own reference; the stream is reference-counted and so is not deleted
  // directly.
  stream->Release();
  return facts;
}

TEST(MediaInfoQueryTest, TheFactsOfTheModulesFormatsOnly) {
  test_support::TempFolder folder;
  const std::string wave = folder.Path("source.wav");
  ASSERT_TRUE(codec_test::MakeSweep(wave, 1.0)) << "sox is needed";
  const std::string deep = folder.Path("deep.wav");
  // A source at 96000 Hz and 24 bits shows that rate and depth are read from the file, as the
  // other answered cases all expect 16 bits.
  ASSERT_TRUE(codec_test::Run({"sox", wave, "-b", "24", "-r", "96000", deep}));
  // |rate| is what the query must report, not the source's rate: Opus works at 48000 Hz whatever
  // it was fed.
  struct Case {
    const char* name;
    const std::string* source;
    bool answered;
    GUID subtype;
    int rate;
    int bits;
  } cases[] = {
      {"flac", &deep, true, WaveFormatSubtype(0xF1AC), 96000, 24},
      {"ogg",
       &wave,
       true,
       {0xCDDCA2D5,
        0x6D75,
        0x4F98,
        {0x84, 0x0E, 0x73, 0x7B, 0xED, 0xD5, 0xC6, 0x3B}},
       44100,
       16},
      {"m4a", &wave, true, WaveFormatSubtype(0x00FF), 44100, 16},
      {"wma", &wave, true, WaveFormatSubtype(0x0161), 44100, 16},
      // No name in the core's table: the module's own subtype.
      {"opus", &wave, true, CodecSubtype(AV_CODEC_ID_OPUS), 48000, 16},
      {"mp3", &wave, false, GUID_NULL, 0, 0},
      {"wav", &wave, false, GUID_NULL, 0, 0},
      {"mkv", &wave, false, GUID_NULL, 0, 0},
  };
  // The case's name is also the file's extension and tells MakeFile what to produce. The trace
  // puts it into any failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path(std::string("file.") + c.name);
    ASSERT_TRUE(codec_test::MakeFile(c.name, *c.source, path));
    const std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
    const Facts facts = Query(bytes);
    ASSERT_EQ(c.answered, facts.answered);
    // For the core's own formats only the refusal is checked; their remaining columns are fillers.
    if (!c.answered)
      continue;
    // Times are in units of 100 ns: one second, give or take 30 ms for the padding that lossy
    // codecs add.
    EXPECT_NEAR(10000000, facts.duration, 300000);
    EXPECT_EQ(c.subtype, facts.subtype);
    EXPECT_EQ(1, facts.tracks);
    EXPECT_EQ(c.rate, facts.rate);
    EXPECT_EQ(2, facts.channels);
    EXPECT_EQ(c.bits, facts.bits);
    // Only a lower bound, since the exact rate depends on the encoder.
    EXPECT_GT(facts.bitrate, 16000);
    // The audio lies after the headers, up to the end.
    EXPECT_GT(facts.offset, 0);
    // Ties the two facts together: in a file of 9000 bytes with audio from byte 100, the length
    // must be 8900.
    EXPECT_EQ(static_cast<INT>(bytes.size()) - facts.offset, facts.length);
  }
}

}  // namespace
}  // namespace codec_module
