// Device contexts and GDI objects: handles, selection, queries.

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/kernel.h"
#include "platform/sysinfo.h"
#include "platform/user.h"

namespace platform {
namespace gdi {
namespace {

TEST(DeviceContextTest, EveryDeviceIs96Dpi) {
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(screen);
  HDC memory = CreateCompatibleDC(screen);
  // The memory DC has to report the same resolution as the screen DC it was made from.
  for (HDC dc : {screen, memory}) {
    EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSX));
    EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSY));
  }
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), GetDeviceCaps(screen, HORZRES));
  EXPECT_EQ(32, GetDeviceCaps(screen, BITSPIXEL));
  EXPECT_EQ(OBJ_DC, GetObjectType(screen));
  EXPECT_EQ(OBJ_MEMDC, GetObjectType(memory));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(1, ReleaseDC(nullptr, screen));
}

TEST(DeviceContextTest, ClosedHandlesFailAsInvalid) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_TRUE(DeleteDC(dc));
  ASSERT_TRUE(DeleteObject(brush));
  // Cleared first, so that the error read below can only come from the DeleteDC that follows.
  SetLastError(0);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  // Failure is CLR_INVALID and not 0, because 0 is a valid previous colour (black).
  EXPECT_EQ(CLR_INVALID, SetTextColor(dc, 0));
  // A DC handle is not an object handle and the other way round.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(DeleteObject(other));
  // The brush was deleted above, so its handle no longer has a type.
  EXPECT_EQ(0u, GetObjectType(brush));
  DeleteDC(other);
}

TEST(DeviceContextTest, SelectionReturnsPreviousAndGuardsDeletion) {
  TestDib dib(4, 4);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The DC has had no brush selected by the test yet, so what comes back is the stock brush that
  // the DeviceContext constructor put there.
  HGDIOBJ stock = SelectObject(dib.dc(), red);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), stock);
  EXPECT_EQ(red, GetCurrentObject(dib.dc(), OBJ_BRUSH));
  // Documented: an object selected into a DC is not deleted.
  EXPECT_FALSE(DeleteObject(red));
  // Putting the stock brush back drops the selection count of the red one, which is what lets the
  // next DeleteObject succeed.
  EXPECT_EQ(red, SelectObject(dib.dc(), stock));
  EXPECT_TRUE(DeleteObject(red));
  // Stock objects survive DeleteObject.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(OBJ_BRUSH, GetObjectType(GetStockObject(BLACK_BRUSH)));

  // A bitmap lives in one memory DC at a time.
  HDC second = CreateCompatibleDC(nullptr);
  // The bitmap is still selected into the DC of dib, so its count is 1 and Select refuses it for
  // the second DC.
  EXPECT_EQ(nullptr, SelectObject(second, dib.bitmap()));
  EXPECT_FALSE(DeleteObject(dib.bitmap()));
  DeleteDC(second);
}

TEST(DeviceContextTest, GetObjectDescribesDibSections) {
  for (bool bottom_up : {false, true}) {
    TestDib dib(5, 3, bottom_up, 24);
    BITMAP bm = {};
    ASSERT_EQ(static_cast<int>(sizeof(bm)),
              GetObjectW(dib.bitmap(), sizeof(bm), &bm));
    EXPECT_EQ(5, bm.bmWidth);
    EXPECT_EQ(3, bm.bmHeight);       // positive either way
    EXPECT_EQ(16, bm.bmWidthBytes);  // 15 bytes padded to 4
    EXPECT_EQ(24, bm.bmBitsPixel);
    EXPECT_EQ(dib.bits(), bm.bmBits);
    DIBSECTION section = {};
    ASSERT_EQ(static_cast<int>(sizeof(section)),
              GetObjectW(dib.bitmap(), sizeof(section), &section));
    // The sign of biHeight keeps the row order, unlike bmHeight above.
    EXPECT_EQ(bottom_up ? 3 : -3, section.dsBmih.biHeight);
    // 3 rows of 16 bytes, padding included.
    EXPECT_EQ(48u, section.dsBmih.biSizeImage);
  }
  // With a null buffer GetObjectW returns the size it needs. The temporary TestDib lives until the
  // end of the full expression, so its bitmap is still valid during the call.
  EXPECT_EQ(static_cast<int>(sizeof(BITMAP)),
            GetObjectW(TestDib(1, 1).bitmap(), 0, nullptr));
}

TEST(DeviceContextTest, CompatibleBitmapFollowsTheSelectedBitmap) {
  // As documented: a fresh memory DC holds a 1x1 monochrome bitmap, so its
  // compatible bitmaps are monochrome; the screen's are colour.
  HDC memory = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(nullptr);
  struct {
    HDC dc;
    WORD bits;
  } cases[] = {{memory, 1}, {screen, 32}};
  for (const auto& c : cases) {
    HBITMAP bitmap = CreateCompatibleBitmap(c.dc, 8, 2);
    BITMAP bm = {};
    ASSERT_TRUE(GetObjectW(bitmap, sizeof(bm), &bm));
    EXPECT_EQ(c.bits, bm.bmBitsPixel);
    // Only DIB sections expose their pixels; a compatible bitmap reports no pointer.
    EXPECT_EQ(nullptr, bm.bmBits);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

TEST(DeviceContextTest, OriginsMoveDrawing) {
  TestDib dib(8, 8);
  // Starts at -1 so that the 0 expected below proves the call wrote the old origin.
  POINT previous = {-1, -1};
  ASSERT_TRUE(SetViewportOrgEx(dib.dc(), 4, 2, &previous));
  EXPECT_EQ(0, previous.x);
  ASSERT_TRUE(SetWindowOrgEx(dib.dc(), 1, 1, nullptr));
  // With window origin (1, 1) and viewport origin (4, 2), x becomes 1 - 1 + 4 = 4 and y becomes 1
  // - 1 + 2 = 2.
  RECT r = {1, 1, 2, 2};  // device (4, 2)
  FillRect(dib.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(0x00FFFFFFu, dib.At(4, 2));
  // Where the pixel would have landed had the origins been ignored.
  EXPECT_EQ(0u, dib.At(1, 1));
  POINT origin;
  // Offsets add to the origin already set: (4, 2) + (1, 1) = (5, 3).
  ASSERT_TRUE(OffsetViewportOrgEx(dib.dc(), 1, 1, nullptr));
  ASSERT_TRUE(GetViewportOrgEx(dib.dc(), &origin));
  EXPECT_EQ(5, origin.x);
  EXPECT_EQ(3, origin.y);
}

TEST(DeviceContextTest, WindowDcDrawsIntoTheWindowsSurface) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"gdi_test_window";
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, L"gdi_test_window", L"", WS_POPUP, 0, 0, 30,
                              20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  HDC dc = GetDC(hwnd);
  ASSERT_TRUE(dc);
  EXPECT_EQ(30, GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(20, GetDeviceCaps(dc, VERTRES));
  // The last pixel of a 30x20 surface, so a surface that is one too small in either direction
  // fails here.
  SetPixel(dc, 29, 19, RGB(1, 2, 3));
  EXPECT_EQ(RGB(1, 2, 3), GetPixel(dc, 29, 19));
  // Released by its window only.
  EXPECT_EQ(0, ReleaseDC(nullptr, dc));
  EXPECT_EQ(1, ReleaseDC(hwnd, dc));
  DestroyWindow(hwnd);
}

TEST(DeviceContextTest, MulDivRoundsHalfAwayFromZero) {
  // 10 * 96 / 72 = 13.33 gives 13, and 5 * 1 / 2 = 2.5 gives 3, or -3 when one sign is flipped. A
  // zero denominator gives -1, and so does 0x7FFFFFFF * 2, whose result does not fit an int.
  struct {
    int number, numerator, denominator, expected;
  } cases[] = {
      {10, 96, 72, 13},       {-10, 96, 72, -13}, {5, 1, 2, 3},
      {-5, 1, 2, -3},         {5, 1, -2, -3},     {1, 1, 0, -1},
      {0x7FFFFFFF, 2, 1, -1}, {9, 1440, 96, 135},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, MulDiv(c.number, c.numerator, c.denominator))
        << c.number << "*" << c.numerator << "/" << c.denominator;
  }
}

}  // namespace
}  // namespace gdi
}  // namespace platform
