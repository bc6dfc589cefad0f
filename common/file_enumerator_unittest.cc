/*
 * Runs the walk over real temporary folders and compares the paths it yields, relative to the
 * root. The cases cover order, filters and a link that forms a loop; a table checks the depth
 * function alone.
 */
#include "common/file_enumerator.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "common/temp_folder_test_util.h"
#include "gtest/gtest.h"

namespace {

class FileEnumeratorTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // Widens byte by byte, which is right only while the temporary path is plain ASCII. Walk
    // narrows paths back in the same way.
    wroot_ = std::wstring(root_.begin(), root_.end());
  }
  void Folder(const std::string& name) {
    mkdir((root_ + "/" + name).c_str(), 0755);
  }
  void File(const std::string& name, size_t size = 1) {
    std::ofstream(root_ + "/" + name) << std::string(size, 'x');
  }
  // Every path of the walk, relative to the root ("." for the root).
  std::vector<std::string> Walk(
      bool files_only,
      std::shared_ptr<velk::FileEnumeratorParameter> parameter) {
    velk::FileEnumerator walk(wroot_, files_only, parameter);
    std::vector<std::string> paths;
    for (std::wstring path = walk.Next(); !path.empty(); path = walk.Next()) {
      std::string narrow(path.begin(), path.end());
      // The extra 1 drops the slash after the root, so root/sub/b.mp3 becomes sub/b.mp3.
      paths.push_back(narrow == root_ ? "." : narrow.substr(root_.size() + 1));
    }
    // A finished walk must stay finished when asked again.
    EXPECT_EQ(L"", walk.Next());
    return paths;
  }
  std::wstring wroot_;
};

TEST_F(FileEnumeratorTest, BreadthFirstOrder) {
  File("a.mp3");
  Folder("sub");
  File("sub/b.mp3");
  // The order is certain whatever the listing order: sub is only queued when met, so a.mp3 comes
  // before anything inside it.
  EXPECT_EQ((std::vector<std::string>{"a.mp3", "sub/b.mp3"}),
            Walk(true, nullptr));
  EXPECT_EQ((std::vector<std::string>{".", "a.mp3", "sub", "sub/b.mp3"}),
            Walk(false, nullptr));
  // A root that is a file yields that file once.
  velk::FileEnumerator single(wroot_ + L"/a.mp3", true, nullptr);
  EXPECT_EQ(wroot_ + L"/a.mp3", single.Next());
  EXPECT_EQ(L"", single.Next());
}

TEST_F(FileEnumeratorTest, Filters) {
  Folder("sub");
  Folder("sub/deeper");
  File("sub/b.mp3");
  File("sub/deeper/c.mp3");
  Folder(".hidden");
  File(".hidden/d.mp3");
  Folder("Skip");
  File("Skip/e.mp3");
  Folder("my_Cache_dir");
  File("my_Cache_dir/f.mp3");
  File("small.mp3", 10);
  // Sparse: 4 GiB + 10 bytes, whose low 32 bits alone would look small.
  int fd = open((root_ + "/huge.wav").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, (1LL << 32) + 10));
  close(fd);

  // The depth limit of 1 admits sub but not sub/deeper, and no attribute bits are excluded.
  auto parameter = std::make_shared<velk::FileEnumeratorParameter>(1, 0);
  parameter->min_size = 100;
  parameter->AddExcludedFolders({wroot_ + L"/skip"});
  parameter->excluded_path_parts.push_back(L"cache");
  // The huge file passes the minimum of 100 bytes. The 10-byte and 1-byte files fail it, and the
  // folders Skip and my_Cache_dir are excluded in spite of their different case.
  EXPECT_EQ((std::vector<std::string>{"huge.wav"}), Walk(true, parameter));
  // A word in the start folder's own path does not keep the walk out.
  parameter->excluded_path_parts.push_back(FilePath(wroot_).BaseName().value());
  // Without a minimum size the small files appear, so the folder rules alone decide what is
  // missing.
  parameter->min_size = 0;
  std::vector<std::string> found = Walk(true, parameter);
  // Files of one folder come in listing order, which the file system chooses, so the result is
  // sorted before comparing.
  std::sort(found.begin(), found.end());
  EXPECT_EQ((std::vector<std::string>{"huge.wav", "small.mp3", "sub/b.mp3"}),
            found);
}

TEST_F(FileEnumeratorTest, LinkedFoldersCannotLoopForever) {
  Folder("sub");
  File("sub/a.mp3");
  // The link leads from sub back to the root. With no depth limit, the recorded identity of the
  // root is what stops the walk from going round.
  ASSERT_EQ(0, symlink("..", (root_ + "/sub/up").c_str()));
  auto unlimited = std::make_shared<velk::FileEnumeratorParameter>(0, 0);
  EXPECT_EQ((std::vector<std::string>{"sub/a.mp3"}), Walk(true, unlimited));
}

TEST(PathDepthTest, DepthBelowRoot) {
  const struct {
    const wchar_t* path;
    const wchar_t* root;
    int depth;
  } cases[] = {
      {L"/Music/a/b", L"/Music", 2}, {L"/music/A/b", L"/Music", 2},
      {L"/Music2/a", L"/Music", 1},  {L"/x", L"/Music", -1},
      {L"", L"/Music", -1},          {L"/Music", L"", -1},
      {L"/Music", L"/Music", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.depth, GetPathDepthBelow(c.path, c.root)) << c.path;
}

}  // namespace
