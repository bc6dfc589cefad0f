/*
 * Checks file mappings through the public calls alone, with real memory and a real second process.
 * The first test follows one named mapping from creation through a second handle, a forked child
 * and the closing of its handles. The second covers requests that must fail, along with the last
 * error most of them leave. Each last error is read straight after the call it belongs to, since a
 * later call may replace it.
 */
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

TEST(FileMappingTest, NamedMappingIsSharedAndOpenedWithItsFirstSize) {
  const wchar_t kName[] = L"Local\\MappingTest";
  HANDLE first = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr,
                                    PAGE_READWRITE, 0, 8, kName);
  ASSERT_NE(nullptr, first);
  // Success sets the last error too; the second creation below is told apart only by this value.
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  auto* view = static_cast<unsigned char*>(
      MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  const unsigned char kZero[8] = {};
  EXPECT_EQ(0, memcmp(view, kZero, 8));

  // A second creation with another size opens the same 8 bytes.
  HANDLE second = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr,
                                     PAGE_READWRITE, 0, 4096, kName);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  // One byte more than the 8 the file has, although this handle was asked for with 4096.
  EXPECT_EQ(nullptr, MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 9));
  auto* other = static_cast<unsigned char*>(
      MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 8));
  ASSERT_NE(nullptr, other);
  view[4] = 0x5a;
  EXPECT_EQ(0x5a, other[4]);

  // Another process sees what this one wrote and writes back.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened afresh by name, so the child does not lean on the view it inherited through fork.
    HANDLE opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, kName);
    auto* bytes = static_cast<unsigned char*>(
        MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!bytes || bytes[4] != 0x5a)
      _exit(1);
    bytes[7] = 0x77;
    // _exit skips the exit handlers and buffered output that the child copied from the test
    // process.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(0x77, view[7]);

  // A view outlives its handle.
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(0x77, view[7]);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first call removed the view's entry, so the same address is now unknown.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(other));
  EXPECT_TRUE(CloseHandle(second));
}

TEST(FileMappingTest, Refusals) {
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE,
                                      L"Local\\NoSuchMapping"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // An unnamed mapping of size zero has nothing to take a size from.
  EXPECT_EQ(nullptr, CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr,
                                        PAGE_READWRITE, 0, 0, nullptr));
  HANDLE read_only = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr,
                                        PAGE_READONLY, 0, 16, nullptr);
  ASSERT_NE(nullptr, read_only);
  // The handle decides: a read-only mapping refuses a writable view but gives a readable one
  // below.
  EXPECT_EQ(nullptr, MapViewOfFile(read_only, FILE_MAP_WRITE, 0, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  void* view = MapViewOfFile(read_only, FILE_MAP_READ, 0, 0, 0);
  EXPECT_NE(nullptr, view);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(read_only));
  // The handle is looked up before anything else, so a closed one fails as invalid.
  EXPECT_EQ(nullptr, MapViewOfFile(read_only, FILE_MAP_READ, 0, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
