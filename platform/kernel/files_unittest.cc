/*
 * Runs the file calls on real files in a temporary folder and checks their results together with
 * the last error they leave. The tests of files and folders share a fixture that turns short names
 * into wide paths and reads or writes small files through the same calls that are being tested.
 * Links, exact times and names that are not UTF-8 are set up with POSIX calls instead. The last
 * error has to be read straight after the call it belongs to, because a later call may replace it.
 * The path tests at the end do without the fixture.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "gtest/gtest.h"
#include "platform/file_size.h"
#include "platform/kernel.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

class FilesTest : public testing::Test {
 protected:
  // With an empty |dir_|, paths such as dir_ + "/f" would point into the root folder. A fatal
  // failure here keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  std::wstring Path(const std::string& name) const {
    return folder_.WidePath(name);
  }

  // CREATE_ALWAYS drops earlier content, so a test can call this again to reset a file. A failing
  // ASSERT leaves only this helper, not the test that called it.
  void WriteBytes(const std::string& name, const std::string& bytes) {
    HANDLE file = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), bytes.size(), &written, nullptr));
    ASSERT_EQ(bytes.size(), written);
    ASSERT_TRUE(CloseHandle(file));
  }

  // Gives "<missing>" for any failed open, so that a test can compare absence like content. It
  // reads once, up to 4096 bytes, which suits the short strings used here.
  std::string ReadBytes(const std::string& name) {
    HANDLE file = CreateFileW(Path(name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return "<missing>";
    std::string bytes(4096, '\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, &bytes[0], bytes.size(), &read, nullptr));
    CloseHandle(file);
    // Cut to the bytes really read; the padding zeros would otherwise spoil each comparison.
    bytes.resize(read);
    return bytes;
  }

  test_support::TempFolder folder_;
  // Must stay below |folder_|: members are initialized in the order they are declared, and this
  // one reads the other.
  const std::string dir_ = folder_.path();
};

TEST_F(FilesTest, CreateDispositionsAndErrors) {
  HANDLE file = CreateFileW(Path("a").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  // OPEN_ALWAYS succeeds either way, and only the last error tells a new file from one that was
  // there: ERROR_SUCCESS here, ERROR_ALREADY_EXISTS on the second open.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  ASSERT_TRUE(CloseHandle(file));

  file = CreateFileW(Path("a").c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                     0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  ASSERT_TRUE(CloseHandle(file));

  // The rows rely on the file "a" made above. A missing name in an existing folder gives
  // ERROR_FILE_NOT_FOUND, while a missing folder, or a file used as one, gives
  // ERROR_PATH_NOT_FOUND.
  struct {
    const char* name;
    DWORD disposition;
    DWORD flags;
    DWORD error;
  } const kFailures[] = {
      {"a", CREATE_NEW, 0, ERROR_FILE_EXISTS},
      {"missing", OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {"missing", TRUNCATE_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {"no/such/folder", OPEN_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {"a/below-a-file", OPEN_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {"", OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},  // The folder itself.
  };
  for (const auto& c : kFailures) {
    // Neighbouring rows expect the same code, so a value left by the row before could hide a call
    // that sets none.
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE,
              CreateFileW(Path(c.name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                          nullptr, c.disposition, c.flags, nullptr))
        << c.name;
    EXPECT_EQ(c.error, GetLastError()) << c.name;
  }
  // The folder that the last row failed to open does open once FILE_FLAG_BACKUP_SEMANTICS is
  // given.
  HANDLE folder =
      CreateFileW(Path("").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, folder);
  EXPECT_TRUE(CloseHandle(folder));
}

TEST_F(FilesTest, ReadWriteSeekAndClose) {
  HANDLE file = CreateFileW(Path("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(file, "0123456789", 10, &count, nullptr));

  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(10, size.QuadPart);
  EXPECT_EQ(10u, GetFileSize(file, nullptr));

  // Writing left the position at 10, so the test has to go back before it can read. Three bytes
  // from 4 are "456".
  EXPECT_EQ(4u, SetFilePointer(file, 4, nullptr, FILE_BEGIN));
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(file, buffer, 3, &count, nullptr));
  EXPECT_EQ(std::string("456"), std::string(buffer, count));
  // Two before the end of ten bytes is 8, leaving "89" to read although the buffer has room for
  // 16.
  EXPECT_EQ(8u, SetFilePointer(file, -2, nullptr, FILE_END));
  ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &count, nullptr));
  EXPECT_EQ(std::string("89"), std::string(buffer, count));
  // At the end: success with nothing read.
  ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &count, nullptr));
  EXPECT_EQ(0u, count);

  // The end is at 10, so -11 would land at -1.
  EXPECT_EQ(INVALID_SET_FILE_POINTER,
            SetFilePointer(file, -11, nullptr, FILE_END));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
  LONG high = 1;  // 4 GiB + 5: a sparse position past the end is allowed.
  // The target position is 1 * 2^32 + 5. The low half comes back as the result and the high half
  // through |high|.
  EXPECT_EQ(5u, SetFilePointer(file, 5, &high, FILE_BEGIN));
  EXPECT_EQ(1, high);

  LARGE_INTEGER distance, position;
  distance.QuadPart = 6;
  // Moves back from beyond 4 GiB to 6, where SetEndOfFile() then cuts the file. Of the ten digits
  // "012345" must remain.
  ASSERT_TRUE(SetFilePointerEx(file, distance, &position, FILE_BEGIN));
  EXPECT_EQ(6, position.QuadPart);
  ASSERT_TRUE(SetEndOfFile(file));
  ASSERT_TRUE(FlushFileBuffers(file));
  ASSERT_TRUE(CloseHandle(file));
  EXPECT_EQ("012345", ReadBytes("f"));

  // A closed handle is refused, not reused.
  EXPECT_FALSE(ReadFile(file, buffer, 1, &count, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(CloseHandle(file));
}

TEST_F(FilesTest, AttributesAndTimes) {
  WriteBytes("f", "12345");
  ASSERT_TRUE(CreateDirectoryW(Path("d").c_str(), nullptr));
  WriteBytes(".dot", "");

  // FILE_ATTRIBUTE_NORMAL stands alone: it is reported when no other attribute applies.
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL),
            GetFileAttributesW(Path("f").c_str()));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY),
            GetFileAttributesW(Path("d").c_str()));
  // Only the HIDDEN bit is tested, so other bits on a dot file would not fail this.
  EXPECT_TRUE(GetFileAttributesW(Path(".dot").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path("x").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  ASSERT_TRUE(SetFileAttributesW(
      Path("f").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            GetFileAttributesW(Path("f").c_str()));
  // The file is read-only at this point, and DeleteFileW() refuses a regular file whose owner has
  // no write permission.
  EXPECT_FALSE(DeleteFileW(Path("f").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  // Setting NORMAL must clear both bits from before, READONLY and HIDDEN.
  ASSERT_TRUE(SetFileAttributesW(Path("f").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL),
            GetFileAttributesW(Path("f").c_str()));

  // The first entry is the access time and the second the modification time, which is the one
  // checked below.
  struct timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, (dir_ + "/f").c_str(), times, 0));
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(
      GetFileAttributesExW(Path("f").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(5u, data.nFileSizeLow);
  EXPECT_EQ(0u, data.nFileSizeHigh);
  uint64_t write_time =
      static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
      data.ftLastWriteTime.dwLowDateTime;
  // FILETIME counts 100 ns steps from 1601, and 11644473600 is the number of seconds from there to
  // 1970. The 500 ns are 5 steps, which makes 128790414900000005 in all.
  EXPECT_EQ((1234567890ULL + 11644473600ULL) * 10000000ULL + 5, write_time);
  EXPECT_FALSE(
      GetFileAttributesExW(Path("x").c_str(), GetFileExInfoStandard, &data));
}

// The size alone answers as the full attribute query does, for every kind
// of entry a scan meets, a name that is not UTF-8 among them.
TEST_F(FilesTest, FileSizeAloneMatchesTheAttributeQuery) {
  WriteBytes("f", "12345");
  ASSERT_TRUE(CreateDirectoryW(Path("d").c_str(), nullptr));
  ASSERT_EQ(0, symlink((dir_ + "/f").c_str(), (dir_ + "/to_f").c_str()));
  // "gone" is never created, so this link has no target.
  ASSERT_EQ(0, symlink((dir_ + "/gone").c_str(), (dir_ + "/dangling").c_str()));
  // The byte 0xFF never occurs in UTF-8. The wide path below spells it U+DCFF, which is 0xDC00 +
  // 0xFF.
  const int bad = open((dir_ + "/b\xff").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(bad, 0);
  ASSERT_EQ(3, write(bad, "abc", 3));
  close(bad);
  const struct {
    std::wstring path;
    ULONGLONG size;
  } kCases[] = {
      {Path("f"), 5},
      {Path("d"), 0},
      {Path("to_f"), 5},
      // The link's own size: its target's path.
      {Path("dangling"), (dir_ + "/gone").size()},
      {Path("b") + static_cast<wchar_t>(0xDCFF), 3},
  };
  for (const auto& entry : kCases) {
    // Starts at 99 and not 0, so that a call which succeeds without storing a size fails the
    // folder row, where 0 is expected.
    ULONGLONG size = 99;
    ASSERT_TRUE(PlatformGetFileSize(entry.path.c_str(), &size));
    EXPECT_EQ(entry.size, size);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(
        GetFileAttributesExW(entry.path.c_str(), GetFileExInfoStandard, &data));
    // The shift binds tighter than '|', so the high half is moved up before the low half is merged
    // in.
    EXPECT_EQ(entry.size, static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 |
                              data.nFileSizeLow);
  }
  ULONGLONG size = 0;
  EXPECT_FALSE(PlatformGetFileSize(Path("missing").c_str(), &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // A missing result pointer must make the call fail, even for a file that exists.
  EXPECT_FALSE(PlatformGetFileSize(Path("f").c_str(), nullptr));
}

TEST_F(FilesTest, CopyMoveDelete) {
  WriteBytes("a", "first");
  WriteBytes("b", "second");

  // TRUE asks for failure when the target exists, and "b" does.
  EXPECT_FALSE(CopyFileW(Path("a").c_str(), Path("b").c_str(), TRUE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
  ASSERT_TRUE(CopyFileW(Path("a").c_str(), Path("b").c_str(), FALSE));
  EXPECT_EQ("first", ReadBytes("b"));
  ASSERT_TRUE(CopyFileW(Path("a").c_str(), Path("c").c_str(), TRUE));
  EXPECT_EQ("first", ReadBytes("c"));
  EXPECT_FALSE(CopyFileW(Path("missing").c_str(), Path("d").c_str(), FALSE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  // "b" holds "first" since the copy above. It gets different content again, so that the replacing
  // move further down has a visible effect.
  WriteBytes("b", "second");
  // Without MOVEFILE_REPLACE_EXISTING the move must refuse, and "a" has to survive for the next
  // call.
  EXPECT_FALSE(MoveFileExW(Path("a").c_str(), Path("b").c_str(), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  ASSERT_TRUE(MoveFileExW(Path("a").c_str(), Path("b").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ("first", ReadBytes("b"));
  EXPECT_EQ("<missing>", ReadBytes("a"));
  ASSERT_TRUE(MoveFileW(Path("b").c_str(), Path("e").c_str()));

  ASSERT_TRUE(DeleteFileW(Path("e").c_str()));
  EXPECT_FALSE(DeleteFileW(Path("e").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());

  // Nothing but the results is left beside them.
  std::set<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Path("*").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  do {
    std::wstring name = data.cFileName;
    // Narrowing one character at a time is enough here, because the names expected in this folder
    // are plain ASCII.
    names.insert(std::string(name.begin(), name.end()));
  } while (FindNextFileW(find, &data));
  // Read before FindClose(), which could change the last error.
  EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
  ASSERT_TRUE(FindClose(find));
  // "a" and "b" were moved away, "e" was deleted and "d" never came to be. A temporary name left
  // by CopyFileW() would show up as an extra entry.
  EXPECT_EQ((std::set<std::string>{".", "..", "c"}), names);
}

TEST_F(FilesTest, DeleteOnCloseWaitsForTheLastHandle) {
  HANDLE temp = CreateFileW(Path("temp").c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, temp);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(temp, "cached", 6, &written, nullptr));
  HANDLE copy = nullptr;
  // The duplicate is a second handle to the same open file, whereas |reader| below comes from an
  // open of its own.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), temp, GetCurrentProcess(),
                              &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  // A reader opened by name keeps the file too.
  HANDLE reader =
      CreateFileW(Path("temp").c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, reader);

  // Closing the handle that carries the delete flag, and then its duplicate, must not remove the
  // file while |reader| is open.
  ASSERT_TRUE(CloseHandle(temp));
  ASSERT_TRUE(CloseHandle(copy));
  char bytes[8] = {};
  DWORD read = 0;
  // Writing moved the position of |temp| to 6, but |reader| has its own and starts at 0, so it
  // sees all six bytes.
  ASSERT_TRUE(ReadFile(reader, bytes, sizeof(bytes), &read, nullptr));
  EXPECT_EQ("cached", std::string(bytes, read));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path("temp").c_str()));
  ASSERT_TRUE(CloseHandle(reader));
  // With the last of the three handles closed, the name must be gone.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path("temp").c_str()));

  // A read-only file is not given up for deletion.
  WriteBytes("kept", "kept");
  ASSERT_TRUE(
      SetFileAttributesW(Path("kept").c_str(), FILE_ATTRIBUTE_READONLY));
  // Only read access is requested, so the refusal must come from the delete flag and not from a
  // wish to write.
  EXPECT_EQ(
      INVALID_HANDLE_VALUE,
      CreateFileW(Path("kept").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_EQ("kept", ReadBytes("kept"));
}

TEST_F(FilesTest, Folders) {
  ASSERT_TRUE(CreateDirectoryW(Path("d").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(Path("d").c_str(), nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  // "x" does not exist, and only the last folder of a path is created.
  EXPECT_FALSE(CreateDirectoryW(Path("x/y").c_str(), nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

  // Gives "d" some content, so that removing it fails, and serves as the file that
  // RemoveDirectoryW() refuses next.
  WriteBytes("d/f", "");
  EXPECT_FALSE(RemoveDirectoryW(Path("d").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIR_NOT_EMPTY), GetLastError());
  EXPECT_FALSE(RemoveDirectoryW(Path("d/f").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
  EXPECT_FALSE(DeleteFileW(Path("d").c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

  // A link answers for itself and goes without its target.
  ASSERT_EQ(0, symlink((dir_ + "/d").c_str(), (dir_ + "/link").c_str()));
  // DIRECTORY comes from the target "d" and REPARSE_POINT from the link itself.
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY |
                               FILE_ATTRIBUTE_REPARSE_POINT),
            GetFileAttributesW(Path("link").c_str()));
  // DeleteFileW() refused "d" itself above, but it looks at the link without following it and so
  // removes just the link.
  ASSERT_TRUE(DeleteFileW(Path("link").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Path("link").c_str()));

  // Succeeds only if deleting the link left the target's content alone. The folder must be empty
  // before it can go.
  ASSERT_TRUE(DeleteFileW(Path("d/f").c_str()));
  ASSERT_TRUE(RemoveDirectoryW(Path("d").c_str()));
}

TEST_F(FilesTest, FindPatternsAndNames) {
  WriteBytes("Song.MP3", "abc");
  WriteBytes("b.mp3", "");
  WriteBytes("c.txt", "");
  // A name that is not UTF-8 comes back in a form that opens again.
  int fd = open((dir_ + "/bad\xff.mp3").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);

  std::set<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Path("*.mp3").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  do {
    names.insert(data.cFileName);
    // Checks one size inside the loop to show that the data belongs to the entry just named.
    if (std::wstring(data.cFileName) == L"Song.MP3") {
      EXPECT_EQ(3u, data.nFileSizeLow);
    }
  } while (FindNextFileW(find, &data));
  ASSERT_TRUE(FindClose(find));
  // "Song.MP3" matches "*.mp3" because case is ignored, "c.txt" does not match, and the byte 0xFF
  // appears as U+DCFF.
  EXPECT_EQ((std::set<std::wstring>{L"Song.MP3", L"b.mp3", L"bad\xDCFF.mp3"}),
            names);
  // The name is appended as wide text because Path() takes narrow strings. It is the form the
  // search returned, and it must find the file again.
  std::wstring bad = Path("") + L"bad\xDCFF.mp3";
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(bad.c_str()));

  // The folder exists but nothing in it matches, which is ERROR_FILE_NOT_FOUND. In the next search
  // the folder itself is missing, which is ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileW(Path("*.wma").c_str(), &data));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            FindFirstFileW(Path("none/*").c_str(), &data));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
  // |find| was closed above, and a second close must be refused.
  EXPECT_FALSE(FindClose(find));
}

TEST(FilePathsTest, FullPathNames) {
  // In the first row ".." takes back "b" and "." adds nothing, leaving a, c and d. The others
  // cover a kept final slash, ".." at the root and doubled slashes.
  struct {
    const wchar_t* input;
    const wchar_t* full;
  } const kCases[] = {
      {L"/a/b/../c/./d", L"/a/c/d"},
      {L"/a/b/", L"/a/b/"},
      {L"/../..", L"/"},
      {L"//a//b", L"/a/b"},
  };
  for (const auto& c : kCases) {
    wchar_t buffer[64];
    LPWSTR file_part = nullptr;
    DWORD length = GetFullPathNameW(c.input, 64, buffer, &file_part);
    EXPECT_EQ(std::wstring(c.full), std::wstring(buffer, length));
  }
  wchar_t small[3];
  // "/a/b/c" has 6 characters, so with the terminator 7 are needed and 3 are too few.
  EXPECT_EQ(7u, GetFullPathNameW(L"/a/b/c", 3, small, nullptr));

  wchar_t buffer[64];
  LPWSTR file_part = nullptr;
  ASSERT_EQ(6u, GetFullPathNameW(L"/x/y.z", 64, buffer, &file_part));
  // |file_part| points into |buffer|, just behind the last slash.
  EXPECT_STREQ(L"y.z", file_part);

  ULARGE_INTEGER available, total, free_bytes;
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"/tmp", &available, &total, &free_bytes));
  // The real figures depend on the machine, so only relations that hold on any disk are checked.
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(available.QuadPart, free_bytes.QuadPart);
}

TEST(FilePathsTest, TempPathFollowsTmpdir) {
  test_support::ScopedEnvironment tmpdir("TMPDIR", "/var/tmp");
  wchar_t buffer[64];
  // "/var/tmp" has 8 characters and gains a slash, which makes 9 without the terminator. The short
  // buffer below gets the size with it, 10.
  EXPECT_EQ(9u, GetTempPathW(64, buffer));
  EXPECT_STREQ(L"/var/tmp/", buffer);
  EXPECT_EQ(10u, GetTempPathW(4, buffer));
}

}  // namespace
