#include "core/songcenter/tag_reader_process.h"

#include <chrono>
#include <string>
#include <vector>

#include "core/songcenter/audio_files_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

const char kHelper[] = QIRVO_BINARY_DIR "/bin/qirvo_tag_reader";

TEST(TagReaderProcessTest, ReadsFileAfterFileInOneHelper) {
  test_support::TempFolder folder;
  audio_files::Tags tags = {"  Ünïcode title\t", "歌手", "Album"};
  if (!audio_files::MakeMp3(folder.Path("歌.mp3"), 1.0, tags))
    GTEST_SKIP() << "sox and lame are needed";
  ASSERT_TRUE(test_support::WriteFileBytes(folder.Path("junk.mp3"),
                                           std::string(3000, '\x5a')));
  TagReaderProcess reader(std::vector<std::string>{kHelper});
  FileTags read;
  ASSERT_EQ(TagReader::kRead,
            reader.ReadTags(folder.WidePath("歌.mp3"), &read));
  EXPECT_EQ(L"Ünïcode title", read.title);
  EXPECT_EQ(L"歌手", read.performer);
  EXPECT_EQ(L"Album", read.album);
  // The encoder pads the last frame.
  EXPECT_NEAR(1100, std::stoi(read.duration), 100);
  EXPECT_EQ(L"32000", read.bit_rate);
  FileTags junk;
  EXPECT_EQ(TagReader::kOpenFailed,
            reader.ReadTags(folder.WidePath("junk.mp3"), &junk));
  EXPECT_EQ(TagReader::kOpenFailed,
            reader.ReadTags(folder.WidePath("missing.mp3"), &junk));
  EXPECT_EQ(1, reader.started_count());
}

// A damaged M4A on which the tag library loops for ever.
TEST(TagReaderProcessTest, AFileThatHangsTheLibraryCostsItsOwnTagsOnly) {
  test_support::TempFolder folder;
  if (!audio_files::MakeMp3(folder.Path("next.mp3"), 0.5, {"Next", "", ""}))
    GTEST_SKIP() << "sox and lame are needed";
  TagReaderProcess reader(std::vector<std::string>{kHelper}, 1000);
  FileTags tags;
  EXPECT_EQ(TagReader::kReaderFailed,
            reader.ReadTags(
                test_support::Wide(QIRVO_SOURCE_DIR "/core/songcenter/testdata/"
                                                    "tag_library_hang.m4a"),
                &tags));
  ASSERT_EQ(TagReader::kRead,
            reader.ReadTags(folder.WidePath("next.mp3"), &tags));
  EXPECT_EQ(L"Next", tags.title);
  EXPECT_EQ(2, reader.started_count());
}

TEST(TagReaderProcessTest, AHelperThatHangsOrDiesCostsOneFile) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    TagReader::Result result;
  } cases[] = {
      {"never answers",
       {"/bin/sh", "-c", "exec sleep 60"},
       TagReader::kReaderFailed},
      {"crashes", {"/bin/sh", "-c", "kill -SEGV $$"}, TagReader::kReaderFailed},
      {"answers half",
       {"/bin/sh", "-c", "printf '\\000\\003'; exec sleep 60"},
       TagReader::kReaderFailed},
      {"cannot start",
       {"/nonexistent/qirvo_tag_reader"},
       TagReader::kOpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TagReaderProcess reader(c.command, 300);
    const auto start = std::chrono::steady_clock::now();
    FileTags tags;
    EXPECT_EQ(c.result, reader.ReadTags(L"/a.mp3", &tags));
    // The next file gets a new helper.
    EXPECT_EQ(c.result, reader.ReadTags(L"/b.mp3", &tags));
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(10));
    EXPECT_TRUE(tags.title.empty());
  }
}

}  // namespace
