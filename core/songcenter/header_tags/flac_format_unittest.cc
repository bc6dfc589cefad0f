/*
 * Encodes short tones with the sox and flac tools and holds the FLAC format's answers against the
 * tag library's for the same bytes. The other tests check files the format must refuse: tags with
 * a special reading, damaged headers and a foreign tag at either end. When the tools give no file,
 * a test is skipped, not failed.
 */
#include "core/songcenter/header_tags/flac_format.h"

#include <string>
#include <vector>

#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/header_tags/header_format_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using header_format_test::ByteChange;
using header_format_test::Changed;
using header_format_test::FormatTags;
using header_format_test::LibraryTags;

struct FlacCase {
  const char* name;
  int rate;
  int channels;
  double seconds;
  std::vector<std::string> tags;
};

// Makes the tone first, then encodes it with one -T option for each tag. Both file names are
// fixed, so a later call in the same folder replaces the earlier files, for which flac needs -f.
// An empty result means that a tool failed or is not there.
std::vector<uint8_t> MakeFlac(const test_support::TempFolder& folder,
                              const FlacCase& flac) {
  const std::string tone = folder.Path("tone.wav");
  const std::string path = folder.Path("song.flac");
  std::vector<std::string> argv = {"flac", "--silent", "-f", "-o", path};
  for (const std::string& tag : flac.tags)
    argv.insert(argv.end(), {"-T", tag});
  argv.push_back(tone);
  if (!header_format_test::MakeTone(tone, flac.seconds, flac.rate,
                                    flac.channels) ||
      !audio_files::Run(argv)) {
    return {};
  }
  return test_support::ReadFileBytes(path);
}

TEST(FlacHeaderFormatTest, ReadsWhatTheTagLibraryReads) {
  // The uneven lengths exercise the rounding to milliseconds: 1.0007 s at 22050 Hz is about 22065
  // samples, or 1000.68 ms, which must come out as 1001.
  const FlacCase kCases[] = {
      {"untagged mono", 8000, 1, 1.0, {}},
      {"every text",
       44100,
       2,
       2.12345,
       {"TITLE=Title", "ARTIST=Artist", "ALBUM=Album", "DATE=2020-05-01",
        "TRACKNUMBER=3/9", "COMMENT=A comment", "GENRE=Rock"}},
      {"chinese title, lower-case keys",
       22050,
       1,
       1.0007,
       {"title=中文标题", "artist=歌手", "album= 专辑 "}},
      {"a year, keys the library ignores",
       48000,
       2,
       0.5,
       {"YEAR=1999", "ENCODER=x", "ALBUMARTIST=y", "TRACKTOTAL=9"}},
  };
  test_support::TempFolder folder;
  for (const FlacCase& flac : kCases) {
    SCOPED_TRACE(flac.name);
    const std::vector<uint8_t> bytes = MakeFlac(folder, flac);
    // GTEST_SKIP returns from the whole test, so the remaining cases are not tried either.
    if (bytes.empty())
      GTEST_SKIP() << "sox and flac are needed";
    FileTags expected, actual;
    // Both reads must succeed before the texts are compared; otherwise two empty sets of tags
    // would pass as equal.
    ASSERT_TRUE(LibraryTags(bytes, &expected));
    ASSERT_TRUE(FormatTags(kFlacHeaderFormat, bytes, &actual));
    header_format_test::ExpectSameTags(expected, actual);
  }
}

// Tags the library reads otherwise than plainly are left to it.
TEST(FlacHeaderFormatTest, LeavesTagsTheLibraryReadsItsOwnWay) {
  // Each set is one reason to refuse: a repeated key, a genre given as a number, a performer key,
  // and a date beside a year.
  const std::vector<std::string> kTagSets[] = {
      {"ARTIST=One", "ARTIST=Two"},
      {"GENRE=17"},
      {"PERFORMER=Someone"},
      {"DATE=2001", "YEAR=1999"},
  };
  test_support::TempFolder folder;
  for (const std::vector<std::string>& tags : kTagSets) {
    SCOPED_TRACE(tags[0]);
    // The case needs no name here, as the trace above already shows the first tag.
    const std::vector<uint8_t> bytes =
        MakeFlac(folder, {"", 8000, 1, 0.2, tags});
    if (bytes.empty())
      GTEST_SKIP() << "sox and flac are needed";
    FileTags actual;
    EXPECT_FALSE(FormatTags(kFlacHeaderFormat, bytes, &actual));
  }
}

TEST(FlacHeaderFormatTest, BrokenHeadersAreLeftToTheLibrary) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes =
      MakeFlac(folder, {"", 8000, 1, 0.2, {"TITLE=Title"}});
  if (bytes.empty())
    GTEST_SKIP() << "sox and flac are needed";
  FileTags tags;
  // The unbroken file must be accepted, or the refusals below would prove nothing about the
  // changed bytes.
  ASSERT_TRUE(FormatTags(kFlacHeaderFormat, bytes, &tags));
  // The blocks: "fLaC", STREAMINFO (header at 4, content at 8), then the
  // others from 42.
  const struct {
    // Bytes 21 to 25 hold the sample count, byte 7 ends the stream information's length (34), byte
    // 42 is the second block's flag and type, and byte 43 the top of its length: 0x7F there claims
    // at least 0x7F0000 = 8323072 bytes, far more than 0.2 s of tone takes.
    const char* name;
    std::vector<uint8_t> bytes;
  } kBroken[] = {
      {"cut in the stream information",
       std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30)},
      {"cut in the later blocks",
       std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60)},
      {"no samples",
       Changed(bytes, {{21, 0}, {22, 0}, {23, 0}, {24, 0}, {25, 0}})},
      {"stream information too long", Changed(bytes, {{7, 35}})},
      {"a block past the end", Changed(bytes, {{43, 0x7F}})},
      {"an invalid block", Changed(bytes, {{42, 0x7F}})},
      {"a leading ID3v2 tag", Changed(bytes, {{0, 'I'}, {1, 'D'}, {2, '3'}})},
  };
  for (const auto& broken : kBroken) {
    FileTags ignored;
    EXPECT_FALSE(FormatTags(kFlacHeaderFormat, broken.bytes, &ignored))
        << broken.name;
  }
  std::vector<uint8_t> with_id3v1 = bytes;
  // "TAG" and 125 spaces make the 128 bytes of an ID3v1 tag. The FLAC blocks before it stay
  // intact, so only the check of the file's end can refuse this one.
  const std::string id3v1 = "TAG" + std::string(125, ' ');
  with_id3v1.insert(with_id3v1.end(), id3v1.begin(), id3v1.end());
  EXPECT_FALSE(FormatTags(kFlacHeaderFormat, with_id3v1, &tags))
      << "a trailing ID3v1 tag";
}

}  // namespace
