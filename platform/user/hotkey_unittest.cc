/*
 * Has two message windows compete for combinations and ids in the process-wide hot-key table, then
 * uses simulated presses to see which registration receives WM_HOTKEY.
 */
#include "platform/hotkey.h"

#include "gtest/gtest.h"
#include "platform/user.h"
#include "support/message_window.h"

namespace {

TEST(HotKeyTest, OneOwnerPerCombinationAndPerId) {
  HWND first = test_support::MakeMessageWindow();
  HWND second = test_support::MakeMessageWindow();
  ASSERT_TRUE(RegisterHotKey(first, 0xB01C, MOD_CONTROL | MOD_ALT, 'P'));
  // The same combination, whoever asks.
  EXPECT_FALSE(RegisterHotKey(second, 0xB01C, MOD_CONTROL | MOD_ALT, 'P'));
  EXPECT_EQ(static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED),
            GetLastError());
  // MOD_NOREPEAT is masked off before the table is compared, so this is still Ctrl+Alt+P, even
  // though id 1 is unused.
  EXPECT_FALSE(
      RegisterHotKey(second, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'P'));
  // The same id of the same window.
  EXPECT_FALSE(RegisterHotKey(first, 0xB01C, MOD_CONTROL, 'Q'));
  // Ids are compared per window, and the refused call above added no entry, so both the id and
  // Ctrl+Q are free for this window.
  EXPECT_TRUE(RegisterHotKey(second, 0xB01C, MOD_CONTROL, 'Q'));

  ASSERT_TRUE(PlatformSimulateHotKey(MOD_CONTROL | MOD_ALT, 'P'));
  MSG msg;
  // The press posts WM_HOTKEY, so it waits in the queue until taken here.
  ASSERT_TRUE(PeekMessageW(&msg, first, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
  EXPECT_EQ(static_cast<WPARAM>(0xB01C), msg.wParam);
  EXPECT_EQ(MAKELPARAM(MOD_CONTROL | MOD_ALT, 'P'), msg.lParam);

  EXPECT_TRUE(UnregisterHotKey(first, 0xB01C));
  EXPECT_FALSE(UnregisterHotKey(first, 0xB01C));
  EXPECT_EQ(static_cast<DWORD>(ERROR_HOTKEY_NOT_REGISTERED), GetLastError());
  EXPECT_FALSE(PlatformSimulateHotKey(MOD_CONTROL | MOD_ALT, 'P'));

  // A window's keys end with it.
  DestroyWindow(second);
  // Registering first drops entries of destroyed windows, which frees Ctrl+Q without an
  // UnregisterHotKey call.
  EXPECT_TRUE(RegisterHotKey(first, 2, MOD_CONTROL, 'Q'));
  EXPECT_TRUE(UnregisterHotKey(first, 2));
  DestroyWindow(first);
}

}  // namespace
