/*
 * Drives headless key input and the clipboard for tests, reporting failed key events and a failed
 * open for writing as test failures.
 */
#include "support/clipboard_keys.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/clipboard.h"
#include "platform/headless.h"

namespace test_support {

void PressChord(std::initializer_list<UINT> keys) {
  for (UINT key : keys)
    EXPECT_TRUE(PlatformHeadlessKey(key, TRUE));
  // Releasing in reverse keeps a modifier down until the keys pressed after it are up.
  std::vector<UINT> reversed(keys.begin(), keys.end());
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
    EXPECT_TRUE(PlatformHeadlessKey(*it, FALSE));
}

void PutOnClipboard(const std::wstring& text) {
  // Counts the terminating null, which readers of CF_UNICODETEXT rely on.
  size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(block), text.c_str(), bytes);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // On success the clipboard owns the block, so it is not freed here.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

std::wstring ClipboardText() {
  if (!OpenClipboard(nullptr))
    return L"<closed>";
  std::wstring text = L"<none>";
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    // Copied while locked, before the clipboard closes.
    text = static_cast<const WCHAR*>(GlobalLock(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

}  // namespace test_support
