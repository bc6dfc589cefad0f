// Global memory blocks and the clipboard on the headless backend: blocks
// and their handles, the clipboard's opening rules and ownership of blocks,
// format names, and the bytes of a CF_HDROP block.

#include "platform/clipboard.h"

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace {

HGLOBAL Text(const std::wstring& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(block);
  return block;
}

std::wstring TextOf(HANDLE block) {
  auto* chars = static_cast<const WCHAR*>(GlobalLock(block));
  std::wstring text = chars ? chars : L"";
  GlobalUnlock(block);
  return text;
}

TEST(GlobalMemoryTest, BlocksKeepTheirSizeLocksAndHandles) {
  HGLOBAL zeroed = GlobalAlloc(GHND, 64);
  ASSERT_TRUE(zeroed);
  EXPECT_EQ(64u, GlobalSize(zeroed));
  auto* bytes = static_cast<BYTE*>(GlobalLock(zeroed));
  ASSERT_TRUE(bytes);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(0, bytes[i]);
  // Two locks: the first unlock leaves it locked, the second does not.
  GlobalLock(zeroed);
  EXPECT_TRUE(GlobalUnlock(zeroed));
  EXPECT_FALSE(GlobalUnlock(zeroed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  EXPECT_FALSE(GlobalUnlock(zeroed));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_LOCKED), GetLastError());
  EXPECT_EQ(nullptr, GlobalFree(zeroed));

  // An empty block still has a handle of its own.
  HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(0u, GlobalSize(empty));
  EXPECT_EQ(nullptr, GlobalFree(empty));

  // Memory that is not a block is refused, not freed.
  alignas(16) static BYTE not_a_block[64] = {};
  EXPECT_EQ(not_a_block + 32, GlobalFree(not_a_block + 32));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, GlobalLock(nullptr));
}

TEST(ClipboardTest, SetAndGetWithinTheProcess) {
  DWORD sequence = GetClipboardSequenceNumber();
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Setting needs the opener to have emptied it.
  HGLOBAL early = Text(L"early");
  EXPECT_EQ(nullptr, SetClipboardData(CF_UNICODETEXT, early));
  GlobalFree(early);
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL text = Text(L"héllo 世界");
  EXPECT_EQ(text, SetClipboardData(CF_UNICODETEXT, text));
  // A second block of the same format replaces (and frees) the first.
  HGLOBAL replaced = Text(L"second");
  EXPECT_EQ(replaced, SetClipboardData(CF_UNICODETEXT, replaced));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_NE(sequence, GetClipboardSequenceNumber());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
  // Reading needs the clipboard open.
  EXPECT_EQ(nullptr, GetClipboardData(CF_UNICODETEXT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(L"second", TextOf(GetClipboardData(CF_UNICODETEXT)));
  EXPECT_EQ(nullptr, GetClipboardData(CF_HDROP));

  // Another thread cannot open it meanwhile.
  BOOL other = TRUE;
  DWORD error = 0;
  std::thread([&] {
    other = OpenClipboard(nullptr);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), error);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
}

TEST(ClipboardTest, RegisteredFormatsAreSharedByName) {
  UINT control = RegisterClipboardFormatW(L"CONTROL");
  EXPECT_GE(control, 0xC000u);
  EXPECT_EQ(control, RegisterClipboardFormatW(L"control"));
  EXPECT_NE(control, RegisterClipboardFormatW(L"Other"));
  EXPECT_EQ(0u, RegisterClipboardFormatW(L""));
}

TEST(ClipboardTest, FileListsCrossAsDropFiles) {
  // A CF_HDROP block as a program builds it: the 20-byte header, then
  // UTF-16LE names (the second outside the basic plane), the empty name.
  const std::vector<std::wstring> names = {L"/music/a.mp3",
                                           L"/m/\U0001F3B5.ogg"};
  std::string payload;
  for (const std::wstring& name : names) {
    payload += PlatformWideToUtf16LEString(name);
    payload.append(2, '\0');
  }
  payload.append(2, '\0');
  HGLOBAL drop = GlobalAlloc(GHND, 20 + payload.size());
  auto* bytes = static_cast<BYTE*>(GlobalLock(drop));
  bytes[0] = 20;  // pFiles
  bytes[16] = 1;  // fWide
  memcpy(bytes + 20, payload.data(), payload.size());
  GlobalUnlock(drop);

  EXPECT_EQ(2u, DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  WCHAR name[64];
  EXPECT_EQ(names[1].size(), DragQueryFileW(drop, 1, nullptr, 0));
  EXPECT_EQ(names[1].size(), DragQueryFileW(drop, 1, name, 64));
  EXPECT_EQ(names[1], std::wstring(name));
  // A short buffer gets what fits, terminated.
  EXPECT_EQ(3u, DragQueryFileW(drop, 0, name, 4));
  EXPECT_EQ(L"/mu", std::wstring(name));
  EXPECT_EQ(0u, DragQueryFileW(drop, 2, name, 64));

  // The clipboard keeps the block as given.
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(drop, SetClipboardData(CF_HDROP, drop));
  ASSERT_TRUE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_HDROP);
  ASSERT_EQ(20 + payload.size(), GlobalSize(got));
  EXPECT_EQ(0, memcmp(static_cast<BYTE*>(GlobalLock(got)) + 20, payload.data(),
                      payload.size()));
  GlobalUnlock(got);
  ASSERT_TRUE(CloseClipboard());

  // Names running past the block's end are not read beyond it.
  HGLOBAL cut = GlobalAlloc(GHND, 24);
  auto* cut_bytes = static_cast<BYTE*>(GlobalLock(cut));
  cut_bytes[0] = 20;
  cut_bytes[16] = 1;
  cut_bytes[20] = 'a';
  cut_bytes[22] = 'b';
  GlobalUnlock(cut);
  EXPECT_EQ(0u, DragQueryFileW(cut, 0xFFFFFFFF, nullptr, 0));
  GlobalFree(cut);
}

}  // namespace
