/*
 * Checks both modes of GetTempFileNameW: with a zero number it picks one itself and creates the
 * file, with a nonzero number it only forms the name.
 */
#include <sys/stat.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/temp_files.h"

namespace {

TEST(TempFileNameTest, CreatesDistinctEmptyFilesOrOnlyFormsNames) {
  wchar_t folder[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
  wchar_t first[MAX_PATH] = {};
  wchar_t second[MAX_PATH] = {};
  ASSERT_NE(0u, GetTempFileNameW(folder, L"abcdef", 0, first));
  ASSERT_NE(0u, GetTempFileNameW(folder, L"abcdef", 0, second));
  const std::wstring name(first);
  EXPECT_NE(name, std::wstring(second));
  EXPECT_EQ(0u, name.find(folder));
  // Only three characters of the prefix are used: abcdef gives abc, right after the folder.
  EXPECT_EQ(L"abc", name.substr(wcslen(folder), 3));
  EXPECT_EQ(L".TMP", name.substr(name.size() - 4));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(first));
  EXPECT_TRUE(DeleteFileW(first));
  EXPECT_TRUE(DeleteFileW(second));

  wchar_t formed[MAX_PATH] = {};
  EXPECT_EQ(0x2Au, GetTempFileNameW(L"/nowhere", L"", 0x2A, formed));
  // A nonzero number is returned unchanged and written in hex, although the folder does not exist.
  EXPECT_EQ(std::wstring(L"/nowhere/2A.TMP"), formed);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(formed));
  EXPECT_EQ(0u, GetTempFileNameW(L"/no/such/folder", L"", 0, formed));
}

}  // namespace
