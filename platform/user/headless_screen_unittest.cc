// The headless screen: composed pixels of normal, layered and shaped
// windows; clicks through transparent pixels; painting; the driven clock.

#include <vector>

#include "gtest/gtest.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/modules.h"
#include "platform/user/window_test_util.h"

namespace platform {
namespace user {
namespace {

DWORD ScreenPixel(int x, int y) {
  RECT r = {x, y, x + 1, y + 1};
  DWORD pixel = 0xDEADBEEF;
  EXPECT_TRUE(PlatformHeadlessReadScreen(&r, &pixel));
  return pixel;
}

// Fills a window's client area through its DC.
void Paint(HWND hwnd, COLORREF color) {
  HDC hdc = GetDC(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &client, brush);
  DeleteObject(brush);
  ReleaseDC(hwnd, hdc);
}

// A 32-bit top-down DIB in a memory DC, premultiplied ARGB.
struct Dib {
  Dib(int w, int h) : width(w) {
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<uint32_t*>(bits);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~Dib() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint32_t& at(int x, int y) { return pixels[y * width + x]; }

  int width;
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
  uint32_t* pixels;
};

TEST(HeadlessScreenTest, LayeredPerPixelAlphaComposesOverANormalWindow) {
  RecordingWindows windows;
  HWND below = windows.Create("below", WS_POPUP, 0, {0, 0, 40, 40});
  ShowWindow(below, SW_SHOWNOACTIVATE);
  Paint(below, RGB(0, 0, 200));  // Blue: 0x0000C8.

  HWND layered = windows.Create(
      "layered", WS_POPUP, WS_EX_LAYERED | WS_EX_TRANSPARENT, {10, 10, 30, 30});
  Dib dib(20, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x)
      dib.at(x, y) = 0;  // Fully transparent.
  }
  dib.at(0, 0) = 0xFFFF0000u;  // Opaque red.
  dib.at(1, 0) = 0x80800000u;  // Half-transparent red, premultiplied.
  dib.at(2, 0) = 0x40004000u;  // A quarter of green.
  POINT src = {0, 0}, dst = {10, 10};
  SIZE size = {20, 20};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, &dst, &size, dib.dc, &src,
                                  0, &blend, ULW_ALPHA));
  ShowWindow(layered, SW_SHOWNOACTIVATE);

  EXPECT_EQ(0xFF0000u, ScreenPixel(10, 10));
  // 0x80 red over blue 200: red 128, blue 200 * 127 / 255 = 100.
  EXPECT_EQ(0x800064u, ScreenPixel(11, 10));
  // 0x40 green over blue: green 64, blue 200 * 191 / 255 = 150.
  EXPECT_EQ(0x004096u, ScreenPixel(12, 10));
  EXPECT_EQ(0x0000C8u, ScreenPixel(20, 20));  // Transparent pixel.
  EXPECT_EQ(static_cast<DWORD>(PLATFORM_HEADLESS_DESKTOP_COLOR),
            ScreenPixel(100, 100));

  // A constant alpha scales every pixel: half of opaque red over blue.
  blend.SourceConstantAlpha = 128;
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, nullptr, dib.dc,
                                  &src, 0, &blend, ULW_ALPHA));
  EXPECT_EQ(0x800064u, ScreenPixel(10, 10));

  // A click on the click-through window reaches the window below.
  windows.Watch({WM_LBUTTONDOWN});
  ASSERT_TRUE(PlatformHeadlessClick(10, 10, VK_LBUTTON));
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{"below:WM_LBUTTONDOWN"}),
            windows.Names());

  // Without WS_EX_TRANSPARENT, an opaque pixel takes the click and a
  // transparent one passes it on.
  SetWindowLongPtrW(layered, GWL_EXSTYLE, WS_EX_LAYERED);
  // (The click above raised the window below.)
  SetWindowPos(layered, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  windows.Watch({WM_LBUTTONDOWN});
  PlatformHeadlessClick(10, 10, VK_LBUTTON);
  PlatformHeadlessClick(20, 20, VK_LBUTTON);
  RecordingWindows::Pump();
  EXPECT_EQ((std::vector<std::string>{"layered:WM_LBUTTONDOWN",
                                      "below:WM_LBUTTONDOWN"}),
            windows.Names());
}

TEST(HeadlessScreenTest, ALayeredWindowShowsOnlyWhatItWasGiven) {
  RecordingWindows windows;
  HWND hwnd = windows.Create("a", WS_POPUP, 0, {0, 0, 20, 20});
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  Paint(hwnd, RGB(255, 255, 255));
  EXPECT_EQ(0xFFFFFFu, ScreenPixel(5, 5));
  // Made layered: invisible (and not hit) until given content.
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, WS_EX_LAYERED);
  EXPECT_EQ(static_cast<DWORD>(PLATFORM_HEADLESS_DESKTOP_COLOR),
            ScreenPixel(5, 5));
  EXPECT_EQ(nullptr, WindowFromPoint(POINT{5, 5}));
  // A constant alpha over the window's own drawing.
  ASSERT_TRUE(SetLayeredWindowAttributes(hwnd, 0, 0x80, LWA_ALPHA));
  EXPECT_EQ(0x90A0B0u, ScreenPixel(5, 5));  // Half white, half desktop.
  EXPECT_EQ(hwnd, WindowFromPoint(POINT{5, 5}));
  // UpdateLayeredWindow is refused once the attributes were set.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(UpdateLayeredWindow(hwnd, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0, &blend, ULW_ALPHA));
  // Not layered any more: opaque again.
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, 0);
  EXPECT_EQ(0xFFFFFFu, ScreenPixel(5, 5));
}

TEST(HeadlessScreenTest, ShapesStackingAndHiding) {
  RecordingWindows windows;
  HWND back = windows.Create("back", WS_POPUP, 0, {0, 0, 40, 40});
  HWND front = windows.Create("front", WS_POPUP, 0, {0, 0, 40, 40});
  ShowWindow(back, SW_SHOWNOACTIVATE);
  ShowWindow(front, SW_SHOWNOACTIVATE);
  Paint(back, RGB(0, 255, 0));
  Paint(front, RGB(255, 0, 0));
  EXPECT_EQ(0xFF0000u, ScreenPixel(5, 5));
  // A shape: only the left half of the front window remains.
  ASSERT_TRUE(SetWindowRgn(front, CreateRectRgn(0, 0, 20, 40), TRUE));
  EXPECT_EQ(0xFF0000u, ScreenPixel(5, 5));
  EXPECT_EQ(0x00FF00u, ScreenPixel(30, 5));
  EXPECT_EQ(back, WindowFromPoint(POINT{30, 5}));
  // Restacked, then hidden.
  SetWindowPos(back, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(0x00FF00u, ScreenPixel(5, 5));
  ShowWindow(back, SW_HIDE);
  EXPECT_EQ(0xFF0000u, ScreenPixel(5, 5));
  // A child window is drawn over its parent, inside its client area.
  HWND child =
      windows.Create("child", WS_CHILD | WS_VISIBLE, 0, {2, 2, 6, 6}, front);
  Paint(child, RGB(0, 0, 255));
  EXPECT_EQ(0x0000FFu, ScreenPixel(3, 3));
  EXPECT_EQ(0xFF0000u, ScreenPixel(7, 7));
}

// A shape of several bands, two rectangles in one of them and a notch, on a
// window away from the screen's corner, shows exactly its own pixels: a
// normal window its drawing, a layered one its drawing at its alpha.
TEST(HeadlessScreenTest, AShapeOfSeveralBandsShowsExactlyItsPixels) {
  RecordingWindows windows;
  const RECT place = {13, 7, 33, 23};
  HWND back = windows.Create("back", WS_POPUP, 0, {0, 0, 60, 40});
  HWND front = windows.Create("front", WS_POPUP, 0, place);
  ShowWindow(back, SW_SHOWNOACTIVATE);
  ShowWindow(front, SW_SHOWNOACTIVATE);
  Paint(back, RGB(0, 255, 0));
  Paint(front, RGB(255, 0, 0));
  // Rounded-off corners and a hole in the middle band.
  HRGN shape = CreateRectRgn(2, 0, 18, 2);
  HRGN middle_left = CreateRectRgn(0, 2, 8, 14);
  HRGN middle_right = CreateRectRgn(11, 2, 20, 14);
  HRGN bottom = CreateRectRgn(3, 14, 17, 16);
  CombineRgn(shape, shape, middle_left, RGN_OR);
  CombineRgn(shape, shape, middle_right, RGN_OR);
  CombineRgn(shape, shape, bottom, RGN_OR);
  HRGN expected = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(expected, shape, nullptr, RGN_COPY);
  ASSERT_TRUE(SetWindowRgn(front, shape, TRUE));
  const struct {
    const char* name;
    BYTE alpha;
    DWORD inside;
  } kCases[] = {{"normal", 255, 0xFF0000u}, {"layered", 0x80, 0x807F00u}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    if (test.alpha != 255) {
      SetWindowLongPtrW(front, GWL_EXSTYLE, WS_EX_LAYERED);
      ASSERT_TRUE(SetLayeredWindowAttributes(front, 0, test.alpha, LWA_ALPHA));
    }
    for (int y = place.top - 1; y <= place.bottom; ++y) {
      for (int x = place.left - 1; x <= place.right; ++x) {
        const bool shown = x >= place.left && x < place.right &&
                           y >= place.top && y < place.bottom &&
                           PtInRegion(expected, x - place.left, y - place.top);
        ASSERT_EQ(shown ? test.inside : 0x00FF00u, ScreenPixel(x, y))
            << x << ", " << y;
      }
    }
  }
  DeleteObject(expected);
  DeleteObject(middle_left);
  DeleteObject(middle_right);
  DeleteObject(bottom);
}

TEST(HeadlessScreenTest, PaintingWaitsForAnEmptyQueueAndValidates) {
  RecordingWindows windows;
  HWND hwnd = windows.Create("a", WS_POPUP, 0, {0, 0, 100, 100});
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  RecordingWindows::Pump();
  RECT rect;
  EXPECT_FALSE(GetUpdateRect(hwnd, &rect, FALSE));
  RECT a = {10, 10, 20, 20}, b = {50, 40, 60, 45};
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, FALSE);
  ASSERT_TRUE(GetUpdateRect(hwnd, &rect, FALSE));
  RECT box = {10, 10, 60, 45};
  EXPECT_TRUE(EqualRect(&box, &rect));
  ValidateRect(hwnd, &b);
  ASSERT_TRUE(GetUpdateRect(hwnd, &rect, FALSE));
  EXPECT_TRUE(EqualRect(&a, &rect));

  // BeginPaint hands the update rectangle over and validates.
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  ASSERT_NE(nullptr, hdc);
  EXPECT_TRUE(EqualRect(&a, &ps.rcPaint));
  EXPECT_FALSE(ps.fErase);  // No erase was asked for.
  EndPaint(hwnd, &ps);
  EXPECT_FALSE(GetUpdateRect(hwnd, &rect, FALSE));
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, hwnd, WM_PAINT, WM_PAINT, PM_NOREMOVE));

  // Hidden windows do not paint.
  ShowWindow(hwnd, SW_HIDE);
  InvalidateRect(hwnd, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(hwnd, &rect, FALSE));
}

TEST(HeadlessScreenTest, TimersRunOnTheDrivenClock) {
  RecordingWindows windows;
  HWND hwnd = windows.Create("a", WS_POPUP, 0, {0, 0, 10, 10});
  windows.Watch({WM_TIMER});
  DWORD before = GetTickCount();
  ASSERT_NE(0u, SetTimer(hwnd, 7, 60000, nullptr));
  RecordingWindows::Pump();
  EXPECT_TRUE(windows.log().empty());
  PlatformAdvanceClock(60000);
  EXPECT_GE(GetTickCount() - before, 60000u);
  RecordingWindows::Pump();
  ASSERT_EQ(1u, windows.log().size());
  EXPECT_EQ(7u, windows.log()[0].wparam);
  KillTimer(hwnd, 7);
}

TEST(HeadlessScreenTest, MonitorsMetricsAndParameters) {
  RECT monitors[] = {{0, 0, 1280, 720}, {-800, 0, 0, 600}};
  RECT work[] = {{0, 0, 1280, 680}, {-800, 0, 0, 600}};
  ASSERT_TRUE(PlatformHeadlessSetMonitors(monitors, work, 2));
  EXPECT_EQ(1280, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(-800, GetSystemMetrics(SM_XVIRTUALSCREEN));
  EXPECT_EQ(2080, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  RECT area;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(680, area.bottom);
  HMONITOR left = MonitorFromPoint(POINT{-10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(nullptr, left);
  EXPECT_EQ(nullptr, MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONULL));
  EXPECT_EQ(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY),
            MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTOPRIMARY));
  EXPECT_EQ(left, MonitorFromPoint(POINT{-5000, 10}, MONITOR_DEFAULTTONEAREST));
  int count = 0;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT, LPARAM data) -> BOOL {
        ++*reinterpret_cast<int*>(data);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(2, count);
  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(3u, lines);
  EXPECT_EQ(4, GetSystemMetrics(SM_CXDRAG));
  EXPECT_NE(nullptr, LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(nullptr, LoadCursorW(nullptr, MAKEINTRESOURCEW(1)));
  // The desktop composition library is absent; callers fall back.
  EXPECT_EQ(nullptr, LoadLibraryW(L"dwmapi.dll"));
  ASSERT_TRUE(PlatformHeadlessSetMonitors(nullptr, nullptr, 0));
  EXPECT_EQ(1920, GetSystemMetrics(SM_CXSCREEN));
}

}  // namespace
}  // namespace user
}  // namespace platform
