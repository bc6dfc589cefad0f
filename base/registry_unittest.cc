/*
 * Checks RegKey against a real store, with the configuration directory pointed at a temporary
 * folder for each test. One test follows the choice between creating and opening a key, including
 * the refusal to delete a key with subkeys. The other writes values of several types and lengths,
 * then reads them back through a table of expected codes and texts.
 */
#include "base/registry.h"

#include <stdlib.h>

#include <string>

#include "gtest/gtest.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace base {
namespace win {
namespace {

const wchar_t kKey[] = L"Software\\Qirvo\\RegKeyTest";

class RegKeyTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without its own folder.
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  // Must be declared before config_home_, whose initializer uses its path; destruction then runs
  // the other way round, with the folder last.
  test_support::TempFolder folder_;
  test_support::ScopedEnvironment config_home_{"XDG_CONFIG_HOME",
                                               folder_.path()};
};

TEST_F(RegKeyTest, AccessDecidesBetweenCreateAndOpen) {
  // Has to come before the writer: the key does not exist yet, and read access does not create it.
  RegKey reader(HKEY_CURRENT_USER, kKey, KEY_READ);
  EXPECT_FALSE(reader.Valid());
  RegKey writer(HKEY_CURRENT_USER, kKey, KEY_SET_VALUE);
  EXPECT_TRUE(writer.Valid());
  // KEY_ALL_ACCESS would create the key, so the null root alone is what leaves this object empty.
  RegKey none(nullptr, kKey, KEY_ALL_ACCESS);
  EXPECT_FALSE(none.Valid());
  std::wstring out = L"unchanged";
  EXPECT_EQ(ERROR_INVALID_HANDLE, none.ReadValue(L"x", &out));
  EXPECT_EQ(L"unchanged", out);

  DWORD disposition = 0;
  RegKey key;
  EXPECT_EQ(ERROR_SUCCESS,
            key.CreateWithDisposition(HKEY_CURRENT_USER, kKey, &disposition,
                                      KEY_ALL_ACCESS));
  // The writer above created the key, so this call finds it there.
  EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
  // Reuses the same object, which closes the parent key and then holds the new subkey.
  EXPECT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER,
                                      L"Software\\Qirvo\\"
                                      L"RegKeyTest\\Sub",
                                      KEY_ALL_ACCESS));
  RegKey parent(HKEY_CURRENT_USER, L"Software\\Qirvo", KEY_ALL_ACCESS);
  // The Sub key made above is what blocks this deletion.
  EXPECT_EQ(ERROR_ACCESS_DENIED, parent.DeleteKey(L"RegKeyTest"));
}

TEST_F(RegKeyTest, ReadValueRules) {
  RegKey key(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS);
  ASSERT_TRUE(key.Valid());
  setenv("QIRVO_TEST_ROOT", "/opt/root", 1);
  DWORD number = 7;
  ASSERT_EQ(ERROR_SUCCESS,
            key.WriteValue(L"number", &number, sizeof(number), REG_DWORD));
  // The backslash is ordinary text here: expansion replaces the variable and leaves the rest as it
  // is.
  std::wstring expand = L"%QIRVO_TEST_ROOT%\\a";
  ASSERT_EQ(ERROR_SUCCESS,
            key.WriteValue(L"expand", expand.c_str(),
                           static_cast<DWORD>((expand.size() + 1) * 2),
                           REG_EXPAND_SZ));
  // 1024 characters without a terminator just fill the buffer.
  std::wstring full(1024, L'f');
  ASSERT_EQ(ERROR_SUCCESS,
            key.WriteValue(L"full", full.c_str(), 1024 * 2, REG_SZ));
  // 1024 characters and a terminator make 1025 * 2 = 2050 bytes, two more than the read buffer
  // takes.
  ASSERT_EQ(ERROR_SUCCESS,
            key.WriteValueString(L"long", std::wstring(1024, L'x').c_str()));
  ASSERT_EQ(ERROR_SUCCESS, key.WriteValueString(L"text", L"播放 a"));

  struct Case {
    const wchar_t* name;
    LONG result;
    std::wstring text;  // what ReadValue leaves in the output
  } cases[] = {
      {L"text", ERROR_SUCCESS, L"播放 a"},
      {L"expand", ERROR_SUCCESS, L"/opt/root\\a"},
      {L"full", ERROR_SUCCESS, full},
      {L"long", ERROR_MORE_DATA, L"before"},
      {L"number", ERROR_CANTREAD, L"before"},
      {L"missing", ERROR_FILE_NOT_FOUND, L"before"},
  };
  for (const Case& c : cases) {
    // Set afresh for every row, so a failed read that touched the output would show up as a
    // changed text.
    std::wstring out = L"before";
    EXPECT_EQ(c.result, key.ReadValue(c.name, &out)) << c.name;
    EXPECT_EQ(c.text, out) << c.name;
  }
  unsetenv("QIRVO_TEST_ROOT");

  EXPECT_EQ(ERROR_SUCCESS, key.DeleteValue(L"text"));
  std::wstring out;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, key.ReadValue(L"text", &out));
}

}  // namespace
}  // namespace win
}  // namespace base
