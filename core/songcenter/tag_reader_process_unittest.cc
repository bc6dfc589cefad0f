#include "core/songcenter/tag_reader_process.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "core/songcenter/audio_files_test_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/temp_folder.h"

namespace {

const char kTagReaderHelper[] = QIRVO_BINARY_DIR "/bin/qirvo_tag_reader";

TEST(TagReaderProcessTest, ReadsFileAfterFileInOneHelper) {
  test_support::TempFolder folder;
  audio_files::Tags tags = {"  Ünïcode title\t", "歌手", "Album"};
  if (!audio_files::MakeMp3(folder.Path("歌.mp3"), 1.0, tags))
    GTEST_SKIP() << "sox and lame are needed";
  ASSERT_TRUE(test_support::WriteFileBytes(folder.Path("junk.mp3"),
                                           std::string(3000, '\x5a')));
  // A sanitized helper at a load of 90 took more than the default 10 s to
  // refuse the junk.
  TagReaderProcess reader(std::vector<std::string>{kTagReaderHelper},
                          test_support::kNoHangMs);
  reader.set_start_limit_ms(test_support::kNoHangMs);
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

// Time limits in these tests leave room for a sanitized helper on a loaded
// machine: a limit that fires on a good file would fail them. Starts get
// the bound of whatever must happen.

// Damaged M4As on which the tag library runs for minutes: it walks the
// billions of entries their sample-to-group box claims. One was found by the
// tag_read fuzz target.
TEST(TagReaderProcessTest, AFileThatHangsTheLibraryCostsItsOwnTagsOnly) {
  test_support::TempFolder folder;
  if (!audio_files::MakeMp3(folder.Path("next.mp3"), 0.5, {"Next", "", ""}))
    GTEST_SKIP() << "sox and lame are needed";
  const char* const kStuckFiles[] = {
      QIRVO_SOURCE_DIR "/core/songcenter/testdata/tag_library_hang.m4a",
      QIRVO_SOURCE_DIR
      "/fuzz/regressions/tag_read/sample_group_count_past_the_box.m4a",
  };
  for (const char* stuck : kStuckFiles) {
    SCOPED_TRACE(stuck);
    TagReaderProcess reader(std::vector<std::string>{kTagReaderHelper}, 5000);
    reader.set_start_limit_ms(test_support::kNoHangMs);
    FileTags tags;
    EXPECT_EQ(TagReader::kReaderFailed,
              reader.ReadTags(test_support::Wide(stuck), &tags));
    EXPECT_TRUE(tags.title.empty());
    // Only the stuck file gets the short limit: a loaded machine can take it
    // to read a good one.
    reader.set_time_limit_ms(test_support::kNoHangMs);
    ASSERT_EQ(TagReader::kRead,
              reader.ReadTags(folder.WidePath("next.mp3"), &tags));
    EXPECT_EQ(L"Next", tags.title);
    EXPECT_EQ(2, reader.started_count());
  }
}

TEST(TagReaderProcessTest, BatchesAreSharedOutAndStopOnCancel) {
  test_support::TempFolder folder;
  std::vector<std::wstring> paths = {test_support::Wide(
      QIRVO_SOURCE_DIR "/core/songcenter/testdata/tag_library_hang.m4a")};
  for (int i = 0; i < 6; ++i) {
    const std::string name = "song" + std::to_string(i) + ".mp3";
    if (!audio_files::MakeMp3(folder.Path(name), 0.2, {name, "", ""}))
      GTEST_SKIP() << "sox and lame are needed";
    paths.push_back(folder.WidePath(name));
  }
  // No good file may run out of time, so the stuck one would hold the batch
  // for as long: the batch is cancelled once the good files are in, which
  // shows they were read while it was stuck.
  TagReaderProcess reader(std::vector<std::string>{kTagReaderHelper},
                          test_support::kNoHangMs, 2);
  reader.set_start_limit_ms(test_support::kNoHangMs);
  std::vector<TagReader::Result> results(paths.size(), TagReader::kOpenFailed);
  std::vector<std::wstring> titles(paths.size());
  std::vector<size_t> order;
  reader.ReadTagsBatch(
      paths, [&] { return order.size() == paths.size() - 1; },
      [&](size_t index, TagReader::Result result, const FileTags& tags) {
        results[index] = result;
        titles[index] = tags.title;
        order.push_back(index);
      });
  ASSERT_EQ(paths.size() - 1, order.size());
  for (size_t i = 1; i < paths.size(); ++i) {
    EXPECT_EQ(TagReader::kRead, results[i]) << i;
    EXPECT_EQ(L"song" + std::to_wstring(i - 1) + L".mp3", titles[i]);
  }

  // In a batch too, the stuck file runs out of time.
  reader.set_time_limit_ms(2000);
  TagReader::Result stuck = TagReader::kRead;
  reader.ReadTagsBatch({paths[0]}, nullptr,
                       [&stuck](size_t, TagReader::Result result,
                                const FileTags&) { stuck = result; });
  EXPECT_EQ(TagReader::kReaderFailed, stuck);

  // A cancel after the first answer leaves the rest unread.
  reader.set_time_limit_ms(test_support::kNoHangMs);
  int answers = 0;
  reader.ReadTagsBatch(
      paths, [&answers] { return answers > 0; },
      [&answers](size_t, TagReader::Result, const FileTags&) { ++answers; });
  EXPECT_EQ(1, answers);
}

// One helper's answer arrives within its limit while the reader waits for
// another helper that is slow to start; the answer still counts.
TEST(TagReaderProcessTest, AnAnswerInTimeCountsWhenReadLate) {
  test_support::TempFolder folder;
  // The helpers answer at once, with a title and empty other texts: a
  // sanitized helper reading a real file on a loaded machine can outlast
  // any limit this test could wait out after it.
  const int kLimitMs = 8000;
  const std::string empty_texts =
      std::to_string(4 * (std::size(kFileTagTexts) - 1));
  // The second helper starts once the first has answered, and then only
  // after the limit and a margin, so that the reader, waiting for it, sees
  // the first answer after its deadline whatever the load. Both are made
  // at once and the reader waits for the first made first: the helpers
  // tell which is which by their process ids, not by which runs first.
  const std::string script =
      "mkdir -p \"$0.ids\"; : >\"$0.ids/$$\"; "
      "until [ $(ls \"$0.ids\" | wc -l) -ge 2 ]; do sleep 0.05; done; "
      "if [ $$ != $(ls \"$0.ids\" | sort -n | head -n 1) ]; then "
      "until [ -e \"$0.answered\" ]; do sleep 0.1; done; sleep " +
      std::to_string(kLimitMs / 1000 + 2) +
      "; fi; printf R; head -c 1 >/dev/null; "
      "printf '\\000\\001\\000\\000\\000T'; head -c " +
      empty_texts + " /dev/zero; touch \"$0.answered\"; exec sleep 60";
  TagReaderProcess reader(
      std::vector<std::string>{"/bin/sh", "-c", script, folder.Path("helper")},
      kLimitMs, 2);
  reader.set_start_limit_ms(test_support::kNoHangMs);
  std::vector<TagReader::Result> results(2, TagReader::kOpenFailed);
  std::vector<std::wstring> titles(2);
  reader.ReadTagsBatch(
      {folder.WidePath("a.mp3"), folder.WidePath("b.mp3")}, nullptr,
      [&](size_t index, TagReader::Result result, const FileTags& tags) {
        results[index] = result;
        titles[index] = tags.title;
      });
  EXPECT_EQ(TagReader::kRead, results[0]);
  EXPECT_EQ(L"T", titles[0]);
  EXPECT_EQ(TagReader::kRead, results[1]);
  EXPECT_EQ(2, reader.started_count());
}

// A helper is sent paths ahead of its answers: when it dies on one, the
// paths sent after it are read by the next helper, and only that file is
// lost.
TEST(TagReaderProcessTest, PathsSentAheadOfAHelperThatDiesAreReadByTheNext) {
  test_support::TempFolder folder;
  const std::string empty_texts =
      std::to_string(4 * (std::size(kFileTagTexts) - 1));
  // Answers each path with the title "T" and dies on one holding "crash".
  const std::string script =
      "printf R; while len=$(head -c 4 | od -An -tu4) && [ -n \"$len\" ]; "
      "do path=$(head -c $len); case \"$path\" in *crash*) kill -SEGV $$;; "
      "esac; printf '\\000\\001\\000\\000\\000T'; head -c " +
      empty_texts + " /dev/zero; done";
  TagReaderProcess reader(std::vector<std::string>{"/bin/sh", "-c", script},
                          test_support::kNoHangMs, 1);
  reader.set_start_limit_ms(test_support::kNoHangMs);
  const std::vector<std::wstring> paths = {L"/a.mp3", L"/crash.mp3", L"/b.mp3",
                                           L"/c.mp3"};
  std::vector<TagReader::Result> results(paths.size(), TagReader::kOpenFailed);
  std::vector<std::wstring> titles(paths.size());
  int answers = 0;
  reader.ReadTagsBatch(
      paths, nullptr,
      [&](size_t index, TagReader::Result result, const FileTags& tags) {
        results[index] = result;
        titles[index] = tags.title;
        ++answers;
      });
  EXPECT_EQ(4, answers);
  const TagReader::Result expected[] = {TagReader::kRead,
                                        TagReader::kReaderFailed,
                                        TagReader::kRead, TagReader::kRead};
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(expected[i], results[i]) << i;
    EXPECT_EQ(expected[i] == TagReader::kRead ? L"T" : L"", titles[i]) << i;
  }
  EXPECT_EQ(2, reader.started_count());
}

// The program reads what a helper has sent at once; answers that came in
// one read are each given, and a cut-off one is not.
TEST(TagReaderProcessTest, AnswersReadTogetherAreGivenOneByOne) {
  int fds[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
  auto answer = [](char result, const std::string& title) {
    std::string bytes(1, result);
    for (size_t i = 0; i < std::size(kFileTagTexts); ++i) {
      const std::string text = i == 0 ? title : std::string();
      bytes += std::string(1, static_cast<char>(text.size())) +
               std::string(3, '\0') + text;
    }
    return bytes;
  };
  const std::string sent = answer(TagReader::kRead, "One") +
                           answer(TagReader::kOpenFailed, "") +
                           answer(TagReader::kRead, "Three").substr(0, 7);
  ASSERT_EQ(static_cast<ssize_t>(sent.size()),
            write(fds[1], sent.data(), sent.size()));
  std::string carry;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  TagReader::Result result = TagReader::kReaderFailed;
  FileTags tags;
  ASSERT_TRUE(ReadTagReaderAnswer(fds[0], deadline, &result, &tags, &carry));
  EXPECT_EQ(TagReader::kRead, result);
  EXPECT_EQ(L"One", tags.title);
  FileTags second;
  ASSERT_TRUE(ReadTagReaderAnswer(fds[0], deadline, &result, &second, &carry));
  EXPECT_EQ(TagReader::kOpenFailed, result);
  EXPECT_TRUE(second.title.empty());
  FileTags third;
  EXPECT_FALSE(ReadTagReaderAnswer(fds[0], deadline, &result, &third, &carry));
  close(fds[0]);
  close(fds[1]);
}

TEST(TagReaderProcessTest, AHelperThatHangsOrDiesCostsOneFile) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    TagReader::Result result;
  } cases[] = {
      {"never answers",
       {"/bin/sh", "-c", "printf R; exec sleep 60"},
       TagReader::kReaderFailed},
      {"crashes on a file",
       {"/bin/sh", "-c", "printf R; head -c 1 >/dev/null; kill -SEGV $$"},
       TagReader::kReaderFailed},
      {"answers half",
       {"/bin/sh", "-c", "printf 'R\\000\\003'; exec sleep 60"},
       TagReader::kReaderFailed},
      {"dies while loading",
       {"/bin/sh", "-c", "exit 1"},
       TagReader::kOpenFailed},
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
    // Far less than the 60 s a helper that was waited out would take, and
    // far more than a loaded machine adds to two starts.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(30));
    EXPECT_TRUE(tags.title.empty());
  }
}

}  // namespace
