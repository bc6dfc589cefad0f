// A window watching its ancestors hears of every change to its place or
// visibility that happens above it, and of nothing else.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/user/window_test_util.h"

namespace platform {
namespace user {
namespace {

// Builds a small tree of recording windows, lets the innermost one watch its ancestors, and runs a
// table of changes against it. After each change the messages are pumped and the names of the
// windows that got the notice are compared with what the row expects. At the end the watch is
// stopped with message 0, and a handle that is no window is refused.
const UINT kAncestorNotice = WM_APP + 3;

TEST(AncestorWatchTest, ChangesAboveTheWatcherAreToldAndOthersAreNot) {
  RecordingWindows windows;
  HWND top = windows.Create("top", WS_POPUP | WS_VISIBLE, 0, {0, 0, 400, 300});
  HWND panel = windows.Create("panel", WS_CHILD | WS_VISIBLE, 0,
                              {10, 10, 300, 200}, top);
  HWND view =
      windows.Create("view", WS_CHILD | WS_VISIBLE, 0, {5, 5, 100, 100}, panel);
  HWND sibling =
      windows.Create("sibling", WS_CHILD | WS_VISIBLE, 0, {0, 0, 50, 50}, top);
  HWND other_top =
      windows.Create("other", WS_POPUP | WS_VISIBLE, 0, {0, 0, 100, 100});
  ASSERT_TRUE(PlatformWatchAncestors(view, kAncestorNotice));
  RecordingWindows::Pump();

  struct Case {
    const char* change;
    std::function<void()> act;
    bool told;
  };
  // The rows share the windows and build on each other, so their order matters: once the panel has
  // moved to other_top, the old top is no longer above the view and its move must go untold.
  const Case cases[] = {
      {"panel moved",
       [&] {
         // SWP_NOSIZE makes the two zeros count for nothing; only the place changes, from 10,10 to
         // 20,20.
         SetWindowPos(panel, nullptr, 20, 20, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       true},
      {"panel sized", [&] { MoveWindow(panel, 20, 20, 250, 150, TRUE); }, true},
      {"panel hidden", [&] { ShowWindow(panel, SW_HIDE); }, true},
      {"panel shown", [&] { ShowWindow(panel, SW_SHOWNA); }, true},
      {"top hidden", [&] { ShowWindow(top, SW_HIDE); }, true},
      {"top shown", [&] { ShowWindow(top, SW_SHOWNA); }, true},
      {"panel given another top", [&] { SetParent(panel, other_top); }, true},
      {"the old top moved", [&] { MoveWindow(top, 5, 5, 400, 300, TRUE); },
       false},
      {"a sibling of the panel moved",
       [&] { MoveWindow(sibling, 1, 1, 40, 40, TRUE); }, false},
      {"the view itself moved", [&] { MoveWindow(view, 6, 6, 100, 100, TRUE); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each row needs a log of its own, as the whole log is compared below.
    windows.Watch({kAncestorNotice});
    c.act();
    RecordingWindows::Pump();
    std::vector<std::string> expected;
    if (c.told)
      expected.push_back("view");
    // Only neighbouring repeats are folded: view, view becomes view, but a notice to another
    // window stays in the list and fails the row.
    std::vector<std::string> got;
    for (const Recorded& record : windows.log())
      got.push_back(record.window);
    // A change may come as more than one step (a hide and the hidden
    // window's place): told at least once, never to another window.
    got.erase(std::unique(got.begin(), got.end()), got.end());
    EXPECT_EQ(expected, got);
  }

  // Stopped: nothing more.
  ASSERT_TRUE(PlatformWatchAncestors(view, 0));
  windows.Watch({kAncestorNotice});
  // The panel is still the view's parent, so this move would be told if the watch were on.
  MoveWindow(panel, 30, 30, 250, 150, TRUE);
  RecordingWindows::Pump();
  EXPECT_TRUE(windows.log().empty());
  SetLastError(0);
  EXPECT_FALSE(
      PlatformWatchAncestors(reinterpret_cast<HWND>(0x1234), kAncestorNotice));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

}  // namespace
}  // namespace user
}  // namespace platform
