/*
 * Checks FormatMessageW and LocalFree end to end. The first test walks a table of flags, code,
 * language and size, and compares either the text and its length or the last error. The second
 * lets the call allocate the buffer, then gives it back.
 */
#include <string>

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

constexpr DWORD kSystem =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

TEST(FormatMessageTest, SystemTextsAndFailures) {
  struct Case {
    DWORD flags;
    DWORD code;
    DWORD language;
    DWORD size;
    const wchar_t* text;  // Null: fails with |error|.
    DWORD error;
  };
  // 0x40C has 0x0C as its primary language (the low ten bits), neither neutral nor English; 80
  // falls inside FORMAT_MESSAGE_MAX_WIDTH_MASK, which is refused before any text is looked up.
  const Case cases[] = {
      {kSystem, ERROR_ACCESS_DENIED, 0, 256, L"Access is denied.\r\n", 0},
      // A FACILITY_WIN32 HRESULT reads as its code.
      {kSystem, static_cast<DWORD>(E_ACCESSDENIED), 0, 256,
       L"Access is denied.\r\n", 0},
      {kSystem, static_cast<DWORD>(E_NOTIMPL), 0, 256, L"Not implemented.\r\n",
       0},
      {kSystem, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
       256, L"The file could not be found.\r\n", 0},
      // Exactly the text, its line break and the null.
      {kSystem, ERROR_ACCESS_DENIED, 0, 20, L"Access is denied.\r\n", 0},
      {kSystem, ERROR_ACCESS_DENIED, 0, 19, nullptr, ERROR_INSUFFICIENT_BUFFER},
      {kSystem, 0x2345, 0, 256, nullptr, ERROR_MR_MID_NOT_FOUND},
      {kSystem, ERROR_ACCESS_DENIED, 0x40C, 256, nullptr,
       ERROR_RESOURCE_LANG_NOT_FOUND},
      // Modules have no message table of their own.
      {FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
       ERROR_ACCESS_DENIED, 0, 256, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {kSystem | FORMAT_MESSAGE_FROM_HMODULE, ERROR_ACCESS_DENIED, 0, 256,
       L"Access is denied.\r\n", 0},
      {kSystem | 80, ERROR_ACCESS_DENIED, 0, 256, nullptr,
       ERROR_CALL_NOT_IMPLEMENTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " size " << c.size);
    wchar_t buffer[256];
    // Cleared so that an error left by an earlier row cannot satisfy this one.
    SetLastError(0);
    DWORD length = FormatMessageW(c.flags, nullptr, c.code, c.language, buffer,
                                  c.size, nullptr);
    if (c.text) {
      EXPECT_EQ(std::wstring(c.text), std::wstring(buffer));
      EXPECT_EQ(wcslen(c.text), length);
    } else {
      EXPECT_EQ(0u, length);
      EXPECT_EQ(c.error, GetLastError());
    }
  }
}

TEST(FormatMessageTest, AllocatedBufferIsFreedWithLocalFree) {
  LPWSTR text = nullptr;
  // With this flag the buffer argument is really the address of a pointer, and the size is only a
  // minimum: 0 still yields 27 characters here, 26 of text and the null.
  DWORD length = FormatMessageW(kSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                nullptr, ERROR_INVALID_HANDLE, 0,
                                reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  // Stops here on failure, since the next lines read through the pointer.
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(std::wstring(L"The handle is not valid.\r\n"), text);
  EXPECT_EQ(wcslen(text), length);
  EXPECT_EQ(nullptr, LocalFree(text));
}

}  // namespace
