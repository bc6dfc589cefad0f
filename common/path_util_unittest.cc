/*
 * Runs the path, file, shell and drive helpers on real files in a temporary folder. The fixture
 * keeps that folder's path in wide form for the helpers, while the checks use the narrow form with
 * standard calls. Shell requests go to a recording handler instead of opening anything. The drive
 * choice is tested with given numbers first, then on the machine itself.
 */
#include "common/path_util.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/temp_folder_test_util.h"
#include "gtest/gtest.h"
#include "platform/shell.h"
#include "support/temp_folder.h"

namespace {

using test_support::Wide;

class PathUtilTest : public TempFolderTest {
 protected:
  void SetUp() override {
    // The base class goes first, so that root_ is read after its set-up.
    TempFolderTest::SetUp();
    wroot_ = Wide(root_);
  }
  void TearDown() override {
    // Runs after a failed test too, so RecordOpen never stays installed for a later test, when
    // g_opened may be null.
    PlatformSetShellExecuteHandler(nullptr);
    TempFolderTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ + "/" + name) << text;
  }
  bool Exists(const std::string& name) {
    // Asks stat directly, so a check does not rest on the helper under test; folders count as
    // existing too.
    struct stat info;
    return stat((root_ + "/" + name).c_str(), &info) == 0;
  }

  std::wstring wroot_;
};

TEST_F(PathUtilTest, ExistenceDeletionAndFolders) {
  Write("song.mp3", "x");
  EXPECT_TRUE(FileExists(wroot_ + L"/song.mp3"));
  EXPECT_FALSE(FileExists(wroot_));  // a folder
  char saved[4096];
  ASSERT_TRUE(getcwd(saved, sizeof(saved)));
  // From inside the folder the bare name does name a real file, so the false below comes from the
  // path being relative.
  ASSERT_EQ(0, chdir(root_.c_str()));
  EXPECT_FALSE(FileExists(L"song.mp3"));  // relative
  ASSERT_EQ(0, chdir(saved));

  EXPECT_TRUE(DeleteFileSilent(wroot_ + L"/song.mp3"));
  EXPECT_FALSE(Exists("song.mp3"));
  EXPECT_TRUE(DeleteFileSilent(wroot_ + L"/missing.mp3"));
  // The name alone has 260 characters, so the path reaches MAX_PATH however short the root is.
  EXPECT_FALSE(DeleteFileSilent(wroot_ + L"/" + std::wstring(260, L'x')));

  EXPECT_TRUE(CreateDirectoryRecursive(wroot_ + L"/a/b/c/"));
  EXPECT_TRUE(Exists("a/b/c"));
  EXPECT_TRUE(CreateDirectoryRecursive(wroot_ + L"/a/b"));
}

TEST_F(PathUtilTest, MakeUniqueFileNameNeverReplaces) {
  Write("a.mp3", "taken");
  Write("a(1).mp3", "taken too");
  Write("download.tmp", "new");
  std::wstring final_path;
  ASSERT_TRUE(MakeUniqueFileName(&final_path, wroot_ + L"/a.mp3",
                                 wroot_ + L"/download.tmp"));
  // "a.mp3" and "a(1).mp3" are taken, so the first free n is 2.
  EXPECT_EQ(wroot_ + L"/a(2).mp3", final_path);
  EXPECT_FALSE(Exists("download.tmp"));

  // A bare name lands beside the source with the source's extension.
  Write("part.flac", "x");
  ASSERT_TRUE(MakeUniqueFileName(&final_path, L"Song", wroot_ + L"/part.flac"));
  EXPECT_EQ(wroot_ + L"/Song.flac", final_path);
  EXPECT_FALSE(MakeUniqueFileName(nullptr, L"x", wroot_ + L"/gone.flac"));
}

TEST(PathOrderTest, ComparesComponentsWithoutCase) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    bool less;
  } cases[] = {
      {L"/Music/a", L"/music/A", false}, {L"/music/A", L"/Music/a", false},
      {L"/Music", L"/Music/a", true},    {L"/Music/a", L"/Music", false},
      {L"/Music/a", L"/Music/b", true},  {L"/Music2/a", L"/Music/b", false},
  };
  // The first two rows swap the same pair and are false both ways: the paths are equivalent, and a
  // set keeps one of them.
  for (const auto& c : cases)
    EXPECT_EQ(c.less, ComparePathsByComponents(c.a, c.b)) << c.a << " " << c.b;
  // The extension starts at the first dot: "tar.gz", less its first four characters, leaves "gz".
  EXPECT_EQ(L"gz", GetExtensionWithoutDot(L"/a/b.tar.gz").substr(4));
}

TEST_F(PathUtilTest, DirectorySizeVisitsEveryFile) {
  mkdir((root_ + "/sub").c_str(), 0755);
  Write("one", "12345");
  Write("sub/two", "123");
  std::vector<std::wstring> seen;
  // 5 bytes in "one" plus 3 in "sub/two"; the folder "sub" itself is not reported to the callback.
  EXPECT_EQ(8u, ComputeDirectorySize(wroot_, [&](const std::wstring& path,
                                                 const file_util::FileInfo&) {
              seen.push_back(path);
            }));
  EXPECT_EQ(2u, seen.size());
  EXPECT_EQ(5u, GetFileSize64(wroot_ + L"/one"));
  EXPECT_EQ(0u, GetFileSize64(wroot_ + L"/none"));
}

// RecordOpen has no context argument, so it reaches the running test's local vector through this
// pointer.
std::vector<std::wstring>* g_opened = nullptr;

BOOL RecordOpen(PlatformShellRequestKind kind,
                LPCWSTR target,
                LPCWSTR arguments,
                LPCWSTR directory,
                INT show) {
  g_opened->push_back(target);
  return TRUE;
}

TEST_F(PathUtilTest, ShellRequests) {
  std::vector<std::wstring> opened;
  g_opened = &opened;
  PlatformSetShellExecuteHandler(RecordOpen);
  OpenUrlInBrowser(L"https://example.com/p", {{L"b", L"x y"}, {L"a", L"1"}});
  OpenUrlInBrowser(L"https://example.com/q", {});
  EXPECT_EQ(-1, ShowFileInExplorer(wroot_ + L"/missing.mp3"));
  EXPECT_EQ(-1, OpenFolderInExplorer(wroot_ + L"/missing"));
  Write("song.mp3", "x");
  EXPECT_EQ(1, ShowFileInExplorer(wroot_ + L"/song.mp3"));
  EXPECT_EQ(1, OpenFolderInExplorer(wroot_));
  // The two missing paths left no entry, parameters came out in key order, and showing the song
  // asked for its folder.
  EXPECT_EQ(
      (std::vector<std::wstring>{L"https://example.com/p?a=1&b=x%20y",
                                 L"https://example.com/q", wroot_, wroot_}),
      opened);
  EXPECT_FALSE(PinToTaskbar(wroot_ + L"/Qirvo", true));
  g_opened = nullptr;
}

TEST(DriveTest, LargestFreeDrive) {
  EXPECT_EQ(L"/home/u", ChooseLargestFreeDrive({L"/home/u"}, {10}));
  EXPECT_EQ(L"/data", ChooseLargestFreeDrive({L"/home/u", L"/data"}, {5, 9}));
  // On a tie the earlier drive stays chosen.
  EXPECT_EQ(L"/home/u", ChooseLargestFreeDrive({L"/home/u", L"/data"}, {9, 9}));
  EXPECT_EQ(L"", ChooseLargestFreeDrive({L"/home/u"}, {0}));
  // Needs a machine with at least one writable local disk that has free space.
  std::vector<std::wstring> drives = GetFixedDrives();
  ASSERT_FALSE(drives.empty());
  EXPECT_FALSE(GetLargestFreeDrive().empty());
}

}  // namespace
