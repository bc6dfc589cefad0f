// ScrollWindowEx: which pixels move, which stay, what becomes the update
// region, and children carried along.

#include "gtest/gtest.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/window_manager.h"

namespace platform {
namespace user {
namespace {

constexpr const wchar_t* kClass = L"QirvoScrollTestWindow";
// Top to bottom, so kBands[n] is the colour first found at y from n * 20 up to n * 20 + 20.
constexpr COLORREF kBands[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};

// Gives each test a freshly painted 90 by 60 window with an empty update region, so that whatever
// is invalid afterwards comes from the scroll under test.
class ScrollWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kClass;
    ASSERT_NE(0, RegisterClassExW(&wc));
    // A popup without a border has a client area as large as the window, so the rectangles in the
    // tests can count on exactly 90 by 60.
    hwnd_ = CreateWindowExW(0, kClass, L"scroll", WS_POPUP | WS_VISIBLE, 0, 0,
                            90, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd_);
    // Three horizontal bands, 20 pixels each, and nothing left to paint.
    HDC dc = GetDC(hwnd_);
    for (int band = 0; band < 3; ++band) {
      RECT r = {0, band * 20, 90, band * 20 + 20};
      HBRUSH brush = CreateSolidBrush(kBands[band]);
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
    ReleaseDC(hwnd_, dc);
    ValidateRect(hwnd_, nullptr);
  }
  void TearDown() override {
    // The window goes first, since a class cannot be unregistered while windows of it exist. Child
    // windows are destroyed along with it.
    DestroyWindow(hwnd_);
    UnregisterClassW(kClass, nullptr);
  }

  COLORREF PixelAt(int x, int y) {
    HDC dc = GetDC(hwnd_);
    COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(hwnd_, dc);
    return pixel;
  }

  HWND hwnd_ = nullptr;
};

TEST_F(ScrollWindowTest, ContentMovesAndTheUncoveredStripIsInvalid) {
  // The region has to exist beforehand: ScrollWindowEx copies its result into it and does not
  // create one.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  RECT update = {};
  EXPECT_EQ(SIMPLEREGION, ScrollWindowEx(hwnd_, 0, -20, nullptr, nullptr,
                                         region, &update, SW_INVALIDATE));
  // Everything moved up by 20, so y 5 shows what was at y 25 (green) and y 25 what was at y 45
  // (blue). No pixel landed on y 40 to 60, which is the update strip.
  EXPECT_EQ(kBands[1], PixelAt(45, 5));
  EXPECT_EQ(kBands[2], PixelAt(45, 25));
  EXPECT_EQ(0, update.left);
  EXPECT_EQ(40, update.top);
  EXPECT_EQ(90, update.right);
  EXPECT_EQ(60, update.bottom);
  RECT box = {};
  EXPECT_EQ(SIMPLEREGION, GetRgnBox(region, &box));
  EXPECT_EQ(update.top, box.top);
  EXPECT_EQ(update.right, box.right);
  RECT invalid = {};
  ASSERT_TRUE(GetUpdateRect(hwnd_, &invalid, FALSE));
  EXPECT_EQ(40, invalid.top);
  EXPECT_EQ(60, invalid.bottom);
  DeleteObject(region);

  // Without SW_INVALIDATE the strip is reported, not invalidated.
  ValidateRect(hwnd_, nullptr);
  // Moving down by 10 lands on y 10 to 60 and uncovers y 0 to 10.
  EXPECT_EQ(SIMPLEREGION, ScrollWindowEx(hwnd_, 0, 10, nullptr, nullptr,
                                         nullptr, &update, 0));
  EXPECT_EQ(0, update.top);
  EXPECT_EQ(10, update.bottom);
  EXPECT_FALSE(GetUpdateRect(hwnd_, &invalid, FALSE));
}

TEST_F(ScrollWindowTest, OnlyTheClipRectangleChanges) {
  // Left band of the red row moves right by 10 inside x 10..50; what leaves
  // the clip rectangle is gone, what lies outside it stays.
  HDC dc = GetDC(hwnd_);
  RECT mark = {10, 0, 20, 20};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &mark, white);
  DeleteObject(white);
  ReleaseDC(hwnd_, dc);
  RECT scroll = {10, 0, 50, 60};
  RECT update = {};
  // Shifted by 10, the area x 10..50 would land on 20..60; the clip cuts that to 20..50, which
  // leaves 10..20 uncovered.
  EXPECT_EQ(SIMPLEREGION, ScrollWindowEx(hwnd_, 10, 0, &scroll, &scroll,
                                         nullptr, &update, SW_INVALIDATE));
  // x 25 was x 15 before the move, inside the white mark.
  EXPECT_EQ(RGB(255, 255, 255), PixelAt(25, 5));
  EXPECT_EQ(kBands[0], PixelAt(55, 5));  // Outside the clip rectangle.
  EXPECT_EQ(10, update.left);
  EXPECT_EQ(20, update.right);
  // With no offset the pixels land on the whole area, so nothing is left to update.
  EXPECT_EQ(NULLREGION, ScrollWindowEx(hwnd_, 0, 0, nullptr, nullptr, nullptr,
                                       &update, SW_INVALIDATE));
  EXPECT_EQ(ERROR, ScrollWindowEx(nullptr, 0, 5, nullptr, nullptr, nullptr,
                                  nullptr, 0));
}

TEST_F(ScrollWindowTest, ChildrenInTheScrolledAreaMoveAlong) {
  HWND inside = CreateWindowExW(0, kClass, L"in", WS_CHILD | WS_VISIBLE, 5, 30,
                                10, 10, hwnd_, nullptr, nullptr, nullptr);
  HWND outside = CreateWindowExW(0, kClass, L"out", WS_CHILD | WS_VISIBLE, 70,
                                 30, 10, 10, hwnd_, nullptr, nullptr, nullptr);
  // The child at x 5..15 meets this area and the one at x 70..80 does not, so only the first
  // moves, from y 30 to 10.
  RECT scroll = {0, 0, 50, 60};
  ScrollWindowEx(hwnd_, 0, -20, &scroll, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE);
  RECT box;
  GetWindowRect(inside, &box);
  // GetWindowRect answers in screen coordinates; both corners are mapped to the parent's client
  // area to compare with the creation positions.
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&box), 2);
  EXPECT_EQ(10, box.top);
  GetWindowRect(outside, &box);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&box), 2);
  EXPECT_EQ(30, box.top);
}

}  // namespace
}  // namespace user
}  // namespace platform
