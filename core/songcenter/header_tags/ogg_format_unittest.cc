/*
 * Encodes short tones with the real oggenc and opusenc and checks the Ogg header reader against
 * the tag library on the same bytes. MakeOgg turns a case into a file's bytes; LibraryTags gives
 * the expected texts and FormatTags the reader's own. Where the two differ by design, for comments
 * over several pages and for Opus lengths, the expected values are worked out here. The last test
 * damages a good file and expects the reader to refuse it.
 */
#include "core/songcenter/header_tags/ogg_format.h"

#include <string>
#include <vector>

#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/header_tags/header_format_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using header_format_test::Changed;
using header_format_test::FormatTags;
using header_format_test::LibraryTags;

struct OggCase {
  const char* name;
  bool opus;
  int rate;
  int channels;
  double seconds;
  // Encoder options: the tags.
  std::vector<std::string> options;
};

// An empty result means the tone or the encoder failed, which the tests take as a reason to skip.
// Both files have fixed names in |folder|, so a second call writes over the first one's.
std::vector<uint8_t> MakeOgg(const test_support::TempFolder& folder,
                             const OggCase& ogg) {
  const std::string tone = folder.Path("tone.wav");
  const std::string path = folder.Path("song.ogg");
  // oggenc gets its output through -o ahead of the options, opusenc as the last argument after the
  // tone, hence the two places |path| is added.
  std::vector<std::string> argv =
      ogg.opus
          ? std::vector<std::string>{"opusenc", "--quiet", "--bitrate", "16"}
          : std::vector<std::string>{"oggenc", "--quiet", "-q",
                                     "0",      "-o",      path};
  argv.insert(argv.end(), ogg.options.begin(), ogg.options.end());
  argv.push_back(tone);
  if (ogg.opus)
    argv.push_back(path);
  if (!header_format_test::MakeTone(tone, ogg.seconds, ogg.rate,
                                    ogg.channels) ||
      !audio_files::Run(argv)) {
    return {};
  }
  return test_support::ReadFileBytes(path);
}

TEST(OggHeaderFormatTest, ReadsWhatTheTagLibraryReads) {
  // 2.12345 s is no whole number of milliseconds, so the first case covers the rounding of the
  // length. The 5000 byte comment needs at least 19 lacing values of 255 before a smaller one ends
  // its packet.
  const OggCase kCases[] = {
      {"vorbis, untagged stereo", false, 44100, 2, 2.12345, {}},
      {"vorbis, chinese title",
       false,
       8000,
       1,
       1.0,
       {"-t", "中文标题", "-a", "歌手", "-l", "专辑", "-d", "2001", "-N", "7",
        "-G", "Pop", "-c", "COMMENT=note"}},
      {"vorbis, a long comment",
       false,
       22050,
       1,
       0.5,
       {"-t", "Title", "-c", "COMMENT=" + std::string(5000, 'c')}},
  };
  test_support::TempFolder folder;
  for (const OggCase& ogg : kCases) {
    SCOPED_TRACE(ogg.name);
    const std::vector<uint8_t> bytes = MakeOgg(folder, ogg);
    if (bytes.empty())
      GTEST_SKIP() << "sox and oggenc are needed";
    FileTags expected, actual;
    ASSERT_TRUE(LibraryTags(bytes, &expected));
    ASSERT_TRUE(FormatTags(kOggHeaderFormat, bytes, &actual));
    header_format_test::ExpectSameTags(expected, actual);
  }
}

// A comment packet too long for one page goes on on the next. The tag
// library, reading headers only, loses every tag of such a packet (title
// and performer come out empty, the comment cut); all of it is read here.
TEST(OggHeaderFormatTest, ACommentGoesOnOverPages) {
  // A page holds at most 255 * 255 = 65025 bytes, so 70000 cannot fit one; the headers still stay
  // far below the reader's limit of 1 << 20 bytes.
  const std::string comment(70000, 'c');
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes = MakeOgg(
      folder, {"",
               false,
               8000,
               1,
               0.5,
               {"-t", "Title", "-a", "Artist", "-c", "COMMENT=" + comment}});
  if (bytes.empty())
    GTEST_SKIP() << "sox and oggenc are needed";
  FileTags tags;
  ASSERT_TRUE(FormatTags(kOggHeaderFormat, bytes, &tags));
  EXPECT_EQ(L"Title", tags.title);
  EXPECT_EQ(L"Artist", tags.performer);
  // Compared inside EXPECT_TRUE so that a failure prints the length and not two texts of 70000
  // characters.
  EXPECT_TRUE(tags.comment == std::wstring(comment.begin(), comment.end()))
      << "a comment of " << tags.comment.size() << " characters";
}

// The tag library takes an Opus file's last granule position for its
// length, pre-skip and all (6.5 ms at the encoder's usual 312 samples); the
// length read here leaves the pre-skip out, as decoders do, so it is the
// tone's own length (the decoder's count of samples), and the bit rate is
// the library's rule over that length. Every other text is the library's.
TEST(OggHeaderFormatTest, AnOpusLengthLeavesThePreSkipOut) {
  const struct {
    OggCase ogg;
    // The tone's own length: 3.0 s is 144000 granules at 48 kHz, and 312 of pre-skip on top would
    // make it 3006.5 ms.
    const wchar_t* decoded_ms;
  } kCases[] = {
      {{"opus, tagged mono",
        true,
        8000,
        1,
        3.0,
        {"--title", "中文标题", "--artist", "Artist", "--album", "Album",
         "--date", "2020", "--tracknumber", "2", "--genre", "Jazz", "--comment",
         "COMMENT=note"}},
       L"3000"},
      {{"opus, untagged stereo", true, 48000, 2, 2.5, {}}, L"2500"},
  };
  test_support::TempFolder folder;
  for (const auto& opus : kCases) {
    SCOPED_TRACE(opus.ogg.name);
    const std::vector<uint8_t> bytes = MakeOgg(folder, opus.ogg);
    if (bytes.empty())
      GTEST_SKIP() << "sox and opusenc are needed";
    FileTags expected, actual;
    ASSERT_TRUE(LibraryTags(bytes, &expected));
    ASSERT_TRUE(FormatTags(kOggHeaderFormat, bytes, &actual));
    // Were the library to leave out the pre-skip too, replacing its length below would hide that.
    EXPECT_NE(expected.duration, actual.duration);
    expected.duration = opus.decoded_ms;
    const uint64_t ms = std::stoull(expected.duration);
    // Bits over milliseconds, rounded to the nearest: 6000 bytes in 3000 ms give (48000000 + 1500)
    // / 3000 = 16000.
    expected.bit_rate = std::to_wstring((bytes.size() * 8000 + ms / 2) / ms);
    header_format_test::ExpectSameTags(expected, actual);
  }
}

TEST(OggHeaderFormatTest, BrokenOrUnusualStreamsAreLeftToTheLibrary) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes =
      MakeOgg(folder, {"", false, 8000, 1, 0.5, {"-t", "Title"}});
  if (bytes.empty())
    GTEST_SKIP() << "sox and oggenc are needed";
  FileTags tags;
  // The untouched file must be read, or the refusals below would prove nothing.
  ASSERT_TRUE(FormatTags(kOggHeaderFormat, bytes, &tags));
  // The last page's flags and serial number.
  size_t last = bytes.size() - 4;
  // Searches back for the last "OggS"; in the page it starts, the flags lie at offset 5 and the
  // serial number at 14.
  while (last > 0 && std::string(bytes.begin() + last,
                                 bytes.begin() + last + 4) != "OggS") {
    --last;
  }
  std::vector<uint8_t> chained = bytes;
  chained.insert(chained.end(), bytes.begin(), bytes.end());
  // A changed serial number in the copy's first and last pages makes the file end in another
  // stream than it begins with.
  chained[bytes.size() + 14] ^= 1;
  chained[bytes.size() + last + 14] ^= 1;
  std::vector<uint8_t> trailing = bytes;
  // With 100 zeros behind it the last page no longer ends where the file does, so ReadLastGranule
  // cannot match it.
  trailing.insert(trailing.end(), 100, 0);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } kBroken[] = {
      {"cut in the first page",
       std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40)},
      {"cut in the middle",
       std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
      {"the first page not marked first", Changed(bytes, {{5, 0}})},
      {"a first packet over two pages", Changed(bytes, {{27, 1}, {28, 255}})},
      {"the last page not marked last", Changed(bytes, {{last + 5, 0}})},
      {"the last page of another stream",
       Changed(bytes, {{last + 14, static_cast<uint8_t>(bytes[14] ^ 1)}})},
      {"another stream after this one", chained},
      {"bytes after the last page", trailing},
  };
  for (const auto& broken : kBroken) {
    // New for each case: the reader refuses a tag whose text is already filled, so texts left by
    // an earlier case could cause a refusal of their own.
    FileTags ignored;
    EXPECT_FALSE(FormatTags(kOggHeaderFormat, broken.bytes, &ignored))
        << broken.name;
  }
}

}  // namespace
