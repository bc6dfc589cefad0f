#include "core/songcenter/header_tags/asf_format.h"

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

struct AsfCase {
  const char* name;
  int rate;
  int channels;
  // Codec options, then tags ("-metadata" pairs).
  std::vector<std::string> options;
};

std::vector<uint8_t> MakeAsf(const test_support::TempFolder& folder,
                             const AsfCase& asf) {
  const std::string tone = folder.Path("tone.wav");
  const std::string path = folder.Path("song.wma");
  std::vector<std::string> argv = {"ffmpeg", "-loglevel", "error",
                                   "-y",     "-i",        tone};
  argv.insert(argv.end(), asf.options.begin(), asf.options.end());
  argv.push_back(path);
  if (!header_format_test::MakeTone(tone, 1.2345, asf.rate, asf.channels) ||
      !audio_files::Run(argv)) {
    return {};
  }
  return test_support::ReadFileBytes(path);
}

TEST(AsfHeaderFormatTest, ReadsWhatTheTagLibraryReads) {
  const AsfCase kCases[] = {
      {"every text, mono",
       8000,
       1,
       {"-c:a", "wmav2", "-b:a", "32k", "-metadata", "title=中文标题",
        "-metadata", "artist=Artist", "-metadata", "album= Album ", "-metadata",
        "date=2020", "-metadata", "track=3/9", "-metadata", "comment=A comment",
        "-metadata", "genre=Rock"}},
      {"untagged stereo", 44100, 2, {"-c:a", "wmav2", "-b:a", "64k"}},
      {"the older codec, a title",
       22050,
       1,
       {"-c:a", "wmav1", "-b:a", "32k", "-metadata", "title=歌"}},
  };
  test_support::TempFolder folder;
  for (const AsfCase& asf : kCases) {
    SCOPED_TRACE(asf.name);
    const std::vector<uint8_t> bytes = MakeAsf(folder, asf);
    if (bytes.empty())
      GTEST_SKIP() << "sox and ffmpeg are needed";
    FileTags expected, actual;
    ASSERT_TRUE(LibraryTags(bytes, &expected));
    ASSERT_TRUE(FormatTags(kAsfHeaderFormat, bytes, &actual));
    header_format_test::ExpectSameTags(expected, actual);
  }
}

TEST(AsfHeaderFormatTest, BrokenOrUnusualFilesAreLeftToTheLibrary) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes =
      MakeAsf(folder, {"", 8000, 1, {"-c:a", "wmav2", "-metadata", "title=T"}});
  const std::vector<uint8_t> genre_number = MakeAsf(
      folder, {"", 8000, 1, {"-c:a", "wmav2", "-metadata", "genre=17"}});
  if (bytes.empty() || genre_number.empty())
    GTEST_SKIP() << "sox and ffmpeg are needed";
  FileTags tags;
  ASSERT_TRUE(FormatTags(kAsfHeaderFormat, bytes, &tags));
  // The header object: its GUID, size (16) and object count (24), then the
  // first object's GUID and size (30 + 16).
  const uint64_t header_size = bytes[16] | bytes[17] << 8;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } kBroken[] = {
      {"cut in the header",
       std::vector<uint8_t>(bytes.begin(), bytes.begin() + header_size - 1)},
      {"a header past the end", Changed(bytes, {{21, 0x7F}})},
      {"an object past the header", Changed(bytes, {{47, 0x7F}})},
      {"an object too short for its own header",
       Changed(bytes, {{46, 8}, {47, 0}})},
      {"fewer objects than counted",
       Changed(bytes, {{24, static_cast<uint8_t>(bytes[24] + 1)}})},
      {"a genre number", genre_number},
  };
  for (const auto& broken : kBroken) {
    FileTags ignored;
    EXPECT_FALSE(FormatTags(kAsfHeaderFormat, broken.bytes, &ignored))
        << broken.name;
  }
}

}  // namespace
