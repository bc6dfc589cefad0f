// The X11 backend on a virtual display of the test's own: windows shown
// with the pixels painted into them, layered and shaped windows, the window
// manager's hints, stacking, monitors, and a person's mouse and keys
// injected with XTest arriving as the layer's messages.

#include "platform/backend/x11/x11_window_backend.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/backend/headless/headless_window_backend.h"
#include "platform/clipboard.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/headless.h"
#include "platform/hotkey.h"
#include "platform/input.h"
#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/user/window_image.h"
#include "platform/user/window_test_util.h"
#include "platform/window_manager.h"
#include "support/fake_system_tray.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/scoped_environment.h"
#include "support/screenshot.h"
#include "support/thread_wakeups.h"
#include "support/xembed_tray.h"
#include "support/xvfb.h"

// X11's headers after the layer's (their macros break other headers).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform {
namespace backend {
namespace {

using user::RecordingWindows;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// A premultiplied 32-bit picture, handed to layered windows as their frame.
class LayeredFrame {
 public:
  LayeredFrame(int width, int height) : dib_(width, height) {}

  bool ok() const { return dib_.bits() != nullptr; }
  void Set(int x, int y, uint32_t argb) { dib_.Set(x, y, argb); }
  void Fill(uint32_t argb) { dib_.Fill(argb); }
  // The picture as |window|'s frame, at its own size.
  bool Present(HWND window) {
    return Present(window, {dib_.width(), dib_.height()}, 255);
  }
  // Its top-left |size| as |window|'s frame, at the constant |alpha|.
  bool Present(HWND window, SIZE size, BYTE alpha) {
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
    return UpdateLayeredWindow(window, nullptr, nullptr, &size, dib_.dc(),
                               &origin, 0, &blend, ULW_ALPHA) != FALSE;
  }

 private:
  platform::gdi::TestDib dib_;
};

// The blue test picture as a notification icon of |window|, calling back
// with |callback| unless it is 0; hIcon is null when the picture did not
// load.
NOTIFYICONDATAW BlueNotificationIcon(HWND window, UINT callback) {
  std::vector<uint8_t> png =
      test_support::ReadFileBytes(std::string(QIRVO_SOURCE_DIR) +
                                  "/platform/gdi/testdata/icon_blue_32.png");
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uFlags = NIF_ICON | NIF_TIP | (callback ? NIF_MESSAGE : 0);
  data.uCallbackMessage = callback;
  data.hIcon = CreateIconFromImageBytes(png.data(), png.size(), TRUE, 0, 0);
  wcscpy(data.szTip, L"Qirvo");
  return data;
}

class X11BackendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ =
        test_support::Xvfb::Start(kScreenWidth, kScreenHeight, &why_).release();
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    if (!xvfb_)
      GTEST_SKIP() << "no virtual display: " << why_;
    backend_ = X11WindowBackend::Open(xvfb_->display());
    ASSERT_TRUE(backend_);
    SetWindowBackendForTesting(backend_.get());
    peer_ = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_TRUE(peer_);
    windows_ = std::make_unique<RecordingWindows>();
  }

  void TearDown() override {
    if (!saved_locale_.empty())
      setlocale(LC_CTYPE, saved_locale_.c_str());
    modifiers_.reset();
    windows_.reset();
    if (peer_)
      XCloseDisplay(peer_);
    SetWindowBackendForTesting(nullptr);
    backend_.reset();
  }

  // Opens the backend anew in a UTF-8 locale with Xlib's own input method:
  // the method is opened with the backend, in the locale of then. The
  // locale and XMODIFIERS go back at TearDown. Skips the test when the
  // system has no C.UTF-8 locale; callers return on a skip or a failure.
  void ReopenWithXlibInputMethod() {
    saved_locale_ = setlocale(LC_CTYPE, nullptr);
    if (!setlocale(LC_CTYPE, "C.UTF-8")) {
      saved_locale_.clear();
      GTEST_SKIP() << "no C.UTF-8 locale";
    }
    modifiers_ =
        std::make_unique<test_support::ScopedEnvironment>("XMODIFIERS");
    SetWindowBackendForTesting(nullptr);
    backend_ = X11WindowBackend::Open(xvfb_->display());
    ASSERT_TRUE(backend_);
    SetWindowBackendForTesting(backend_.get());
  }

  // Fills the window's client area through its DC (shown at once).
  static void Fill(HWND hwnd, const RECT& rect, COLORREF colour) {
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
  }

  // The display's pixel at a root point, 0xRRGGBB.
  uint32_t Pixel(int x, int y) {
    backend_->Sync();
    XImage* image = XGetImage(peer_, DefaultRootWindow(peer_), x, y, 1, 1,
                              AllPlanes, ZPixmap);
    if (!image)
      return 0xDEADBEEF;
    uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  // The display's pixels of a root area, 0xRRGGBB row by row.
  std::vector<uint32_t> Pixels(const RECT& area) {
    backend_->Sync();
    std::vector<uint32_t> pixels;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    XImage* image = XGetImage(peer_, DefaultRootWindow(peer_), area.left,
                              area.top, width, height, AllPlanes, ZPixmap);
    if (!image)
      return pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) &
                         0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
  }

  bool Logged(UINT message) {
    for (const user::Recorded& r : windows_->log()) {
      if (r.message == message)
        return true;
    }
    return false;
  }

  bool KeyDownLogged(UINT vk) {
    for (const user::Recorded& r : windows_->log()) {
      if (r.message == WM_KEYDOWN && r.wparam == vk)
        return true;
    }
    return false;
  }

  void Click(int x, int y) {
    XTestFakeMotionEvent(peer_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
    XSync(peer_, False);
  }

  // Presses |keys| in order, then lets them go in reverse.
  void Chord(const std::vector<KeySym>& keys) {
    for (KeySym key : keys)
      XTestFakeKeyEvent(peer_, XKeysymToKeycode(peer_, key), True, CurrentTime);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
      XTestFakeKeyEvent(peer_, XKeysymToKeycode(peer_, *it), False,
                        CurrentTime);
    XSync(peer_, False);
  }

  // An X property of |window| as 32-bit items.
  std::vector<long> Property(unsigned long window, const char* name) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(peer_, window, XInternAtom(peer_, name, False), 0,
                           64, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32) {
      const long* values = reinterpret_cast<const long*>(data);
      out.assign(values, values + items);
    }
    if (data)
      XFree(data);
    return out;
  }

  bool HasAtom(unsigned long window, const char* property, const char* atom) {
    long wanted = static_cast<long>(XInternAtom(peer_, atom, False));
    for (long value : Property(window, property)) {
      if (value == wanted)
        return true;
    }
    return false;
  }

  // Runs |command| (a shell line) against the test's display; its output.
  std::string RunOnDisplay(const std::string& command) {
    return test_support::CommandOutput("DISPLAY=" + xvfb_->display() + " " +
                                       command);
  }

  // xclip (the Debian package) takes the clipboard with |bytes| of |type|;
  // returns once the server names another owner than |before|.
  bool OtherClientCopies(const std::string& bytes, const char* type) {
    Atom clipboard = XInternAtom(peer_, "CLIPBOARD", False);
    ::Window before = XGetSelectionOwner(peer_, clipboard);
    std::string file = std::string(getenv("TMPDIR")) + "/copied";
    FILE* out = fopen(file.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    RunOnDisplay(std::string("xclip -i -selection clipboard -t ") + type + " " +
                 file + " >/dev/null 2>&1");
    // xclip hands the selection to a process of its own in the background.
    return RecordingWindows::PumpUntil([&] {
      ::Window now = XGetSelectionOwner(peer_, clipboard);
      return now && now != before;
    });
  }

  static bool HaveXclip() { return system("command -v xclip >/dev/null") == 0; }

  static test_support::Xvfb* xvfb_;
  static std::string why_;
  std::unique_ptr<X11WindowBackend> backend_;
  Display* peer_ = nullptr;
  std::unique_ptr<RecordingWindows> windows_;
  // Set by ReopenWithXlibInputMethod().
  std::string saved_locale_;
  std::unique_ptr<test_support::ScopedEnvironment> modifiers_;
};

test_support::Xvfb* X11BackendTest::xvfb_ = nullptr;
std::string X11BackendTest::why_;

TEST_F(X11BackendTest, PaintedWindowShowsItsPixels) {
  HWND hwnd =
      windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {100, 80, 300, 200});
  ASSERT_TRUE(hwnd);
  Fill(hwnd, {0, 0, 200, 120}, RGB(255, 0, 0));
  Fill(hwnd, {50, 40, 100, 80}, RGB(0, 0, 255));
  EXPECT_EQ(0xFF0000u, Pixel(110, 90));
  EXPECT_EQ(0x0000FFu, Pixel(160, 130));
  EXPECT_EQ(0xFF0000u, Pixel(299, 199));
  EXPECT_NE(0xFF0000u, Pixel(300, 200));  // Just outside.

  // Hidden, it leaves the screen; moved and shown, it shows its pixels
  // again where it now is.
  ShowWindow(hwnd, SW_HIDE);
  EXPECT_NE(0xFF0000u, Pixel(110, 90));
  SetWindowPos(hwnd, nullptr, 400, 300, 200, 120,
               SWP_NOZORDER | SWP_SHOWWINDOW);
  EXPECT_EQ(0xFF0000u, Pixel(410, 310));
  EXPECT_EQ(0x0000FFu, Pixel(460, 350));
}

TEST_F(X11BackendTest, RegionAndLayeredAlphaShapeTheWindow) {
  // A green window below shows wherever the windows above leave a hole.
  HWND below =
      windows_->Create("below", WS_POPUP | WS_VISIBLE, 0, {0, 0, 400, 300});
  Fill(below, {0, 0, 400, 300}, RGB(0, 255, 0));

  HWND shaped =
      windows_->Create("shaped", WS_POPUP | WS_VISIBLE, 0, {20, 20, 120, 120});
  Fill(shaped, {0, 0, 100, 100}, RGB(255, 0, 0));
  // Only the left half of the window remains.
  SetWindowRgn(shaped, CreateRectRgn(0, 0, 50, 100), TRUE);
  Fill(shaped, {0, 0, 100, 100}, RGB(255, 0, 0));

  // A layered window whose right half is fully transparent.
  HWND layered =
      windows_->Create("layered", WS_POPUP, WS_EX_LAYERED, {200, 20, 300, 120});
  LayeredFrame frame(100, 100);
  ASSERT_TRUE(frame.ok());
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x)
      frame.Set(x, y, x < 50 ? 0xFF0000FFu : 0x00000000u);
  }
  ASSERT_TRUE(frame.Present(layered));
  ShowWindow(layered, SW_SHOWNOACTIVATE);

  struct Case {
    const char* name;
    int x, y;
    uint32_t expected;
  } const cases[] = {
      {"inside the region", 30, 60, 0xFF0000},
      {"cut off by the region", 100, 60, 0x00FF00},
      {"opaque layered pixel", 210, 60, 0x0000FF},
      {"transparent layered pixel", 280, 60, 0x00FF00},
  };
  ASSERT_FALSE(backend_->compositing());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Pixel(c.x, c.y));
  }

  // A change to a band of the layered picture shows, and reshapes the
  // window there only: pixels made opaque beside the shown half, and a hole
  // made in it further down.
  for (int y = 50; y < 70; ++y) {
    for (int x = 60; x < 90; ++x)
      frame.Set(x, y, 0xFFFF0000u);
  }
  for (int y = 75; y < 90; ++y) {
    for (int x = 20; x < 30; ++x)
      frame.Set(x, y, 0);
  }
  ASSERT_TRUE(frame.Present(layered));
  const Case changed[] = {
      {"newly opaque layered pixel", 270, 80, 0xFF0000},
      {"newly transparent layered pixel", 225, 100, 0x00FF00},
      {"opaque beside the hole", 235, 100, 0x0000FF},
      {"still transparent beside it", 295, 80, 0x00FF00},
      {"still transparent above it", 270, 60, 0x00FF00},
      {"unchanged opaque pixel", 210, 80, 0x0000FF},
  };
  for (const Case& c : changed) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, Pixel(c.x, c.y));
  }

  // Without a region the whole window shows again.
  SetWindowRgn(shaped, nullptr, TRUE);
  Fill(shaped, {0, 0, 100, 100}, RGB(255, 0, 0));
  EXPECT_EQ(0xFF0000u, Pixel(100, 60));
}

// A layered window shown before its first frame stays off the display
// until the frame comes: mapped empty, it would take the clicks a person
// aimed at what was shown there.
TEST_F(X11BackendTest, LayeredWindowReachesTheDisplayWithItsFirstFrame) {
  HWND below =
      windows_->Create("below", WS_POPUP | WS_VISIBLE, 0, {0, 0, 400, 300});
  Fill(below, {0, 0, 400, 300}, RGB(0, 255, 0));
  HWND form =
      windows_->Create("form", WS_POPUP, WS_EX_LAYERED, {100, 100, 200, 200});
  ShowWindow(form, SW_SHOW);
  auto viewable = [&] {
    backend_->Sync();
    XWindowAttributes attributes = {};
    XGetWindowAttributes(peer_, backend_->XWindowOf(form), &attributes);
    return attributes.map_state == IsViewable;
  };
  EXPECT_FALSE(viewable());
  EXPECT_EQ(0x00FF00u, Pixel(150, 150));

  LayeredFrame frame(100, 100);
  ASSERT_TRUE(frame.ok());
  frame.Fill(0xFF0000FFu);
  ASSERT_TRUE(frame.Present(form));
  EXPECT_TRUE(RecordingWindows::PumpUntil(viewable));
  EXPECT_EQ(0x0000FFu, Pixel(150, 150));

  // Made layered again, it has no frame and leaves the display.
  SetWindowLongPtrW(form, GWL_EXSTYLE, 0);
  SetWindowLongPtrW(form, GWL_EXSTYLE, WS_EX_LAYERED);
  EXPECT_TRUE(RecordingWindows::PumpUntil([&] { return !viewable(); }));
}

// A layered form shows its own picture again where a child window of it
// was once the child goes or moves: the form's next frame need not change a
// pixel there, so nothing else would show that place again.
TEST_F(X11BackendTest, LayeredFormShowsItselfWhereItsChildWas) {
  HWND form =
      windows_->Create("form", WS_POPUP, WS_EX_LAYERED, {100, 100, 300, 250});
  LayeredFrame frame(200, 150);
  ASSERT_TRUE(frame.ok());
  frame.Fill(0xFF0000FFu);
  ASSERT_TRUE(frame.Present(form));
  ShowWindow(form, SW_SHOWNOACTIVATE);
  HWND child = windows_->Create("child", WS_CHILD | WS_VISIBLE, 0,
                                {20, 20, 80, 80}, form);
  Fill(child, {0, 0, 60, 60}, RGB(255, 0, 0));
  EXPECT_EQ(0xFF0000u, Pixel(150, 150));

  SetWindowPos(child, nullptr, 100, 20, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(0x0000FFu, Pixel(150, 150)) << "where the child was";
  EXPECT_EQ(0xFF0000u, Pixel(230, 150)) << "where it went";
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(0x0000FFu, Pixel(230, 150)) << "once it was hidden";
  // The same frame again changes no pixel and shows nothing new.
  ASSERT_TRUE(frame.Present(form));
  EXPECT_EQ(0x0000FFu, Pixel(230, 150));
}

// A layered window's frames reach the display as its size and opacity
// change: a new size takes new memory for the frame, and a window seen
// through its constant alpha is composed, not put as its frame lies.
TEST_F(X11BackendTest, LayeredFramesFollowTheirSizeAndOpacity) {
  HWND below =
      windows_->Create("below", WS_POPUP | WS_VISIBLE, 0, {0, 0, 400, 300});
  Fill(below, {0, 0, 400, 300}, RGB(0, 255, 0));
  HWND form =
      windows_->Create("form", WS_POPUP, WS_EX_LAYERED, {100, 100, 200, 200});
  LayeredFrame frame(160, 120);
  ASSERT_TRUE(frame.ok());
  struct Step {
    const char* what;
    SIZE size;
    BYTE alpha;
    uint32_t fill;
    uint32_t at_150, at_230;  // Shown at (150, 150) and (230, 150).
  } const steps[] = {
      {"first frame", {100, 100}, 255, 0xFF0000FFu, 0x0000FF, 0x00FF00},
      {"wider", {160, 100}, 255, 0xFFFF0000u, 0xFF0000, 0xFF0000},
      {"half opaque", {160, 100}, 128, 0xFFFF0000u, 0x800000, 0x800000},
      {"opaque again", {160, 100}, 255, 0xFF0000FFu, 0x0000FF, 0x0000FF},
      {"narrower", {80, 120}, 255, 0xFFFF0000u, 0xFF0000, 0x00FF00},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    frame.Fill(step.fill);
    ASSERT_TRUE(frame.Present(form, step.size, step.alpha));
    ShowWindow(form, SW_SHOWNOACTIVATE);
    EXPECT_EQ(step.at_150, Pixel(150, 150));
    EXPECT_EQ(step.at_230, Pixel(230, 150));
  }
}

// A layered window keeps its last frame when the backend that lent its
// memory is closed, and takes its next frame on the one that follows.
TEST_F(X11BackendTest, LayeredWindowOutlivesTheBackendItWasShownOn) {
  HWND form =
      windows_->Create("form", WS_POPUP, WS_EX_LAYERED, {100, 100, 140, 130});
  LayeredFrame frame(40, 30);
  ASSERT_TRUE(frame.ok());
  frame.Fill(0xFF0000FFu);
  ASSERT_TRUE(frame.Present(form));
  ShowWindow(form, SW_SHOWNOACTIVATE);
  EXPECT_EQ(0x0000FFu, Pixel(120, 115));

  HeadlessWindowBackend headless;
  SetWindowBackendForTesting(&headless);
  backend_.reset();
  auto composed = [form] {
    std::vector<uint32_t> pixels(40 * 30);
    user::ComposeWindowImage(form, {0, 0, 40, 30}, pixels.data(), 40, 40, 30,
                             false);
    return pixels[15 * 40 + 20];
  };
  EXPECT_EQ(0xFF0000FFu, composed());
  frame.Fill(0xFFFF0000u);
  ASSERT_TRUE(frame.Present(form));
  EXPECT_EQ(0xFFFF0000u, composed());
  EXPECT_TRUE(DestroyWindow(form));
  // The rest go while |headless| is the backend.
  windows_.reset();
}

TEST_F(X11BackendTest, WindowManagerHintsFollowTheStyles) {
  HWND owner = windows_->Create("owner", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                                {10, 10, 210, 110});
  HWND menu = windows_->Create("menu", WS_POPUP | WS_VISIBLE,
                               WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                               {30, 30, 130, 90}, nullptr);
  HWND owned = windows_->Create("owned", WS_POPUP | WS_SYSMENU, 0,
                                {50, 50, 130, 90}, owner);
  ASSERT_TRUE(owner && menu && owned);
  ShowWindow(owned, SW_SHOWNOACTIVATE);
  backend_->Sync();

  auto override_redirect = [this](unsigned long id) {
    XWindowAttributes a;
    XGetWindowAttributes(peer_, id, &a);
    return a.override_redirect != 0;
  };
  unsigned long owner_id = backend_->XWindowOf(owner);
  unsigned long menu_id = backend_->XWindowOf(menu);
  unsigned long owned_id = backend_->XWindowOf(owned);
  ASSERT_TRUE(owner_id && menu_id && owned_id);

  // A form is managed, without decorations.
  EXPECT_FALSE(override_redirect(owner_id));
  std::vector<long> motif = Property(owner_id, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(2, motif[0]);  // The decorations field counts...
  EXPECT_EQ(0, motif[2]);  // ...and asks for none.
  EXPECT_FALSE(HasAtom(owner_id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
  EXPECT_FALSE(
      HasAtom(owner_id, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));

  // A top-most tool popup is placed by the program, above the others and
  // off the taskbar.
  EXPECT_TRUE(override_redirect(menu_id));
  EXPECT_TRUE(HasAtom(menu_id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(HasAtom(menu_id, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));

  // An owned form is transient for its owner.
  ::Window transient_for = 0;
  ASSERT_TRUE(XGetTransientForHint(peer_, owned_id, &transient_for));
  EXPECT_EQ(owner_id, transient_for);
  EXPECT_FALSE(override_redirect(owned_id));
}

TEST_F(X11BackendTest, StackingFollowsTheLayersOrder) {
  HWND first =
      windows_->Create("first", WS_POPUP | WS_VISIBLE, 0, {0, 0, 100, 100});
  HWND second =
      windows_->Create("second", WS_POPUP | WS_VISIBLE, 0, {50, 50, 150, 150});
  Fill(first, {0, 0, 100, 100}, RGB(255, 0, 0));
  Fill(second, {0, 0, 100, 100}, RGB(0, 0, 255));
  EXPECT_EQ(0x0000FFu, Pixel(75, 75));
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(0xFF0000u, Pixel(75, 75));
}

// A toast or a menu (owned, never activated: placed by the program) stays
// over its owner when something else raises the owner on the display: a
// window manager raising its frame as it activates it, or any client.
TEST_F(X11BackendTest, AnOwnedPopupStaysOverItsOwnerRaisedByAnotherClient) {
  HWND owner = windows_->Create("owner", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                                {100, 80, 400, 330});
  HWND toast = windows_->Create("toast", WS_POPUP, WS_EX_NOACTIVATE,
                                {150, 200, 350, 260}, owner);
  ASSERT_TRUE(owner && toast);
  ShowWindow(toast, SW_SHOWNOACTIVATE);
  Fill(owner, {0, 0, 300, 250}, RGB(255, 0, 0));
  Fill(toast, {0, 0, 200, 60}, RGB(0, 255, 0));
  ASSERT_TRUE(RecordingWindows::PumpUntil(
      [&] { return Pixel(250, 230) == 0x00FF00u; }));
  XRaiseWindow(peer_, backend_->XWindowOf(owner));
  XSync(peer_, False);
  EXPECT_TRUE(RecordingWindows::PumpUntil([&] {
    XSync(peer_, False);
    return Pixel(250, 230) == 0x00FF00u;
  })) << "the toast stayed under its owner";
  EXPECT_EQ(0xFF0000u, Pixel(120, 100));
}

TEST_F(X11BackendTest, MonitorsComeFromTheDisplay) {
  std::vector<MonitorDescription> monitors = backend_->Monitors();
  ASSERT_FALSE(monitors.empty());
  RECT screen = {0, 0, kScreenWidth, kScreenHeight};
  EXPECT_TRUE(EqualRect(&screen, &monitors[0].monitor));
  EXPECT_TRUE(EqualRect(&screen, &monitors[0].work));
  EXPECT_EQ(kScreenWidth, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(X11BackendTest, ClicksArriveAsMouseMessages) {
  HWND hwnd =
      windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 250});
  Fill(hwnd, {0, 0, 200, 150}, RGB(10, 20, 30));
  backend_->Sync();
  windows_->Watch(
      {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_MOUSEWHEEL});
  XTestFakeMotionEvent(peer_, -1, 140, 130, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
  XTestFakeButtonEvent(peer_, 3, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 4, True, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(
      RecordingWindows::PumpUntil([this] { return Logged(WM_MOUSEWHEEL); }));
  std::vector<std::string> names = windows_->Names();
  ASSERT_EQ(4u, names.size());
  EXPECT_EQ("form:WM_LBUTTONDOWN", names[0]);
  EXPECT_EQ("form:WM_LBUTTONUP", names[1]);
  EXPECT_EQ("form:WM_RBUTTONDOWN", names[2]);
  // Client coordinates of the point, the left button's flag on its press.
  const user::Recorded& down = windows_->log()[0];
  EXPECT_EQ(40, LOWORD(down.lparam));
  EXPECT_EQ(30, HIWORD(down.lparam));
  EXPECT_EQ(static_cast<WPARAM>(MK_LBUTTON), down.wparam);
  EXPECT_EQ(WHEEL_DELTA, GET_WHEEL_DELTA_WPARAM(windows_->log()[3].wparam));
  // The click activated the window.
  EXPECT_EQ(hwnd, GetActiveWindow());
  XTestFakeButtonEvent(peer_, 3, False, CurrentTime);
  XTestFakeButtonEvent(peer_, 4, False, CurrentTime);
  XSync(peer_, False);
}

// A person clicks where a popup was: the layer has destroyed it, but the
// display, held up (by another client's grab here, by a loaded machine in
// life), still has it mapped and gives it the click. The click reaches the
// window the layer has at that point, as it would a moment later.
TEST_F(X11BackendTest, AClickOnAPopupTheLayerDestroyedReachesTheWindowBelow) {
  windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 250});
  HWND popup = windows_->Create("popup", WS_POPUP, WS_EX_NOACTIVATE,
                                {150, 150, 250, 200});
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  backend_->Sync();
  windows_->Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
  HANDLE grabbed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread person([&] {
    XGrabServer(peer_);
    XSync(peer_, False);
    SetEvent(grabbed);
    // The destroy waits for the display (its picture's memory), so it is
    // not waited for: the layer forgets the popup before that.
    const auto give_up = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(test_support::kNoHangMs);
    while (backend_->XWindowOf(popup) != 0 &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    Click(200, 175);
    XUngrabServer(peer_);
    XSync(peer_, False);
  });
  ASSERT_EQ(WAIT_OBJECT_0,
            WaitForSingleObject(grabbed, test_support::kNoHangMs));
  DestroyWindow(popup);
  EXPECT_TRUE(
      RecordingWindows::PumpUntil([this] { return Logged(WM_LBUTTONUP); }));
  person.join();
  EXPECT_EQ(
      (std::vector<std::string>{"form:WM_LBUTTONDOWN", "form:WM_LBUTTONUP"}),
      windows_->Names());
  CloseHandle(grabbed);
}

// Another client moves the focus twice before the windows' thread looks:
// the first move's event is stale by the time it is handled. The windows
// follow the server's focus and never set it back (two windows each taking
// back a stale focus chased it between them forever).
TEST_F(X11BackendTest, FocusMovedElsewhereIsFollowedNotTakenBack) {
  HWND first =
      windows_->Create("first", WS_POPUP | WS_VISIBLE, 0, {20, 20, 120, 120});
  HWND second =
      windows_->Create("second", WS_POPUP | WS_VISIBLE, 0, {200, 20, 300, 120});
  const ::Window first_id = backend_->XWindowOf(first);
  const ::Window second_id = backend_->XWindowOf(second);
  auto server_focus = [this] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer_, &focus, &revert);
    return focus;
  };
  // Showing activated each in turn: the last one shown holds the focus,
  // once the server's focus events of the showing were followed.
  ASSERT_TRUE(
      RecordingWindows::PumpUntil([&] { return server_focus() == second_id; }));
  backend_->AwaitEvents();
  RecordingWindows::Pump();
  ASSERT_EQ(second, GetActiveWindow());
  XSelectInput(peer_, first_id, FocusChangeMask);
  XSelectInput(peer_, second_id, FocusChangeMask);
  windows_->Watch({WM_ACTIVATE});
  XSetInputFocus(peer_, first_id, RevertToParent, CurrentTime);
  XSetInputFocus(peer_, second_id, RevertToParent, CurrentTime);
  XSync(peer_, False);
  // Both events handled: the first window had its turn, the second has it.
  auto activations = [this] {
    std::string order;
    for (const user::Recorded& r : windows_->log()) {
      if (LOWORD(r.wparam) != WA_INACTIVE)
        order += r.window + " ";
    }
    return order;
  };
  ASSERT_TRUE(RecordingWindows::PumpUntil([&] {
    return activations() == "first second ";
  })) << activations();
  // Quiet from here on: a chase shows within a few rounds of the pump.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  RecordingWindows::PumpUntil(
      [&] { return std::chrono::steady_clock::now() > until; });
  XSync(peer_, False);
  int focus_ins = 0;
  XEvent event;
  while (XCheckTypedEvent(peer_, FocusIn, &event))
    ++focus_ins;
  EXPECT_EQ(2, focus_ins) << "the focus moved back and forth";
  EXPECT_EQ(second_id, server_focus());
  EXPECT_EQ(second, GetActiveWindow());
  EXPECT_EQ("first second ", activations());
}

// The server's focus moved to one window and, before this thread looked,
// the program activated another (a window shown in the place of one it
// hid): the older focus event does not take the newer activation back.
TEST_F(X11BackendTest, AFocusEventOlderThanTheProgramsActivationIsNotFollowed) {
  HWND first =
      windows_->Create("first", WS_POPUP | WS_VISIBLE, 0, {20, 20, 120, 120});
  HWND second =
      windows_->Create("second", WS_POPUP | WS_VISIBLE, 0, {200, 20, 300, 120});
  HWND third =
      windows_->Create("third", WS_POPUP | WS_VISIBLE, 0, {380, 20, 480, 120});
  auto server_focus = [this] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(peer_, &focus, &revert);
    return focus;
  };
  const ::Window first_id = backend_->XWindowOf(first);
  const ::Window second_id = backend_->XWindowOf(second);
  ASSERT_TRUE(RecordingWindows::PumpUntil(
      [&] { return server_focus() == backend_->XWindowOf(third); }));
  backend_->AwaitEvents();
  RecordingWindows::Pump();
  ASSERT_EQ(third, GetActiveWindow());
  windows_->Watch({WM_ACTIVATE});
  // The focus event reaches this thread's queue, not yet handled.
  XSetInputFocus(peer_, second_id, RevertToParent, CurrentTime);
  XSync(peer_, False);
  backend_->AwaitEvents();
  SetActiveWindow(first);
  ASSERT_TRUE(RecordingWindows::PumpUntil([&] {
    return server_focus() == first_id && GetActiveWindow() == first;
  }));
  backend_->AwaitEvents();
  RecordingWindows::Pump();
  std::string activated;
  for (const user::Recorded& r : windows_->log()) {
    if (LOWORD(r.wparam) != WA_INACTIVE)
      activated += r.window + " ";
  }
  EXPECT_EQ("first ", activated);
  EXPECT_EQ(first, GetActiveWindow());
}

TEST_F(X11BackendTest, KeysArriveAsKeyAndCharacterMessages) {
  HWND hwnd = windows_->Create("form", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                               {100, 100, 300, 250});
  SetFocus(hwnd);
  backend_->Sync();
  XTestFakeMotionEvent(peer_, -1, 150, 150, CurrentTime);
  windows_->Watch({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  auto press = [this](KeySym keysym, bool down) {
    XTestFakeKeyEvent(peer_, XKeysymToKeycode(peer_, keysym), down,
                      CurrentTime);
  };
  press(XK_Shift_L, true);
  press(XK_a, true);
  press(XK_a, false);
  press(XK_Shift_L, false);
  press(XK_Return, true);
  press(XK_Return, false);
  XSync(peer_, False);
  ASSERT_TRUE(RecordingWindows::PumpUntil(
      [this] { return windows_->log().size() >= 8; }));
  std::vector<std::string> expected = {
      "form:WM_KEYDOWN", "form:WM_KEYDOWN", "form:WM_CHAR", "form:WM_KEYUP",
      "form:WM_KEYUP",   "form:WM_KEYDOWN", "form:WM_CHAR", "form:WM_KEYUP"};
  EXPECT_EQ(expected, windows_->Names());
  const std::vector<user::Recorded>& log = windows_->log();
  ASSERT_EQ(8u, log.size());
  EXPECT_EQ(static_cast<WPARAM>(VK_SHIFT), log[0].wparam);
  EXPECT_EQ(static_cast<WPARAM>('A'), log[1].wparam);
  EXPECT_EQ(static_cast<WPARAM>(L'A'), log[2].wparam);
  EXPECT_EQ(static_cast<WPARAM>(VK_RETURN), log[5].wparam);
  EXPECT_EQ(static_cast<WPARAM>(L'\r'), log[6].wparam);
}

// Keys an input method composes arrive as the text it commits: Xlib's own
// method in a UTF-8 locale composes a dead accent and a letter.
TEST_F(X11BackendTest, TextComposedByTheInputMethodArrivesAsCharacters) {
  ReopenWithXlibInputMethod();
  if (IsSkipped() || HasFatalFailure())
    return;
  // A key without a meaning becomes the dead acute accent.
  int min = 0, max = 0;
  XDisplayKeycodes(peer_, &min, &max);
  int spare = 0;
  for (int code = max; code >= min && !spare; --code) {
    int per = 0;
    KeySym* syms =
        XGetKeyboardMapping(peer_, static_cast<KeyCode>(code), 1, &per);
    if (syms && syms[0] == NoSymbol)
      spare = code;
    if (syms)
      XFree(syms);
  }
  ASSERT_TRUE(spare);
  KeySym dead = XK_dead_acute;
  XChangeKeyboardMapping(peer_, spare, 1, &dead, 1);
  XSync(peer_, False);

  HWND hwnd = windows_->Create("form", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                               {100, 100, 300, 250});
  SetFocus(hwnd);
  // Xlib's method has no over-the-spot style: placing the caret leaves its
  // input context as it was.
  ASSERT_TRUE(CreateCaret(hwnd, nullptr, 1, 16));
  EXPECT_TRUE(SetCaretPos(30, 40));
  POINT spot;
  EXPECT_FALSE(backend_->CompositionSpot(hwnd, &spot));
  backend_->Sync();
  XTestFakeMotionEvent(peer_, -1, 150, 150, CurrentTime);
  windows_->Watch({WM_CHAR});
  XTestFakeKeyEvent(peer_, spare, True, CurrentTime);
  XTestFakeKeyEvent(peer_, spare, False, CurrentTime);
  Chord({XK_e});
  EXPECT_TRUE(
      RecordingWindows::PumpUntil([this] { return !windows_->log().empty(); }));
  std::vector<WPARAM> typed;
  for (const user::Recorded& r : windows_->log())
    typed.push_back(r.wparam);
  EXPECT_EQ(std::vector<WPARAM>{0xE9}, typed);

  DestroyCaret();
  KeySym none = NoSymbol;
  XChangeKeyboardMapping(peer_, spare, 1, &none, 1);
  XSync(peer_, False);
}

// A thread that reads an error of the display while it waits for its own
// reply holds up nobody: the backend's thread, making a window's input
// context meanwhile (which waits for the server too), used to hold the
// display's lock that Xlib takes to report the error, so each waited for
// the other for good. The server is kept busy with another client until
// both wait.
TEST_F(X11BackendTest, AnErrorReadWhileAnInputContextIsMadeStopsNoThread) {
  ReopenWithXlibInputMethod();
  if (IsSkipped() || HasFatalFailure())
    return;
  // The thread names itself once it runs.
  pid_t event_thread = 0;
  ASSERT_TRUE(test_support::PollUntil([&] {
    event_thread = test_support::ThreadNamed(getpid(), "x11-events");
    return event_thread != 0;
  }));
  // A window another client takes away: the backend's next request on it
  // fails. Never shown, it has no focus to lose (the backend's thread
  // would ask the server where the focus went).
  HWND doomed = windows_->Create("doomed", WS_POPUP, 0, {10, 10, 60, 60});
  backend_->Sync();
  XDestroyWindow(peer_, backend_->XWindowOf(doomed));
  XSync(peer_, False);
  backend_->AwaitEvents();
  XGrabServer(peer_);
  XSync(peer_, False);

  std::atomic<pid_t> reader_thread{0};
  std::atomic<bool> read{false};
  std::thread reader([&] {
    reader_thread = test_support::KernelThreadId();
    backend_->WindowTitleChanged(doomed, L"gone");
    backend_->Sync();
    read = true;
  });
  // It waits for the server's answer (the error comes first).
  const auto waits_in = [](pid_t tid, std::initializer_list<long> calls) {
    const long call = test_support::ThreadSystemCall(tid);
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  ASSERT_TRUE(test_support::PollUntil([&] {
    return reader_thread && waits_in(reader_thread, {SYS_poll, SYS_ppoll});
  })) << "the reader is in system call "
      << test_support::ThreadSystemCall(reader_thread);
  std::atomic<bool> made{false};
  std::thread maker([&] {
    RecordingWindows own;
    own.Create("typing", WS_POPUP | WS_SYSMENU, 0, {100, 100, 300, 250});
    made = true;
  });
  // The input context's first reply is the backend's thread's to wait for.
  ASSERT_TRUE(test_support::PollUntil([&] {
    return waits_in(event_thread, {SYS_futex});
  })) << "the backend's thread is in system call "
      << test_support::ThreadSystemCall(event_thread);
  XUngrabServer(peer_);
  XSync(peer_, False);

  const bool went_on = test_support::PollUntil([&] { return read && made; },
                                               test_support::kNoHangMs / 4);
  if (!went_on) {
    // The threads wait for each other for good: nothing can end this test.
    fprintf(stderr,
            "the reader (done: %d) and the window's making (done: %d) "
            "wait for each other\n",
            read.load(), made.load());
    fflush(stderr);
    _exit(1);
  }
  reader.join();
  maker.join();
}

// A window's thread that does not look for messages holds up only its own
// input: the backend's thread goes on handing events to the others.
TEST_F(X11BackendTest, BusyWindowThreadHoldsUpOnlyItsOwnInput) {
  HWND form =
      windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 250});
  windows_->Watch({WM_LBUTTONDOWN});
  HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> busy_clicked{false};
  std::atomic<bool> busy_done{false};
  std::thread busy([&] {
    {
      RecordingWindows own;
      HWND hwnd = own.Create("busy", WS_POPUP, 0, {400, 100, 600, 250});
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      own.Watch({WM_LBUTTONDOWN});
      SetEvent(created);
      // Busy: no message calls until the test says.
      WaitForSingleObject(go, INFINITE);
      busy_clicked =
          RecordingWindows::PumpUntil([&] { return !own.log().empty(); });
    }  // Its window goes while the test's thread still pumps.
    busy_done = true;
  });
  ASSERT_EQ(WAIT_OBJECT_0,
            WaitForSingleObject(created, test_support::kNoHangMs));
  backend_->Sync();
  Click(450, 150);  // The busy thread's window.
  Click(150, 150);  // This thread's.
  EXPECT_TRUE(
      RecordingWindows::PumpUntil([this] { return Logged(WM_LBUTTONDOWN); }));
  EXPECT_EQ(form, GetActiveWindow());
  // Once it looks for messages, the busy thread gets its click too (and
  // activating its window sends to this thread's, so this one pumps).
  SetEvent(go);
  EXPECT_TRUE(RecordingWindows::PumpUntil([&] { return busy_done.load(); }));
  busy.join();
  EXPECT_TRUE(busy_clicked);
  CloseHandle(created);
  CloseHandle(go);
}

// A window tracking the leave hears it when the pointer goes to the desktop
// or to another program's window, where the layer routes no moves.
TEST_F(X11BackendTest, LeavingForTheDesktopOrAnotherProgramEndsTheHover) {
  ::Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 500,
                                       100, 200, 150, 0, 0, 0);
  XSelectInput(peer_, other, ExposureMask);
  XMapWindow(peer_, other);
  XEvent event;
  XWindowEvent(peer_, other, ExposureMask, &event);
  HWND form =
      windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 250});
  backend_->Sync();
  const struct {
    const char* where;
    POINT to;
  } kCases[] = {{"the desktop", {400, 450}}, {"another program", {600, 150}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.where);
    windows_->Watch({WM_MOUSEMOVE, WM_MOUSELEAVE});
    XTestFakeMotionEvent(peer_, -1, 150, 150, CurrentTime);
    XSync(peer_, False);
    ASSERT_TRUE(
        RecordingWindows::PumpUntil([this] { return Logged(WM_MOUSEMOVE); }));
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, form, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    XTestFakeMotionEvent(peer_, -1, c.to.x, c.to.y, CurrentTime);
    XSync(peer_, False);
    EXPECT_TRUE(
        RecordingWindows::PumpUntil([this] { return Logged(WM_MOUSELEAVE); }));
    POINT cursor = {};
    GetCursorPos(&cursor);
    EXPECT_EQ(c.to.x, cursor.x);
    EXPECT_EQ(c.to.y, cursor.y);
  }
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
}

// The pointer goes from this thread's window into the window of a thread
// that does not look for messages: the leave reaches this one at once,
// without waiting for the busy thread.
TEST_F(X11BackendTest, ALeaveIntoABusyThreadsWindowDoesNotWaitForIt) {
  HWND form =
      windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 250});
  HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> busy_done{false};
  std::thread busy([&] {
    {
      RecordingWindows own;
      HWND hwnd = own.Create("busy", WS_POPUP, 0, {400, 100, 600, 250});
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
      SetEvent(created);
      WaitForSingleObject(go, INFINITE);
      RecordingWindows::Pump();
    }
    busy_done = true;
  });
  ASSERT_EQ(WAIT_OBJECT_0,
            WaitForSingleObject(created, test_support::kNoHangMs));
  backend_->Sync();
  windows_->Watch({WM_MOUSEMOVE, WM_MOUSELEAVE});
  XTestFakeMotionEvent(peer_, -1, 150, 150, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(
      RecordingWindows::PumpUntil([this] { return Logged(WM_MOUSEMOVE); }));
  TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, form, 0};
  ASSERT_TRUE(TrackMouseEvent(&track));
  XTestFakeMotionEvent(peer_, -1, 450, 150, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(
      RecordingWindows::PumpUntil([this] { return Logged(WM_MOUSELEAVE); }));
  SetEvent(go);
  EXPECT_TRUE(RecordingWindows::PumpUntil([&] { return busy_done.load(); }));
  busy.join();
  CloseHandle(created);
  CloseHandle(go);
}

// The backend closes while input for a window waits on a thread that never
// looks for it.
TEST_F(X11BackendTest, ClosesWhileInputWaitsForAWindowThread) {
  windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {100, 100, 300, 250});
  backend_->Sync();
  Click(150, 150);
  // The click reached this thread's queue (not yet routed).
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0),
            MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                      test_support::kNoHangMs, QS_MOUSEBUTTON));
  SetWindowBackendForTesting(nullptr);
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread closing([&] {
    backend_.reset();
    SetEvent(closed);
  });
  bool in_time =
      WaitForSingleObject(closed, test_support::kNoHangMs) == WAIT_OBJECT_0;
  EXPECT_TRUE(in_time) << "closing the backend waited for this thread";
  // Free a closing that hung, so that the test ends either way.
  while (WaitForSingleObject(closed, 0) != WAIT_OBJECT_0) {
    RecordingWindows::Pump();
    MsgWaitForMultipleObjects(1, &closed, FALSE, 50, QS_ALLINPUT);
  }
  closing.join();
  CloseHandle(closed);
  RecordingWindows::Pump();
}

TEST_F(X11BackendTest, HotKeysAreGrabbedFromTheDisplay) {
  HWND hwnd = windows_->Create("form", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                               {100, 100, 300, 250});
  SetFocus(hwnd);
  backend_->Sync();
  XTestFakeMotionEvent(peer_, -1, 150, 150, CurrentTime);
  ASSERT_TRUE(RegisterHotKey(hwnd, 0xB01C, MOD_CONTROL | MOD_ALT, 'P'));
  windows_->Watch({WM_HOTKEY, WM_KEYDOWN});

  // It fires whichever window has the focus, whatever the lock keys say;
  // the focus window sees the modifiers, not the key.
  struct Case {
    const char* name;
    KeySym lock;  // Toggled on around the press (0: none).
  } const cases[] = {
      {"plain", 0},
      {"caps lock on", XK_Caps_Lock},
      {"num lock on", XK_Num_Lock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windows_->Clear();
    if (c.lock)
      Chord({c.lock});
    Chord({XK_Control_L, XK_Alt_L, XK_p});
    if (c.lock)
      Chord({c.lock});
    ASSERT_TRUE(
        RecordingWindows::PumpUntil([this] { return Logged(WM_HOTKEY); }));
    user::Recorded fired = {};
    for (const user::Recorded& r : windows_->log()) {
      if (r.message == WM_HOTKEY)
        fired = r;
    }
    EXPECT_EQ(static_cast<WPARAM>(0xB01C), fired.wparam);
    EXPECT_EQ(MAKELPARAM(MOD_CONTROL | MOD_ALT, 'P'), fired.lparam);
    EXPECT_FALSE(KeyDownLogged('P'));
  }

  // A combination another program grabbed first is refused, whichever
  // error handler the process has (a library may set its own, and errors
  // may be read by another thread); once that program lets it go, it can
  // be had.
  KeyCode left = XKeysymToKeycode(peer_, XK_Left);
  XErrorHandler ours = XSetErrorHandler(nullptr);
  XSetErrorHandler(ours);
  XErrorHandler foreign = [](Display*, XErrorEvent*) { return 0; };
  for (XErrorHandler handler : {ours, foreign}) {
    SCOPED_TRACE(handler == ours ? "our error handler" : "another handler");
    XSetErrorHandler(handler);
    XGrabKey(peer_, left, ControlMask | Mod1Mask, DefaultRootWindow(peer_),
             False, GrabModeAsync, GrabModeAsync);
    XSync(peer_, False);
    EXPECT_FALSE(RegisterHotKey(hwnd, 0xB01D, MOD_CONTROL | MOD_ALT, VK_LEFT));
    EXPECT_EQ(static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED),
              GetLastError());
    XUngrabKey(peer_, left, ControlMask | Mod1Mask, DefaultRootWindow(peer_));
    XSync(peer_, False);
    EXPECT_TRUE(RegisterHotKey(hwnd, 0xB01D, MOD_CONTROL | MOD_ALT, VK_LEFT));
    EXPECT_TRUE(UnregisterHotKey(hwnd, 0xB01D));
  }
  XSetErrorHandler(ours);

  // Unregistered, the keys reach the focus window again.
  ASSERT_TRUE(UnregisterHotKey(hwnd, 0xB01C));
  windows_->Clear();
  Chord({XK_Control_L, XK_Alt_L, XK_p});
  ASSERT_TRUE(
      RecordingWindows::PumpUntil([this] { return KeyDownLogged('P'); }));
  EXPECT_FALSE(Logged(WM_HOTKEY));
}

// A form with a child, text, a window shaped by a region and a layered
// window with holes, made the same way on whichever backend is current.
void MakeForm(RecordingWindows* windows) {
  HWND back =
      windows->Create("back", WS_POPUP | WS_VISIBLE, 0, {40, 40, 400, 300});
  HDC dc = GetDC(back);
  RECT all = {0, 0, 360, 260};
  HBRUSH grey = CreateSolidBrush(RGB(224, 224, 224));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  RECT band = {0, 0, 360, 40};
  HBRUSH blue = CreateSolidBrush(RGB(30, 60, 200));
  FillRect(dc, &band, blue);
  DeleteObject(blue);
  LOGFONTW font = {};
  font.lfHeight = -16;
  font.lfWeight = 700;
  font.lfCharSet = 134;
  wcscpy(font.lfFaceName, L"Microsoft YaHei");
  HFONT hfont = CreateFontIndirectW(&font);
  HGDIOBJ old_font = SelectObject(dc, hfont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextW(dc, L"Qirvo \u97f3\u4e50", -1, &band,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old_font);
  DeleteObject(hfont);
  ReleaseDC(back, dc);

  HWND child = windows->Create("child", WS_CHILD | WS_VISIBLE, 0,
                               {20, 160, 140, 230}, back);
  dc = GetDC(child);
  RECT inside = {0, 0, 120, 70};
  HBRUSH red = CreateSolidBrush(RGB(200, 20, 20));
  FillRect(dc, &inside, red);
  DeleteObject(red);
  ReleaseDC(child, dc);

  // A diamond cut from a square by a region.
  HWND shaped =
      windows->Create("shaped", WS_POPUP | WS_VISIBLE, 0, {240, 90, 360, 210});
  const POINT diamond[] = {{60, 0}, {120, 60}, {60, 120}, {0, 60}};
  SetWindowRgn(shaped, CreatePolygonRgn(diamond, 4, WINDING), TRUE);
  dc = GetDC(shaped);
  RECT square = {0, 0, 120, 120};
  HBRUSH yellow = CreateSolidBrush(RGB(240, 200, 0));
  FillRect(dc, &square, yellow);
  DeleteObject(yellow);
  ReleaseDC(shaped, dc);

  // Opaque stripes and holes (partial alpha blends only under a
  // compositor).
  HWND layered =
      windows->Create("layered", WS_POPUP, WS_EX_LAYERED, {80, 120, 240, 200});
  LayeredFrame frame(160, 80);
  if (frame.ok()) {
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 160; ++x)
        frame.Set(x, y, ((x / 10 + y / 10) % 2) ? 0xFF10A040u : 0);
    }
    frame.Present(layered);
  }
  ShowWindow(layered, SW_SHOWNOACTIVATE);
}

// WM_SETICON's icon reaches the desktop as _NET_WM_ICON (straight alpha,
// as the property wants it), and clearing it removes the property.
TEST_F(X11BackendTest, WindowIconReachesTheDesktop) {
  HWND hwnd =
      windows_->Create("form", WS_POPUP | WS_VISIBLE, 0, {10, 10, 110, 110});
  ASSERT_TRUE(hwnd);
  // Opaque red, half-transparent white (premultiplied), clear, green.
  const DWORD pixels[] = {0xFFFF0000, 0x80808080, 0x00000000, 0xFF00FF00};
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP color =
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(color);
  memcpy(bits, pixels, sizeof(pixels));
  ICONINFO parts = {TRUE, 0, 0, CreateBitmap(2, 2, 1, 1, nullptr), color};
  HICON icon = CreateIconIndirect(&parts);
  ASSERT_TRUE(icon);

  EXPECT_EQ(0, SendMessageW(hwnd, WM_SETICON, ICON_BIG,
                            reinterpret_cast<LPARAM>(icon)));
  EXPECT_EQ(reinterpret_cast<LRESULT>(icon),
            SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
  backend_->Sync();
  unsigned long id = backend_->XWindowOf(hwnd);
  std::vector<uint32_t> items;
  for (long item : Property(id, "_NET_WM_ICON"))
    items.push_back(static_cast<uint32_t>(item));
  EXPECT_EQ(
      (std::vector<uint32_t>{2, 2, 0xFFFF0000, 0x80FFFFFF, 0, 0xFF00FF00}),
      items);
  char command[96];
  snprintf(command, sizeof(command), "xprop -id 0x%lx _NET_WM_ICON", id);
  std::string shown = RunOnDisplay(command);
  EXPECT_NE(std::string::npos, shown.find("_NET_WM_ICON(CARDINAL)")) << shown;
  EXPECT_NE(std::string::npos, shown.find("2 x 2")) << shown;

  EXPECT_EQ(reinterpret_cast<LRESULT>(icon),
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0));
  backend_->Sync();
  EXPECT_TRUE(Property(id, "_NET_WM_ICON").empty());
  DestroyIcon(icon);
  DeleteObject(parts.hbmMask);
  DeleteObject(color);
}

// A layered window with WS_EX_TRANSPARENT lets a click through to another
// program's window beneath it, and takes clicks again once the style goes.
TEST_F(X11BackendTest, TransparentLayeredWindowLetsClicksThrough) {
  ::Window beneath = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 50,
                                         50, 200, 150, 0, 0, 0);
  XSelectInput(peer_, beneath, ButtonPressMask | ExposureMask);
  XMapWindow(peer_, beneath);
  XEvent event;
  XWindowEvent(peer_, beneath, ExposureMask, &event);

  HWND lyric = windows_->Create(
      "lyric", WS_POPUP,
      WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
      {50, 50, 250, 200});
  ASSERT_TRUE(lyric);
  SetLayeredWindowAttributes(lyric, 0, 255, LWA_ALPHA);
  ShowWindow(lyric, SW_SHOWNOACTIVATE);
  Fill(lyric, {0, 0, 200, 150}, RGB(0, 0, 255));
  EXPECT_EQ(0x0000FFu, Pixel(150, 120));  // It is shown above.

  auto beneath_pressed = [&] {
    return RecordingWindows::PumpUntil([&] {
      return XCheckWindowEvent(peer_, beneath, ButtonPressMask, &event) == True;
    });
  };
  windows_->Watch({WM_LBUTTONDOWN});
  Click(150, 120);
  EXPECT_TRUE(beneath_pressed());
  RecordingWindows::Pump();
  EXPECT_FALSE(Logged(WM_LBUTTONDOWN));

  // Locked no more: the window takes the click.
  SetWindowLongW(lyric, GWL_EXSTYLE,
                 WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  backend_->Sync();
  Click(150, 120);
  EXPECT_TRUE(
      RecordingWindows::PumpUntil([&] { return Logged(WM_LBUTTONDOWN); }));
  EXPECT_FALSE(XCheckWindowEvent(peer_, beneath, ButtonPressMask, &event));
  XDestroyWindow(peer_, beneath);
  XSync(peer_, False);
}

// Without a desktop bus the notification icon docks into the display's
// system tray; with none the add fails. Clicks on it reach the window as
// the callback message, double clicks included.
TEST_F(X11BackendTest, NotificationIconDocksInTheSystemTray) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  const UINT kCallback = WM_APP + 7;
  HWND main = windows_->Create("main", WS_POPUP, 0, {0, 0, 50, 50});
  NOTIFYICONDATAW data = BlueNotificationIcon(main, kCallback);
  ASSERT_TRUE(data.hIcon);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));

  std::string why;
  auto tray = test_support::FakeSystemTray::Start(xvfb_->display(), &why);
  ASSERT_TRUE(tray) << why;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  test_support::FakeSystemTray::Point centre;
  ASSERT_TRUE(tray->AwaitDocked(1, &centre));
  // Drawn over the tray's background.
  uint32_t pixel = 0;
  RecordingWindows::PumpUntil([&] {
    pixel = Pixel(centre.x, centre.y);
    return pixel == 0x0000FFu;
  });
  EXPECT_EQ(0x0000FFu, pixel);

  windows_->Watch({kCallback});
  Click(centre.x, centre.y);
  Click(centre.x, centre.y);
  XTestFakeButtonEvent(peer_, 3, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 3, False, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(
      RecordingWindows::PumpUntil([&] { return windows_->log().size() >= 6; }));
  std::vector<LPARAM> mouse;
  for (const user::Recorded& r : windows_->log()) {
    EXPECT_EQ(0u, r.wparam);
    mouse.push_back(r.lparam);
  }
  EXPECT_EQ((std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                 WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}),
            mouse);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  DestroyIcon(data.hIcon);
}

// A tray that names a 32-bit visual gets an icon window of that visual
// (its own depth would not dock into such a tray's pixels), the picture
// drawn into it.
TEST_F(X11BackendTest, NotificationIconTakesTheVisualTheTrayNames) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  std::string why;
  auto tray = test_support::FakeSystemTray::Start(xvfb_->display(), &why,
                                                  /*argb_visual=*/true);
  if (!tray)
    GTEST_SKIP() << why;
  HWND main = windows_->Create("main", WS_POPUP, 0, {0, 0, 50, 50});
  NOTIFYICONDATAW data = BlueNotificationIcon(main, 0);
  ASSERT_TRUE(data.hIcon);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  test_support::FakeSystemTray::Point centre;
  ASSERT_TRUE(tray->AwaitDocked(1, &centre));
  XWindowAttributes attributes = {};
  ASSERT_TRUE(XGetWindowAttributes(peer_, tray->DockedWindow(0), &attributes));
  EXPECT_EQ(32, attributes.depth);
  EXPECT_TRUE(RecordingWindows::PumpUntil(
      [&] { return Pixel(centre.x, centre.y) == 0x0000FFu; }));
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  DestroyIcon(data.hIcon);
}

// In a real panel's tray the icon takes the room the tray gives it: a
// square as high as the panel's inside (a tray that reads no size asks
// gives a pixel's width), its picture scaled to fill it; clicks on it come
// to the window.
TEST_F(X11BackendTest, NotificationIconFillsTheRoomARealTrayGivesIt) {
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  std::string why;
  auto tray = test_support::XEmbedTray::Start(xvfb_->display(), &why);
  if (!tray)
    GTEST_SKIP() << why;
  const UINT kCallback = WM_APP + 8;
  HWND main = windows_->Create("main", WS_POPUP, 0, {0, 0, 50, 50});
  NOTIFYICONDATAW data = BlueNotificationIcon(main, kCallback);
  ASSERT_TRUE(data.hIcon);
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  const unsigned long docked = tray->AwaitIcon();
  ASSERT_NE(0u, docked) << "the tray never showed the icon";

  const int room = test_support::XEmbedTray::kPanelHeight - 2;
  RECT place = {};
  auto filled = [&] {
    place = tray->Place(docked);
    const RECT socket = tray->Place(tray->Socket(docked));
    return EqualRect(&place, &socket) && place.right - place.left == room &&
           place.bottom - place.top == room;
  };
  // Blue to its corners (the picture's top-left pixel is clear): scaled
  // up, not drawn at its own size in the middle.
  auto blue = [&] {
    return Pixel(place.right - 1, place.top) == 0x0000FFu &&
           Pixel(place.left, place.bottom - 1) == 0x0000FFu &&
           Pixel(place.right - 1, place.bottom - 1) == 0x0000FFu &&
           Pixel((place.left + place.right) / 2,
                 (place.top + place.bottom) / 2) == 0x0000FFu;
  };
  // The panel widens to its new icon after sizing it, and moves left to
  // keep to the screen's edge: each look reads the icon's place again.
  EXPECT_TRUE(RecordingWindows::PumpUntil([&] {
    return filled() && place.right <= kScreenWidth && blue();
  })) << "the icon is "
      << place.right - place.left << "x" << place.bottom - place.top << " at "
      << place.left << "," << place.top << ", the tray's room " << room << "x"
      << room;
  const RECT panel = {place.left - 60, 0, kScreenWidth, 40};
  test_support::KeepScreenshot(panel, Pixels(panel), "xembed_tray.png");

  windows_->Watch({kCallback});
  const int x = (place.left + place.right) / 2;
  const int y = (place.top + place.bottom) / 2;
  Click(x, y);
  XTestFakeButtonEvent(peer_, 3, True, CurrentTime);
  XTestFakeButtonEvent(peer_, 3, False, CurrentTime);
  XSync(peer_, False);
  ASSERT_TRUE(
      RecordingWindows::PumpUntil([&] { return windows_->log().size() >= 4; }));
  std::vector<LPARAM> mouse;
  for (const user::Recorded& r : windows_->log())
    mouse.push_back(r.lparam);
  EXPECT_EQ((std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                 WM_RBUTTONUP}),
            mouse);
  // A menu the click opens comes up where it was.
  POINT cursor = {};
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(x, cursor.x);
  EXPECT_EQ(y, cursor.y);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  DestroyIcon(data.hIcon);
}

TEST_F(X11BackendTest, SameFormLooksTheSameOnBothBackends) {
  const RECT area = {40, 40, 400, 300};
  const int width = area.right - area.left, height = area.bottom - area.top;
  std::vector<DWORD> headless_pixels(static_cast<size_t>(width) * height);
  {
    HeadlessWindowBackend headless;
    RECT screen = {0, 0, kScreenWidth, kScreenHeight};
    headless.SetMonitors({{screen, screen}});
    SetWindowBackendForTesting(&headless);
    {
      RecordingWindows form;
      MakeForm(&form);
      ASSERT_TRUE(PlatformHeadlessReadScreen(&area, headless_pixels.data()));
    }
    SetWindowBackendForTesting(backend_.get());
  }
  // The form is there to compare: a few of its parts, screen points.
  struct Spot {
    const char* name;
    int x, y;
    uint32_t colour;
  } const spots[] = {
      {"grey back", 50, 290, 0xE0E0E0},
      {"blue band", 45, 45, 0x1E3CC8},
      {"red child", 65, 265, 0xC81414},
      {"diamond", 300, 150, 0xF0C800},
      {"cut corner", 245, 95, 0xE0E0E0},
      {"layered stripe", 95, 125, 0x10A040},
      {"layered hole", 85, 125, 0xE0E0E0},
  };
  for (const Spot& spot : spots) {
    SCOPED_TRACE(spot.name);
    EXPECT_EQ(
        spot.colour,
        headless_pixels[(spot.y - area.top) * width + spot.x - area.left] &
            0xFFFFFF);
  }

  RecordingWindows form;
  MakeForm(&form);
  backend_->Sync();
  XImage* shot = XGetImage(peer_, DefaultRootWindow(peer_), area.left, area.top,
                           width, height, AllPlanes, ZPixmap);
  ASSERT_TRUE(shot);
  int differing = 0;
  std::string first;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t shown = static_cast<uint32_t>(XGetPixel(shot, x, y)) & 0xFFFFFF;
      uint32_t expected = headless_pixels[y * width + x] & 0xFFFFFF;
      if (shown != expected && differing++ == 0) {
        char where[96];
        snprintf(where, sizeof(where), "(%d, %d): x11 %06x, headless %06x",
                 area.left + x, area.top + y, shown, expected);
        first = where;
      }
    }
  }
  XDestroyImage(shot);
  EXPECT_EQ(0, differing) << "first at " << first;
}

TEST_F(X11BackendTest, ClipboardCrossesToOtherPrograms) {
  if (!HaveXclip())
    GTEST_SKIP() << "xclip is not installed (Debian package xclip)";
  // Text copied here is pasted by another program.
  const std::wstring text = L"h\u00e9llo \u4e16\u754c";
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
  memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(block);
  ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, block));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ("h\xc3\xa9llo \xe4\xb8\x96\xe7\x95\x8c",
            RunOnDisplay("xclip -o -selection clipboard -t UTF8_STRING"));
  EXPECT_EQ("TARGETS\nUTF8_STRING\nSTRING\n",
            RunOnDisplay("xclip -o -selection clipboard -t TARGETS"));

  // Text another program copies is read here.
  ASSERT_TRUE(
      OtherClientCopies("pasted \xe9\x9f\xb3\xe4\xb9\x90", "UTF8_STRING"));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(got);
  EXPECT_EQ(L"pasted \u97f3\u4e50",
            std::wstring(static_cast<const WCHAR*>(GlobalLock(got))));
  GlobalUnlock(got);
  ASSERT_TRUE(CloseClipboard());

  // A file manager's copied files arrive as a file list.
  ASSERT_TRUE(OtherClientCopies(
      "# copied\r\nfile:///music/a%20b.mp3\r\nfile://localhost/m/"
      "%E9%9F%B3.ogg\r\nhttp://example/x\r\n",
      "text/uri-list"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE drop = GetClipboardData(CF_HDROP);
  ASSERT_TRUE(drop);
  ASSERT_EQ(2u, DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  WCHAR name[64];
  DragQueryFileW(drop, 0, name, 64);
  EXPECT_EQ(L"/music/a b.mp3", std::wstring(name));
  DragQueryFileW(drop, 1, name, 64);
  EXPECT_EQ(L"/m/\u97f3.ogg", std::wstring(name));
  ASSERT_TRUE(CloseClipboard());
}

// The same, with a window manager on the display.
class X11ManagedTest : public X11BackendTest {
 protected:
  static void SetUpTestSuite() {
    X11BackendTest::SetUpTestSuite();
    if (xvfb_ && !xvfb_->StartWindowManager(&why_)) {
      delete xvfb_;
      xvfb_ = nullptr;
    }
  }

  void SetUp() override {
    X11BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The manager names itself on the root window before it manages
    // windows: it is ready once it has and a probe window is managed.
    ::Window root = DefaultRootWindow(peer_);
    bool ready = Within(
        [&] { return !Property(root, "_NET_SUPPORTING_WM_CHECK").empty(); });
    ::Window probe = XCreateSimpleWindow(peer_, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(peer_, probe);
    // On a loaded machine a probe mapped while the manager starts up has
    // stayed unmanaged for a minute, the manager running: mapped again, it
    // is asked for once more.
    auto asked = std::chrono::steady_clock::now();
    ready = ready && Within([&] {
              if (!Property(probe, "WM_STATE").empty())
                return true;
              if (std::chrono::steady_clock::now() - asked >
                  std::chrono::seconds(5)) {
                XUnmapWindow(peer_, probe);
                XMapWindow(peer_, probe);
                asked = std::chrono::steady_clock::now();
              }
              return false;
            });
    const std::string windows =
        ready ? "" : RunOnDisplay("xwininfo -root -tree");
    XDestroyWindow(peer_, probe);
    XSync(peer_, False);
    ASSERT_TRUE(ready) << "the window manager did not take the display: "
                       << xvfb_->WindowManagerReport() << "\n"
                       << windows;
  }

  // Polls the display (the window manager answers in its own time) until
  // |done| holds; false only after test_support::kNoHangMs.
  bool Within(const std::function<bool()>& done) {
    return RecordingWindows::PumpUntil([&] {
      XSync(peer_, False);
      return done();
    });
  }

  // Where the display shows |id|'s top-left corner.
  POINT Origin(unsigned long id) {
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(peer_, id, DefaultRootWindow(peer_), 0, 0, &x, &y,
                          &child);
    return {x, y};
  }
};

TEST_F(X11ManagedTest, FormsKeepTheirPlaceWithoutDecorations) {
  HWND hwnd = windows_->Create("form", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                               {100, 80, 300, 200});
  Fill(hwnd, {0, 0, 200, 120}, RGB(255, 0, 0));
  unsigned long id = backend_->XWindowOf(hwnd);
  // The manager took the window and placed it where the form asked (it
  // names a window managed before it has placed its frame).
  ASSERT_TRUE(Within([&] { return !Property(id, "WM_STATE").empty(); }));
  POINT origin = {};
  EXPECT_TRUE(Within([&] {
    origin = Origin(id);
    return origin.x == 100 && origin.y == 80;
  })) << origin.x
      << "," << origin.y;
  Fill(hwnd, {0, 0, 200, 120}, RGB(255, 0, 0));
  EXPECT_TRUE(Within([&] {
    return Pixel(100, 80) == 0xFF0000u && Pixel(299, 199) == 0xFF0000u;
  }));
  EXPECT_NE(0xFF0000u, Pixel(100, 79));  // No title bar or border above.
}

// A window the program places itself (owned, no caption: unmanaged on the
// display, as a layered form's float over its child windows) keeps the
// layer's order among the forms the manager frames: a layered form shown
// over their owner later (mapped only with its first frame, after the layer
// stacked it) covers it, and it covers the form once brought to the top.
TEST_F(X11ManagedTest, UnmanagedOwnedWindowKeepsTheLayersOrderAmongForms) {
  HWND owner = windows_->Create("owner", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                                {100, 80, 400, 330});
  HWND floating =
      windows_->Create("float", WS_POPUP, 0, {150, 130, 350, 280}, owner);
  HWND form = windows_->Create("form", WS_POPUP | WS_SYSMENU, WS_EX_LAYERED,
                               {180, 160, 320, 260}, owner);
  ASSERT_TRUE(owner && floating && form);
  const unsigned long owner_id = backend_->XWindowOf(owner);
  ASSERT_TRUE(Within([&] { return !Property(owner_id, "WM_STATE").empty(); }));
  ShowWindow(floating, SW_SHOWNOACTIVATE);
  Fill(owner, {0, 0, 300, 250}, RGB(255, 0, 0));
  Fill(floating, {0, 0, 200, 150}, RGB(0, 255, 0));
  ASSERT_TRUE(Within([&] { return Pixel(200, 200) == 0x00FF00u; }));

  ShowWindow(form, SW_SHOW);
  LayeredFrame frame(140, 100);
  ASSERT_TRUE(frame.ok());
  frame.Fill(0xFF0000FFu);
  ASSERT_TRUE(frame.Present(form));
  EXPECT_TRUE(Within([&] { return Pixel(250, 210) == 0x0000FFu; }))
      << "the unmanaged window stayed over the form shown after it";

  SetWindowPos(floating, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(Within([&] { return Pixel(250, 210) == 0x00FF00u; }))
      << "the unmanaged window brought to the top stayed under the form";
}

TEST_F(X11ManagedTest, TopMostStateReachesTheWindowManager) {
  HWND hwnd = windows_->Create("form", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                               {100, 80, 300, 200});
  unsigned long id = backend_->XWindowOf(hwnd);
  ASSERT_TRUE(Within([&] { return !Property(id, "WM_STATE").empty(); }));
  auto above = [&] {
    return HasAtom(id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
  };
  EXPECT_FALSE(above());
  // The window is shown: the state travels as a request to the manager.
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(Within(above));
  SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(Within([&] { return !above(); }));
}

TEST_F(X11ManagedTest, WorkAreaFollowsThePanels) {
  HWND hwnd = windows_->Create("form", WS_POPUP | WS_SYSMENU | WS_VISIBLE, 0,
                               {100, 80, 300, 200});
  windows_->Watch({WM_SETTINGCHANGE});
  // Another program's panel along the top edge, 40 pixels high.
  ::Window root = DefaultRootWindow(peer_);
  ::Window panel =
      XCreateSimpleWindow(peer_, root, 0, 0, kScreenWidth, 40, 0, 0, 0);
  Atom dock = XInternAtom(peer_, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(peer_, panel,
                  XInternAtom(peer_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
  long strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, kScreenWidth - 1, 0, 0};
  XChangeProperty(peer_, panel,
                  XInternAtom(peer_, "_NET_WM_STRUT_PARTIAL", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 12);
  XMapWindow(peer_, panel);
  RECT area = {};
  EXPECT_TRUE(Within([&] {
    return Logged(WM_SETTINGCHANGE) &&
           SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0) &&
           area.top == 40;
  }));
  RECT expected = {0, 40, kScreenWidth, kScreenHeight};
  EXPECT_TRUE(EqualRect(&expected, &area));
  MONITORINFO info = {sizeof(info)};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST),
                              &info));
  EXPECT_TRUE(EqualRect(&expected, &info.rcWork));
  EXPECT_EQ(static_cast<WPARAM>(SPI_SETWORKAREA), windows_->log()[0].wparam);
  XDestroyWindow(peer_, panel);
  XSync(peer_, False);
}

}  // namespace
}  // namespace backend
}  // namespace platform
