// What the window code tells its backend: top-level windows as they are
// created, renamed, restyled and destroyed, shown on the headless screen.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/backend/deferred_window_backend.h"
#include "platform/backend/headless/headless_window_backend.h"
#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/input.h"
#include "platform/sysinfo.h"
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

// Hidden top-level windows wait for the display: it is opened when a window
// is first shown, and then learns of the hidden ones as they are now.
TEST_F(WindowBackendTest, TheDisplayIsOpenedWhenAWindowIsFirstShown) {
  HeadlessWindowBackend* real = nullptr;
  int opened = 0;
  DeferredWindowBackend deferred([&]() -> std::unique_ptr<WindowBackend> {
    ++opened;
    auto made = std::make_unique<HeadlessWindowBackend>();
    real = made.get();
    return made;
  });
  SetWindowBackendForTesting(&deferred);
  HWND sink = Create(L"Sink", nullptr, WS_POPUP);
  HWND gone = Create(L"Gone", nullptr, WS_POPUP);
  HWND form = Create(L"Form", nullptr, WS_POPUP);
  ASSERT_TRUE(sink && gone && form);
  ASSERT_TRUE(SetWindowTextW(sink, L"Renamed sink"));
  MoveWindow(sink, 1, 2, 30, 40, FALSE);
  ASSERT_TRUE(DestroyWindow(gone));
  ReleaseDC(form, GetDC(form));
  EXPECT_EQ(0, opened);
  EXPECT_STREQ("deferred", deferred.name());

  ShowWindow(form, SW_SHOWNOACTIVATE);
  ASSERT_EQ(1, opened);
  EXPECT_STREQ("headless", deferred.name());
  std::vector<WindowPresentation> shown = real->Screen();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ(form, shown[0].hwnd);
  EXPECT_TRUE(shown[0].style & WS_VISIBLE);
  EXPECT_EQ(sink, shown[1].hwnd);
  EXPECT_EQ(L"Renamed sink", shown[1].title);
  EXPECT_EQ(1, shown[1].rect.left);
  EXPECT_EQ(42, shown[1].rect.bottom);
  // From now on every change goes straight to it.
  ASSERT_TRUE(DestroyWindow(sink));
  EXPECT_EQ(1u, real->Screen().size());
  EXPECT_EQ(1u, deferred.Monitors().size());
  EXPECT_EQ(1, opened);
  DestroyWindow(form);
  SetWindowBackendForTesting(&screen_);
}

// What needs the display opens it even with no window shown.
TEST_F(WindowBackendTest, AskingForTheMonitorsOpensTheDisplay) {
  int opened = 0;
  DeferredWindowBackend deferred([&]() -> std::unique_ptr<WindowBackend> {
    ++opened;
    return std::make_unique<HeadlessWindowBackend>();
  });
  SetWindowBackendForTesting(&deferred);
  EXPECT_EQ(1920, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(1, opened);
  SetWindowBackendForTesting(&screen_);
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
  void ContentChanged(HWND, const RECT* damage) override {
    ++presents;
    last_damage = damage ? *damage : RECT{-1, -1, -1, -1};
  }

  int presents = 0;
  RECT last_damage = {};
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

// A layered window's new picture reaches the backend as the rectangle that
// changed; an unchanged one and drawing into its DC present nothing. Given
// a dirty rectangle, the layer takes that part alone, unseen changes
// elsewhere included, and shows it without comparing.
TEST_F(WindowBackendTest, LayeredUpdatesPresentWhatChanged) {
  CountingBackend counting;
  SetWindowBackendForTesting(&counting);
  HWND hwnd = CreateWindowExW(WS_EX_LAYERED, kClass, L"L", WS_POPUP, 0, 0, 40,
                              30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  gdi::TestDib picture(40, 30);
  picture.Fill(0x80402010u);
  POINT origin = {0, 0};
  SIZE size = {40, 30};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const RECT kWhole = {0, 0, 40, 30};
  struct Step {
    const char* what;
    std::vector<POINT> changed;  // Pixels made different before the update.
    const RECT* dirty;           // Null: UpdateLayeredWindow.
    int presents;
    RECT damage;
  };
  const RECT inside = {10, 5, 20, 15};
  const RECT past_edge = {30, 20, 60, 50};
  const RECT outside = {50, 40, 60, 50};
  const Step steps[] = {
      {"first picture", {}, nullptr, 1, kWhole},
      {"the same again", {}, nullptr, 1, kWhole},
      {"one pixel", {{12, 7}}, nullptr, 2, {12, 7, 13, 8}},
      {"two corners", {{3, 4}, {20, 9}}, nullptr, 3, {3, 4, 21, 10}},
      {"dirty part, a change outside it unseen",
       {{12, 7}, {2, 2}},
       &inside,
       4,
       inside},
      {"dirty part past the edge", {{35, 25}}, &past_edge, 5, {30, 20, 40, 30}},
      {"dirty part outside the window", {}, &outside, 5, {30, 20, 40, 30}},
      // The comparison finds the change the dirty part left out.
      {"compared again", {}, nullptr, 6, {2, 2, 3, 3}},
  };
  for (const Step& step : steps) {
    for (const POINT& p : step.changed)
      picture.Set(p.x, p.y, picture.At(p.x, p.y) ^ 0xFF);
    if (step.dirty) {
      UPDATELAYEREDWINDOWINFO info = {sizeof(info), nullptr,   nullptr, &size,
                                      picture.dc(), &origin,   0,       &blend,
                                      ULW_ALPHA,    step.dirty};
      ASSERT_TRUE(UpdateLayeredWindowIndirect(hwnd, &info)) << step.what;
    } else {
      ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size,
                                      picture.dc(), &origin, 0, &blend,
                                      ULW_ALPHA))
          << step.what;
    }
    EXPECT_EQ(step.presents, counting.presents) << step.what;
    EXPECT_TRUE(EqualRect(&step.damage, &counting.last_damage)) << step.what;
  }
  // What is drawn into its DC is not what it shows.
  ReleaseDC(hwnd, GetDC(hwnd));
  EXPECT_EQ(6, counting.presents);
  UPDATELAYEREDWINDOWINFO wrong_size = {};
  EXPECT_FALSE(UpdateLayeredWindowIndirect(hwnd, &wrong_size));
  EXPECT_FALSE(UpdateLayeredWindowIndirect(hwnd, nullptr));
  DestroyWindow(hwnd);
  SetWindowBackendForTesting(&screen_);
}

// Lends surfaces of its own, each remembering the first pixel it held
// whenever a writer waited for it.
class LendingBackend : public CountingBackend {
 public:
  class Surface : public LayeredSurface {
   public:
    Surface(const void* lender,
            std::unique_ptr<uint32_t[]> memory,
            int width,
            int height)
        : LayeredSurface(lender, memory.get(), width, height),
          memory_(std::move(memory)) {}
    void AwaitReaders() override { held_when_awaited.push_back(pixels()[0]); }
    std::vector<uint32_t> held_when_awaited;

   private:
    std::unique_ptr<uint32_t[]> memory_;
  };

  std::shared_ptr<LayeredSurface> LendLayeredSurface(int width,
                                                     int height) override {
    auto surface = std::make_shared<Surface>(
        this, std::make_unique<uint32_t[]>(static_cast<size_t>(width) * height),
        width, height);
    lent.push_back(surface);
    return surface;
  }
  bool Lent(const LayeredSurface& surface) const override {
    return surface.lender() == this;
  }

  std::vector<std::shared_ptr<Surface>> lent;
};

// A layered window's frames are written into memory its backend lends: one
// surface while the size stays, and only once nothing the display was asked
// to read from it is left to read. A surface from before the display was
// opened is replaced by one of the display's.
TEST_F(WindowBackendTest, LayeredFramesAreWrittenIntoTheBackendsMemory) {
  LendingBackend* real = nullptr;
  DeferredWindowBackend deferred([&]() -> std::unique_ptr<WindowBackend> {
    auto made = std::make_unique<LendingBackend>();
    real = made.get();
    return made;
  });
  SetWindowBackendForTesting(&deferred);
  HWND hwnd =
      CreateWindowExW(WS_EX_LAYERED, kClass, L"L", WS_POPUP | WS_VISIBLE, 0, 0,
                      40, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  gdi::TestDib picture(60, 30);
  POINT origin = {0, 0};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  auto update = [&](SIZE size, uint32_t fill) {
    picture.Fill(fill);
    return UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, picture.dc(),
                               &origin, 0, &blend, ULW_ALPHA) != FALSE;
  };
  // The first frame shows the window, which opens the display.
  ASSERT_TRUE(update({40, 30}, 0x80000001u));
  ASSERT_TRUE(real);
  EXPECT_TRUE(real->lent.empty());
  struct Step {
    const char* what;
    SIZE size;
    uint32_t fill;
    size_t surfaces_lent;
    uint32_t last_held_when_awaited;  // 0: never awaited.
  } const steps[] = {
      {"the display's surface", {40, 30}, 0x80000002u, 1, 0},
      {"the same surface", {40, 30}, 0x80000003u, 1, 0x80000002u},
      {"and again", {40, 30}, 0x80000004u, 1, 0x80000003u},
      {"a new size", {60, 30}, 0x80000005u, 2, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(update(step.size, step.fill));
    ASSERT_EQ(step.surfaces_lent, real->lent.size());
    const LendingBackend::Surface& surface = *real->lent.back();
    ASSERT_EQ(step.size.cx, surface.width());
    const std::vector<uint32_t>& held = surface.held_when_awaited;
    EXPECT_EQ(step.last_held_when_awaited, held.empty() ? 0 : held.back());
    const uint32_t* end = surface.pixels() + surface.width() * surface.height();
    EXPECT_EQ(end, std::find_if(surface.pixels(), end,
                                [&](uint32_t p) { return p != step.fill; }));
  }
  // A size the picture cannot fill is refused before anything is lent,
  // one that would run past the largest LONG from its origin among them.
  const struct {
    POINT origin;
    SIZE size;
  } refused[] = {{{0, 0}, {100000, 100000}}, {{1, 0}, {0x7FFFFFFF, 30}}};
  for (const auto& r : refused) {
    origin = r.origin;
    SetLastError(0);
    EXPECT_FALSE(update(r.size, 0x80000006u));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  EXPECT_EQ(2u, real->lent.size());
  // The window holds only its last surface, and nothing once it is gone.
  EXPECT_EQ(1, real->lent.front().use_count());
  EXPECT_LT(1, real->lent.back().use_count());
  DestroyWindow(hwnd);
  EXPECT_EQ(1, real->lent.back().use_count());
  SetWindowBackendForTesting(&screen_);
}

// Records where the window code places composition.
class CompositionBackend : public WindowBackend {
 public:
  const char* name() const override { return "composition"; }
  void WindowCreated(const WindowPresentation& window) override {}
  void WindowDestroyed(HWND hwnd) override {}
  void WindowTitleChanged(HWND hwnd, const std::wstring& title) override {}
  void WindowStyleChanged(HWND hwnd, DWORD style, DWORD exstyle) override {}
  void CompositionMoved(HWND hwnd, POINT point) override {
    moves.push_back({hwnd, point});
  }
  struct Move {
    HWND hwnd;
    POINT point;
  };
  std::vector<Move> moves;
};

// The caret and the composition window reach the backend in the top-level
// window's coordinates; a form without a position leaves the place as it is.
TEST_F(WindowBackendTest, CompositionPlacesReachTheBackend) {
  CompositionBackend backend;
  SetWindowBackendForTesting(&backend);
  HWND form = Create(L"Form", nullptr, WS_POPUP);
  HWND edit = Create(L"Edit", form, WS_CHILD);  // At 10,20 in the form.
  ASSERT_TRUE(form && edit);
  ASSERT_TRUE(CreateCaret(edit, nullptr, 1, 16));
  ASSERT_TRUE(SetCaretPos(5, 7));
  ASSERT_EQ(1u, backend.moves.size());
  EXPECT_EQ(form, backend.moves[0].hwnd);
  EXPECT_EQ(15, backend.moves[0].point.x);
  EXPECT_EQ(27, backend.moves[0].point.y);

  HIMC context = ImmGetContext(edit);
  ASSERT_TRUE(context);
  COMPOSITIONFORM placed = {};
  placed.dwStyle = CFS_DEFAULT;
  placed.ptCurrentPos = {90, 90};
  EXPECT_TRUE(ImmSetCompositionWindow(context, &placed));
  EXPECT_EQ(1u, backend.moves.size());
  placed.dwStyle = CFS_POINT;
  placed.ptCurrentPos = {40, 50};
  EXPECT_TRUE(ImmSetCompositionWindow(context, &placed));
  ASSERT_EQ(2u, backend.moves.size());
  EXPECT_EQ(form, backend.moves[1].hwnd);
  EXPECT_EQ(50, backend.moves[1].point.x);
  EXPECT_EQ(70, backend.moves[1].point.y);
  ImmReleaseContext(edit, context);
  DestroyCaret();
  DestroyWindow(form);
  SetWindowBackendForTesting(&screen_);
}

}  // namespace
}  // namespace backend
}  // namespace platform
