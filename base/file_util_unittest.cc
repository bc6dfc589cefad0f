/*
 * Runs the file_util calls on real files in a temporary folder and checks what they return and
 * leave on disk. Each test gets a fresh fixture, builds the small tree it needs below the root and
 * then makes the calls under test. Results are mostly read back through file_util itself, by
 * existence checks, file sizes and recursive listings.
 */
#include "base/file_util.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "support/temp_folder.h"

namespace {

class FileUtilTest : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs with an empty root.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  FilePath Path(const std::wstring& relative) const {
    return root_.Append(relative);
  }

  // CREATE_ALWAYS empties a file that is already there, so |bytes| becomes the whole content. The
  // ASSERTs return only from this helper; the calling test goes on.
  void Touch(const std::wstring& relative, const std::string& bytes = "") {
    HANDLE file = CreateFileW(Path(relative).value().c_str(), GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << relative;
    DWORD written;
    ASSERT_TRUE(WriteFile(file, bytes.data(), bytes.size(), &written, nullptr));
    CloseHandle(file);
  }

  // Cuts the root's length off each path: below /tmp/r, /tmp/r/s1/f2 becomes /s1/f2. The set drops
  // the order, so callers compare contents alone.
  std::set<std::wstring> Enumerate(const FilePath& root, int types) {
    std::set<std::wstring> found;
    file_util::FileEnumerator enumerator(root, true, types);
    for (FilePath path = enumerator.Next(); !path.empty();
         path = enumerator.Next()) {
      found.insert(path.value().substr(root.value().size()));
    }
    return found;
  }

  test_support::TempFolder folder_;
  // Initialised from |folder_|, so it must stay declared after it: members are built in
  // declaration order.
  const FilePath root_ = FilePath::FromUTF8(folder_.path());
};

TEST_F(FileUtilTest, CreateDirectoryAndExistence) {
  ASSERT_TRUE(file_util::CreateDirectory(Path(L"a/b/c")));
  EXPECT_TRUE(file_util::DirectoryExists(Path(L"a/b/c")));
  // Making a folder that already exists counts as success.
  EXPECT_TRUE(file_util::CreateDirectory(Path(L"a/b/c")));
  Touch(L"file");
  EXPECT_TRUE(file_util::PathExists(Path(L"file")));
  EXPECT_FALSE(file_util::DirectoryExists(Path(L"file")));
  // The parent is a file: the conflict is found there.
  EXPECT_FALSE(file_util::CreateDirectory(Path(L"file/sub")));
  EXPECT_FALSE(file_util::PathExists(Path(L"missing")));
}

TEST_F(FileUtilTest, DeleteTreesFilesAndMissingPaths) {
  ASSERT_TRUE(file_util::CreateDirectory(Path(L"tree/sub")));
  Touch(L"tree/x");
  Touch(L"tree/sub/y");
  // The read-only mark must not stop the recursive delete below.
  ASSERT_TRUE(SetFileAttributesW(Path(L"tree/sub/y").value().c_str(),
                                 FILE_ATTRIBUTE_READONLY));
  // A link inside the tree goes, what it leads to stays.
  ASSERT_TRUE(file_util::CreateDirectory(Path(L"outside")));
  Touch(L"outside/keep");
  ASSERT_EQ(0, symlink(Path(L"outside").AsUTF8().c_str(),
                       Path(L"tree/link").AsUTF8().c_str()));

  EXPECT_TRUE(file_util::Delete(Path(L"tree")));
  EXPECT_FALSE(file_util::PathExists(Path(L"tree")));
  EXPECT_TRUE(file_util::PathExists(Path(L"outside/keep")));
  EXPECT_TRUE(file_util::Delete(Path(L"outside/keep")));
  // A path that is already gone is a success, but a name of MAX_PATH characters is too long and
  // has to fail.
  EXPECT_TRUE(file_util::Delete(Path(L"does/not/exist")));
  EXPECT_FALSE(file_util::Delete(Path(std::wstring(MAX_PATH, L'x'))));
}

TEST_F(FileUtilTest, CopyAndMove) {
  Touch(L"a", "alpha");
  ASSERT_TRUE(file_util::CopyFile(Path(L"a"), Path(L"b")));
  file_util::FileInfo info;
  ASSERT_TRUE(file_util::GetFileInfo(Path(L"b"), &info));
  EXPECT_EQ(5, info.size);
  EXPECT_FALSE(info.is_directory);
  EXPECT_FALSE(info.last_modified.is_null());

  ASSERT_TRUE(file_util::CreateDirectory(Path(L"d/sub")));
  Touch(L"d/top", "1");
  Touch(L"d/sub/deep", "22");
  // Without recursion d/sub/deep is left out; the listing does recurse, so a copied one would show
  // up.
  ASSERT_TRUE(file_util::CopyDirectory(Path(L"d"), Path(L"flat"), false));
  EXPECT_EQ((std::set<std::wstring>{L"/top"}),
            Enumerate(Path(L"flat"), file_util::FileEnumerator::FILES));
  ASSERT_TRUE(file_util::CopyDirectory(Path(L"d"), Path(L"deep"), true));
  EXPECT_EQ((std::set<std::wstring>{L"/top", L"/sub/deep"}),
            Enumerate(Path(L"deep"), file_util::FileEnumerator::FILES));

  ASSERT_TRUE(file_util::Move(Path(L"d"), Path(L"moved")));
  EXPECT_FALSE(file_util::PathExists(Path(L"d")));
  ASSERT_TRUE(file_util::GetFileInfo(Path(L"moved/sub/deep"), &info));
  EXPECT_EQ(2, info.size);
  ASSERT_TRUE(file_util::Move(Path(L"a"), Path(L"b")));  // Replaces b.

  EXPECT_FALSE(file_util::Move(Path(L"missing"), Path(L"x")));
  // Read straight after the failed Move, before another file call can replace the code.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(file_util::GetFileInfo(Path(L"missing"), &info));
}

TEST_F(FileUtilTest, EnumeratorOrderAndTypes) {
  ASSERT_TRUE(file_util::CreateDirectory(Path(L"r/s1/t")));
  ASSERT_TRUE(file_util::CreateDirectory(Path(L"r/s2")));
  Touch(L"r/f1");
  Touch(L"r/s1/f2");
  Touch(L"r/s1/t/f3");
  Touch(L"r/s2/f4");
  // A link back to the root is listed but not entered.
  ASSERT_EQ(0, symlink(Path(L"r").AsUTF8().c_str(),
                       Path(L"r/s2/loop").AsUTF8().c_str()));

  FilePath root = Path(L"r");
  file_util::FileEnumerator files(root, true, file_util::FileEnumerator::FILES);
  std::vector<std::wstring> order;
  for (FilePath path = files.Next(); !path.empty(); path = files.Next())
    order.push_back(path.value().substr(root.value().size()));
  // Four also shows that r/s2/loop was not followed, as entering it would list f1 again.
  ASSERT_EQ(4u, order.size());
  // The root's own files come first; f3 comes after f2 (its folder is
  // entered after s1's files).
  EXPECT_EQ(L"/f1", order[0]);
  // Index of |name| in |order|. Just f2 and f3 are compared, which leaves the order of s1 and s2
  // open.
  auto position = [&order](const wchar_t* name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  EXPECT_LT(position(L"/s1/f2"), position(L"/s1/t/f3"));

  EXPECT_EQ((std::set<std::wstring>{L"/s1", L"/s2", L"/s1/t", L"/s2/loop"}),
            Enumerate(root, file_util::FileEnumerator::DIRECTORIES));
  std::set<std::wstring> with_dots =
      Enumerate(root, file_util::FileEnumerator::DIRECTORIES |
                          file_util::FileEnumerator::INCLUDE_DOT_DOT);
  EXPECT_EQ(1u, with_dots.count(L"/.."));
  EXPECT_EQ(1u, with_dots.count(L"/s1/.."));

  file_util::FileEnumerator pattern(root, true,
                                    file_util::FileEnumerator::FILES, L"f*");
  std::set<std::wstring> matched;
  for (FilePath path = pattern.Next(); !path.empty(); path = pattern.Next())
    matched.insert(path.BaseName().value());
  // f2, f3 and f4 match f* too, but their folders s1, s2 and t do not: the pattern also decides
  // which folders are entered.
  EXPECT_EQ((std::set<std::wstring>{L"f1"}), matched);

  file_util::FileEnumerator missing(Path(L"none"), true,
                                    file_util::FileEnumerator::FILES);
  // A root that does not exist gives the end marker, an empty path, at once.
  EXPECT_TRUE(missing.Next().empty());
}

}  // namespace
