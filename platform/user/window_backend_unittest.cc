// What the window code tells its backend: top-level windows as they are
// created, renamed, restyled and destroyed, shown on the headless screen.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/backend/headless/headless_window_backend.h"
#include "platform/user.h"
#include "platform/window_manager.h"

namespace platform {
namespace backend {
namespace {

class WindowBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kClass;
    ASSERT_NE(0, RegisterClassExW(&wc));
    SetWindowBackendForTesting(&screen_);
  }
  void TearDown() override {
    SetWindowBackendForTesting(nullptr);
    UnregisterClassW(kClass, nullptr);
  }

  HWND Create(const wchar_t* title, HWND parent, DWORD style) {
    return CreateWindowExW(0, kClass, title, style, 10, 20, 300, 200, parent,
                           nullptr, nullptr, nullptr);
  }

  static constexpr const wchar_t* kClass = L"QirvoBackendTestWindow";
  HeadlessWindowBackend screen_;
};

TEST_F(WindowBackendTest, HeadlessWithoutADisplay) {
  SetWindowBackendForTesting(nullptr);
  EXPECT_STREQ("headless", CurrentWindowBackend().name());
}

TEST_F(WindowBackendTest, TopLevelWindowsReachTheScreen) {
  HWND main = Create(L"Main", nullptr, WS_OVERLAPPED);
  ASSERT_TRUE(main);
  // Child and message-only windows are the window code's own business.
  HWND child = Create(L"Child", main, WS_CHILD);
  HWND hidden = Create(L"Hidden", HWND_MESSAGE, 0);
  ASSERT_TRUE(child && hidden);
  HWND second = Create(L"Second", nullptr, WS_OVERLAPPED);

  std::vector<WindowPresentation> shown = screen_.Screen();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(second, shown[0].hwnd);  // Newest on top.
  EXPECT_EQ(main, shown[1].hwnd);
  EXPECT_EQ(L"Main", shown[1].title);
  EXPECT_EQ(std::wstring(kClass), shown[1].class_name);
  EXPECT_EQ(10, shown[1].rect.left);
  EXPECT_EQ(20, shown[1].rect.top);
  EXPECT_EQ(310, shown[1].rect.right);
  EXPECT_EQ(220, shown[1].rect.bottom);

  ASSERT_TRUE(SetWindowTextW(main, L"Renamed"));
  SetWindowLongPtrW(main, GWL_STYLE, WS_OVERLAPPED | WS_VISIBLE);
  WindowPresentation window;
  ASSERT_TRUE(screen_.Find(main, &window));
  EXPECT_EQ(L"Renamed", window.title);
  EXPECT_EQ(static_cast<DWORD>(WS_OVERLAPPED | WS_VISIBLE), window.style);
  // A child's title is not the screen's.
  ASSERT_TRUE(SetWindowTextW(child, L"Other"));
  ASSERT_TRUE(screen_.Find(main, &window));
  EXPECT_EQ(L"Renamed", window.title);

  ASSERT_TRUE(DestroyWindow(main));
  EXPECT_FALSE(screen_.Find(main, &window));
  ASSERT_TRUE(DestroyWindow(hidden));
  ASSERT_TRUE(DestroyWindow(second));
  EXPECT_TRUE(screen_.Screen().empty());
}

// Counts what a display backend would present.
class CountingBackend : public WindowBackend {
 public:
  const char* name() const override { return "counting"; }
  void WindowCreated(const WindowPresentation&) override {}
  void WindowDestroyed(HWND) override {}
  void WindowTitleChanged(HWND, const std::wstring&) override {}
  void WindowStyleChanged(HWND, DWORD, DWORD) override {}
  void WindowChanged(const WindowPresentation& window) override {
    last_rect = window.rect;
  }
  void StackChanged(const std::vector<HWND>& topmost_first) override {
    stack = topmost_first;
  }
  void ContentChanged(HWND) override { ++presents; }

  int presents = 0;
  RECT last_rect = {};
  std::vector<HWND> stack;
};

TEST_F(WindowBackendTest, MovesStackingAndNewPixelsReachTheBackend) {
  CountingBackend counting;
  SetWindowBackendForTesting(&counting);
  HWND a = Create(L"A", nullptr, WS_POPUP);
  HWND b = Create(L"B", nullptr, WS_POPUP);
  MoveWindow(a, 5, 6, 70, 80, TRUE);
  EXPECT_EQ(5, counting.last_rect.left);
  EXPECT_EQ(86, counting.last_rect.bottom);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_FALSE(counting.stack.empty());
  EXPECT_EQ(a, counting.stack.front());
  // Drawing into a window DC, painting, and layered content each present.
  ReleaseDC(a, GetDC(a));
  EXPECT_EQ(1, counting.presents);
  ShowWindow(a, SW_SHOWNOACTIVATE);
  PAINTSTRUCT ps;
  BeginPaint(a, &ps);
  EndPaint(a, &ps);
  EXPECT_EQ(2, counting.presents);
  DestroyWindow(a);
  DestroyWindow(b);
  SetWindowBackendForTesting(&screen_);
}

}  // namespace
}  // namespace backend
}  // namespace platform
