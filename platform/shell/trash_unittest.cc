// Deleting "to the recycle bin": the file lands in the trash of its own file
// system with an info file a file manager reads back.

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "gtest/gtest.h"
#include "platform/shell.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/temp_home.h"

namespace {

using test_support::ReadFileString;
using test_support::Wide;
using test_support::WriteFileBytes;

bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

int Trash(const std::string& path) {
  std::wstring list = Wide(path) + L'\0' + L'\0';
  SHFILEOPSTRUCTW operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags =
      FOF_ALLOWUNDO | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  return SHFileOperationW(&operation);
}

// The Path= line of an info file, or "" when the file is not one.
std::string RecordedPath(const std::string& info_file) {
  std::string text = ReadFileString(info_file);
  std::smatch match;
  static const std::regex kInfo(
      "\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate="
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  return std::regex_match(text, match, kInfo) ? match[1].str() : "";
}

class TrashTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.empty()); }

  test_support::TempHome home_;
  const std::string root_ = home_.path();
  const std::string trash_ = root_ + "/data/Trash";
};

TEST_F(TrashTest, MovesFilesIntoTheHomeTrashUnderFreeNames) {
  mkdir((root_ + "/one").c_str(), 0755);
  mkdir((root_ + "/two").c_str(), 0755);
  mkdir((root_ + "/tree").c_str(), 0755);
  WriteFileBytes(root_ + "/one/a b 歌.mp3", "first");
  WriteFileBytes(root_ + "/two/a b 歌.mp3", "second");
  WriteFileBytes(root_ + "/tree/a b 歌.mp3", "third");

  ASSERT_EQ(0, Trash(root_ + "/one/a b 歌.mp3"));
  EXPECT_FALSE(PathExists(root_ + "/one/a b 歌.mp3"));
  EXPECT_EQ("first", ReadFileString(trash_ + "/files/a b 歌.mp3"));
  EXPECT_EQ(root_ + "/one/a%20b%20%E6%AD%8C.mp3",
            RecordedPath(trash_ + "/info/a b 歌.mp3.trashinfo"));

  // The same name again: a number before the extension, the first kept.
  ASSERT_EQ(0, Trash(root_ + "/two/a b 歌.mp3"));
  EXPECT_EQ("second", ReadFileString(trash_ + "/files/a b 歌.2.mp3"));
  EXPECT_EQ(root_ + "/two/a%20b%20%E6%AD%8C.mp3",
            RecordedPath(trash_ + "/info/a b 歌.2.mp3.trashinfo"));
  EXPECT_EQ("first", ReadFileString(trash_ + "/files/a b 歌.mp3"));

  // A folder goes whole, found by a relative path.
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  ASSERT_EQ(0, chdir(root_.c_str()));
  int result = Trash("tree");
  ASSERT_EQ(0, chdir(cwd));
  ASSERT_EQ(0, result);
  EXPECT_FALSE(PathExists(root_ + "/tree"));
  EXPECT_EQ("third", ReadFileString(trash_ + "/files/tree/a b 歌.mp3"));
  EXPECT_EQ(root_ + "/tree", RecordedPath(trash_ + "/info/tree.trashinfo"));

  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Trash(root_ + "/one/a b 歌.mp3"));
}

TEST_F(TrashTest, AnUnusableTrashLeavesTheFile) {
  // Something that is not a folder stands where the trash belongs.
  WriteFileBytes(trash_, "not a folder");
  WriteFileBytes(root_ + "/keep.mp3", "k");
  EXPECT_NE(0, Trash(root_ + "/keep.mp3"));
  EXPECT_EQ("k", ReadFileString(root_ + "/keep.mp3"));
}

// A file on another file system than the user's data goes to that file
// system's own trash at its mount point, recorded relative to it. /dev/shm
// is such a file system on most machines; the trash there is shared by
// every run, so runs take turns.
TEST_F(TrashTest, AFileOnAnotherFileSystemStaysOnIt) {
  struct stat home_info, shm_info;
  ASSERT_EQ(0, stat(root_.c_str(), &home_info));
  if (stat("/dev/shm", &shm_info) != 0 || shm_info.st_dev == home_info.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  int lock = open("/dev/shm/qirvo-trash-test.lock", O_RDONLY | O_CREAT, 0666);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(0, flock(lock, LOCK_EX));
  char folder_template[] = "/dev/shm/qirvo-trash-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder_template));
  std::string folder = folder_template;
  std::string name = folder.substr(strlen("/dev/shm/")) + ".mp3";
  WriteFileBytes(folder + "/" + name, "elsewhere");

  std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
  struct stat shared;
  if (lstat("/dev/shm/.Trash", &shared) == 0 && S_ISDIR(shared.st_mode) &&
      (shared.st_mode & S_ISVTX))
    trash = "/dev/shm/.Trash/" + std::to_string(getuid());
  bool trash_existed = PathExists(trash);
  EXPECT_EQ(0, Trash(folder + "/" + name));
  EXPECT_FALSE(PathExists(folder + "/" + name));
  EXPECT_EQ("elsewhere", ReadFileString(trash + "/files/" + name));
  EXPECT_EQ(folder.substr(strlen("/dev/shm/")) + "/" + name,
            RecordedPath(trash + "/info/" + name + ".trashinfo"));
  EXPECT_FALSE(PathExists(root_ + "/data/Trash/files/" + name));

  unlink((trash + "/files/" + name).c_str());
  unlink((trash + "/info/" + name + ".trashinfo").c_str());
  rmdir(folder.c_str());
  if (!trash_existed) {
    rmdir((trash + "/files").c_str());
    rmdir((trash + "/info").c_str());
    rmdir(trash.c_str());
  }
  close(lock);
}

}  // namespace
