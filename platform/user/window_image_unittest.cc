// A top-level window's picture as a display backend presents it: the part
// asked for is written whole (the window, its children over it, nothing
// where neither shows), and what lies outside that part is left alone. A
// new picture, all zeroes, comes out the same.

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/user/window_image.h"

namespace platform {
namespace user {
namespace {

constexpr uint32_t kUntouched = 0x12345678u;
constexpr COLORREF kWindowColour = RGB(0x20, 0x40, 0x60);
constexpr COLORREF kChildColour = RGB(0xC0, 0x80, 0x10);
constexpr uint32_t kWindowPixel = 0xFF204060u;
constexpr uint32_t kChildPixel = 0xFFC08010u;

class WindowImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = kClass;
    ASSERT_NE(0, RegisterClassW(&window_class));
  }
  void TearDown() override { UnregisterClassW(kClass, nullptr); }

  static void Fill(HWND hwnd, COLORREF colour) {
    HDC dc = GetDC(hwnd);
    RECT all;
    GetClientRect(hwnd, &all);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
  }

  // A 40x30 window with a 10x8 child at (5, 4), composed in the part
  // |area| into a picture of the whole window that held |held|.
  std::vector<uint32_t> Compose(const RECT& area, bool shaped, uint32_t held) {
    HWND top = CreateWindowExW(0, kClass, L"top", WS_POPUP, 100, 50, kWidth,
                               kHeight, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, kClass, L"child", WS_CHILD | WS_VISIBLE, 5,
                                 4, 10, 8, top, nullptr, nullptr, nullptr);
    Fill(top, kWindowColour);
    Fill(child, kChildColour);
    if (shaped)
      SetWindowRgn(top, CreateRectRgn(0, 0, 20, 30), FALSE);
    std::vector<uint32_t> picture(kWidth * kHeight, held);
    EXPECT_TRUE(ComposeWindowImage(top, area, picture.data(), kWidth, kWidth,
                                   kHeight, held == 0));
    DestroyWindow(top);
    return picture;
  }

  static constexpr const wchar_t* kClass = L"QirvoWindowImageTest";
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 30;
};

TEST_F(WindowImageTest, TheAskedPartIsWrittenWholeAndNothingElse) {
  struct Case {
    const char* name;
    bool shaped;
    int x, y;
    uint32_t pixel;
  };
  const RECT area = {2, 3, 30, 20};
  const Case cases[] = {
      {"the window inside the part", false, 20, 10, kWindowPixel},
      {"the part's first pixel", false, 2, 3, kWindowPixel},
      {"the child over the window", false, 6, 5, kChildPixel},
      {"the child's last pixel", false, 14, 11, kChildPixel},
      {"left of the part", false, 1, 10, kUntouched},
      {"right of the part", false, 30, 10, kUntouched},
      {"below the part", false, 20, 20, kUntouched},
      {"inside the shape", true, 19, 10, kWindowPixel},
      {"the child inside the shape", true, 6, 5, kChildPixel},
      {"outside the shape, in the part", true, 20, 10, 0u},
      {"outside the shape and the part", true, 35, 10, kUntouched},
  };
  for (uint32_t held : {kUntouched, 0u}) {
    const std::vector<uint32_t> plain = Compose(area, false, held);
    const std::vector<uint32_t> shaped = Compose(area, true, held);
    for (const Case& c : cases) {
      const std::vector<uint32_t>& picture = c.shaped ? shaped : plain;
      const uint32_t expected = c.pixel == kUntouched ? held : c.pixel;
      EXPECT_EQ(expected, picture[c.y * kWidth + c.x])
          << c.name << ", over " << std::hex << held;
    }
  }
}

}  // namespace
}  // namespace user
}  // namespace platform
