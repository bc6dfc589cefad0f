/*
 * Makes small M4A files with ffmpeg and checks that kMp4HeaderFormat either reads them as the tag
 * library does or declines them. MakeMp4 turns a case into the bytes of a file, and the tests pass
 * these to LibraryTags for the expected texts and to FormatTags for the actual ones. Where a test
 * needs a file ffmpeg would not write, it finds a box with BoxAt and overwrites single bytes
 * through Changed. An empty result from MakeMp4 skips the test instead of failing it.
 */
#include "core/songcenter/header_tags/mp4_format.h"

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

// The rate and channels shape the source tone; the encoder's settings all come from the options.
// The cover flag defaults to false, so cases without a picture can leave it out.
struct Mp4Case {
  const char* name;
  int rate;
  int channels;
  // Codec options, then tags ("-metadata" pairs) and muxer options.
  std::vector<std::string> options;
  // With a cover picture.
  bool cover = false;
};

const std::vector<std::string> kAac = {"-c:a", "aac", "-b:a", "16k"};
// One value for each text the reader fills from the item list. The title is not ASCII, the album
// has spaces at both ends, and of "3/9" the reader keeps only the 3.
const std::vector<std::string> kEveryText = {
    "-metadata", "title=中文标题", "-metadata", "artist=Artist",
    "-metadata", "album= Album ",  "-metadata", "date=2020-05-01",
    "-metadata", "track=3/9",      "-metadata", "comment=A comment",
    "-metadata", "genre=Rock"};

// The first list is taken by value, so appending to it leaves shared constants such as kAac
// unchanged.
std::vector<std::string> Join(std::vector<std::string> a,
                              const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> MakeMp4(const test_support::TempFolder& folder,
                             const Mp4Case& mp4) {
  const std::string tone = folder.Path("tone.wav");
  const std::string path = folder.Path("song.m4a");
  // A picture the files may hold as their cover.
  const std::string picture = folder.Path("cover.png");
  // Cases share one folder, so from the second case on song.m4a already exists; -y lets ffmpeg
  // overwrite it.
  std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error",
                                   "-y",     "-i",        tone};
  // The attached_pic disposition stores the picture as a covr item, which ReadItem ignores. As an
  // ordinary video track it would make ReadTrack fail, since its handler is not "soun".
  if (mp4.cover) {
    argv = Join(argv, {"-i", picture, "-map", "0", "-map", "1", "-c:v", "copy",
                       "-disposition:v", "attached_pic"});
  }
  // The output path goes last because ffmpeg applies options to the next file named after them.
  argv = Join(Join(argv, mp4.options), {path});
  // Both inputs must exist before the final command runs, which the short-circuit order ensures.
  if (!header_format_test::MakeTone(tone, 1.2345, mp4.rate, mp4.channels) ||
      (mp4.cover && !audio_files::Run({"ffmpeg", "-loglevel", "error", "-y",
                                       "-f", "lavfi", "-i", "color=red:s=16x16",
                                       "-frames:v", "1", picture})) ||
      !audio_files::Run(argv)) {
    return {};
  }
  return test_support::ReadFileBytes(path);
}

// Where a box of |type| starts, or 0.
size_t BoxAt(const std::vector<uint8_t>& bytes, const char* type) {
  // Built from the whole range, so zero bytes do not end the search.
  const std::string text(bytes.begin(), bytes.end());
  const size_t found = text.find(type);
  // The type follows the box's four-byte size, so the start is four bytes before the match. Nested
  // boxes are found too, as this is a text search and not a walk.
  return found == std::string::npos || found < 4 ? 0 : found - 4;
}

TEST(Mp4HeaderFormatTest, ReadsWhatTheTagLibraryReads) {
  const Mp4Case kCases[] = {
      {"aac, every text, the movie after the media", 8000, 1,
       Join(kAac, kEveryText)},
      {"aac, every text, the movie first", 8000, 1,
       Join(Join(kAac, kEveryText), {"-movflags", "+faststart"})},
      {"aac, untagged stereo", 44100, 2, {"-c:a", "aac", "-b:a", "64k"}},
      {"apple lossless, stereo", 44100, 2, {"-c:a", "alac"}},
      {"apple lossless, mono, tagged", 22050, 1,
       Join({"-c:a", "alac"}, kEveryText)},
      {"items the library ignores", 8000, 1,
       Join(kAac, {"-metadata", "title=T", "-metadata", "album_artist=x",
                   "-metadata", "composer=x", "-metadata", "disc=1/2",
                   "-metadata", "compilation=1"})},
      {"a cover picture", 8000, 1, Join(kAac, {"-metadata", "title=T"}), true},
  };
  test_support::TempFolder folder;
  for (const Mp4Case& mp4 : kCases) {
    SCOPED_TRACE(mp4.name);
    const std::vector<uint8_t> bytes = MakeMp4(folder, mp4);
    // Skipping leaves the whole test, so the remaining cases do not run either.
    if (bytes.empty())
      GTEST_SKIP() << "sox and ffmpeg are needed";
    FileTags expected, actual;
    ASSERT_TRUE(LibraryTags(bytes, &expected));
    ASSERT_TRUE(FormatTags(kMp4HeaderFormat, bytes, &actual));
    header_format_test::ExpectSameTags(expected, actual);
  }
}

// The length is the sound track header's, counted in the movie header's
// time scale and rounded as the library rounds (a half to the even); the
// movie header's own length plays no part.
TEST(Mp4HeaderFormatTest, TheLengthIsTheTrackHeaders) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes = MakeMp4(folder, {"", 8000, 1, kAac});
  if (bytes.empty())
    GTEST_SKIP() << "sox and ffmpeg are needed";
  const size_t mvhd = BoxAt(bytes, "mvhd");
  const size_t tkhd = BoxAt(bytes, "tkhd");
  // Worked through: 93649 / 44100 s is 2123.56 ms, giving 2124. The other two are exact halves:
  // 2001 / 2000 s is 1000.5 ms, which goes down to 1000, and 2003 / 2000 s is 1001.5 ms, which
  // goes up to 1002.
  const struct {
    uint32_t scale;
    uint32_t units;
    const wchar_t* ms;
  } kLengths[] = {
      {44100, 93649, L"2124"},
      {2000, 2001, L"1000"},
      {2000, 2003, L"1002"},
  };
  for (const auto& length : kLengths) {
    SCOPED_TRACE(length.ms);
    std::vector<ByteChange> changes;
    for (size_t i = 0; i < 4; ++i) {
      // Box fields are big-endian, so the first byte takes the top eight bits: 44100 is written as
      // 00 00 AC 44.
      const int shift = 24 - 8 * static_cast<int>(i);
      // Offsets count from the box's start: 8 bytes of header, then 12 to the time scale in a
      // version 0 mvhd. The track length below lies 20 bytes into the tkhd body in the same way.
      changes.push_back(
          {mvhd + 20 + i, static_cast<uint8_t>(length.scale >> shift)});
      // The movie's own length: one unit.
      changes.push_back({mvhd + 24 + i, static_cast<uint8_t>(i == 3)});
      changes.push_back(
          {tkhd + 28 + i, static_cast<uint8_t>(length.units >> shift)});
    }
    const std::vector<uint8_t> rescaled = Changed(bytes, changes);
    FileTags expected, actual;
    ASSERT_TRUE(LibraryTags(rescaled, &expected));
    ASSERT_TRUE(FormatTags(kMp4HeaderFormat, rescaled, &actual));
    // Pins the figure itself, which agreement with the library alone would not do.
    EXPECT_EQ(length.ms, actual.duration);
    header_format_test::ExpectSameTags(expected, actual);
  }
}

TEST(Mp4HeaderFormatTest, BrokenOrUnusualFilesAreLeftToTheLibrary) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes =
      MakeMp4(folder, {"", 8000, 1, Join(kAac, {"-metadata", "title=T"})});
  const std::vector<uint8_t> genre_number =
      MakeMp4(folder, {"", 8000, 1, Join(kAac, {"-metadata", "genre=17"})});
  if (bytes.empty() || genre_number.empty())
    GTEST_SKIP() << "sox and ffmpeg are needed";
  FileTags tags;
  // The unchanged file must be readable, or the failures below would prove nothing about the bytes
  // changed.
  ASSERT_TRUE(FormatTags(kMp4HeaderFormat, bytes, &tags));
  const size_t mdat = BoxAt(bytes, "mdat");
  const size_t moov = BoxAt(bytes, "moov");
  const size_t mvhd = BoxAt(bytes, "mvhd");
  const size_t tkhd = BoxAt(bytes, "tkhd");
  // ReadMp4 stops at the movie box, so damage to the media box's size is only noticed when that
  // box comes first.
  ASSERT_LT(mdat, moov);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } kBroken[] = {
      {"cut in the movie",
       std::vector<uint8_t>(bytes.begin(), bytes.begin() + moov + 100)},
      {"the media data past the end", Changed(bytes, {{mdat, 0x7F}})},
      {"the media data's long size past the end",
       Changed(bytes, {{mdat + 3, 1}})},
      {"a box too short for its header",
       Changed(bytes, {{mdat + 2, 0}, {mdat + 3, 4}})},
      {"a movie box past the movie", Changed(bytes, {{mvhd + 2, 0x7F}})},
      {"a track of no length",
       Changed(
           bytes,
           {{tkhd + 28, 0}, {tkhd + 29, 0}, {tkhd + 30, 0}, {tkhd + 31, 0}})},
      {"a movie header of no time scale",
       Changed(
           bytes,
           {{mvhd + 20, 0}, {mvhd + 21, 0}, {mvhd + 22, 0}, {mvhd + 23, 0}})},
      {"a genre number", genre_number},
  };
  for (const auto& broken : kBroken) {
    // Fresh for each case: ReadTrack also fails when a sampling rate is already filled in, which
    // would hide the cause under test.
    FileTags ignored;
    EXPECT_FALSE(FormatTags(kMp4HeaderFormat, broken.bytes, &ignored))
        << broken.name;
  }
}

}  // namespace
