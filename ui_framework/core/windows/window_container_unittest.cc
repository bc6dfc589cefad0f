#include "ui_framework/core/windows/window_container.h"

#include <cairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "support/temp_folder.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/base/ui_clock_test_util.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/input/mouse_key_flags.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/core/windows/hint_window.h"
#include "ui_framework/core/windows/paint_watchdog.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace velk_ui {
namespace {

const uint32_t kContainerBorder = 0xFF203040;
const uint32_t kContainerCentre = 0xFFC0D0E0;
const uint32_t kPanel = 0xFF00A000;

void PumpContainer() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&message);
}

// The composed screen's pixel (0x00RRGGBB).
DWORD ContainerScreenPixel(int x, int y) {
  RECT one = {x, y, x + 1, y + 1};
  DWORD pixel = 0;
  EXPECT_TRUE(PlatformHeadlessReadScreen(&one, &pixel));
  return pixel;
}

// A panel filled with one colour.
class FilledPanel : public Container {
 public:
  explicit FilledPanel(uint32_t color) : color_(color) {
    SetMouseTransparent(false);
  }
  void Paint(Canvas* canvas) override {
    canvas->FillRect(GetLocalRect(), color_);
  }

 private:
  uint32_t color_;
};

class WindowContainerTest : public testing::Test {
 protected:
  WindowContainerTest() {
    SkinManager::SetGlobal(&manager_);
    TestSkin skin;
    skin.definition =
        "<SkinRoot TipsBack=\"tips.png\"><Common/><Forms>"
        "<Win Name=\"Win\" Position=\"100,100,300,200\" FramePic=\"frame.png\""
        " FrameSep=\"3,3,6,6\">"
        "<Panel Name=\"Body\" Position=\"20,20,180,80\""
        " Anchors=\"left,top,right,bottom\"/></Win>"
        "<Shaped Name=\"Shaped\" Position=\"400,100,460,160\""
        " ClipPic=\"clip.png\" ClipSep=\"0,0,0,0\"/>"
        "</Forms></SkinRoot>";
    // A 9 x 9 frame: border cells one colour, the centre another.
    std::map<int, uint32_t> centre;
    for (int y = 3; y < 6; ++y) {
      for (int x = 3; x < 6; ++x)
        centre[y * 9 + x] = kContainerCentre;
    }
    skin.files["frame.png"] = MakePng(9, 9, kContainerBorder, centre);
    // An 8 x 8 clip picture whose top-left 2 x 2 and bottom-right pixel are
    // transparent.
    skin.files["clip.png"] =
        MakePng(8, 8, 0xFFFFFFFF, {{0, 0}, {1, 0}, {8, 0}, {9, 0}, {63, 0}});
    skin.files["tips.png"] = MakePng(5, 5, 0xFFFFFFE0);
    EXPECT_TRUE(skin.WriteFolder(folder_.Path("skin")));
    manager_.Load(folder_.WidePath("skin"));
  }
  ~WindowContainerTest() override {
    PumpContainer();
    UiShutdown();
    SkinManager::SetGlobal(nullptr);
  }

  ScopedUiClock clock_{50000};
  test_support::TempFolder folder_;
  SkinManager manager_;
};

TEST_F(WindowContainerTest, PaintsTheSkinnedTreeOnScreen) {
  WindowContainer window;
  window.set_element_name("Win");
  FilledPanel* body = new FilledPanel(kPanel);
  body->set_element_name("Body");
  window.AddChild(body);
  ASSERT_TRUE(window.Create(nullptr));
  // Skinned on creation: bounds, frame and the child's layout.
  EXPECT_EQ(100, window.GetLeft());
  EXPECT_EQ(200, window.GetWidth());
  EXPECT_EQ(20, body->GetLeft());
  window.ShowWindow(true, false);
  PumpContainer();

  // The frame's corners and edges keep the border colour, the centre is
  // stretched, and the child paints inside.
  EXPECT_EQ(kContainerBorder & 0xFFFFFF, ContainerScreenPixel(100, 100));
  EXPECT_EQ(kContainerBorder & 0xFFFFFF, ContainerScreenPixel(102, 102));
  EXPECT_EQ(kContainerBorder & 0xFFFFFF, ContainerScreenPixel(200, 101));
  EXPECT_EQ(kContainerBorder & 0xFFFFFF, ContainerScreenPixel(299, 199));
  EXPECT_EQ(kContainerCentre & 0xFFFFFF, ContainerScreenPixel(103, 103));
  EXPECT_EQ(kContainerCentre & 0xFFFFFF, ContainerScreenPixel(296, 196));
  EXPECT_EQ(kPanel & 0xFFFFFF, ContainerScreenPixel(120, 120));
  EXPECT_EQ(kPanel & 0xFFFFFF, ContainerScreenPixel(279, 179));
  EXPECT_EQ(PLATFORM_HEADLESS_DESKTOP_COLOR, ContainerScreenPixel(99, 99));

  // A bigger window lays the child out by its anchors and paints again.
  RECT bigger = {100, 100, 400, 300};
  window.SetBounds(&bigger);
  PumpContainer();
  EXPECT_EQ(260, body->GetWidth());
  EXPECT_EQ(kPanel & 0xFFFFFF, ContainerScreenPixel(379, 279));
  EXPECT_EQ(kContainerBorder & 0xFFFFFF, ContainerScreenPixel(399, 299));
}

TEST_F(WindowContainerTest, TheClipPictureShapesTheWindow) {
  WindowContainer window;
  window.set_element_name("Shaped");
  window.SetFrame(nullptr, nullptr);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpContainer();
  ASSERT_NE(nullptr, window.window_shape());
  // The transparent corner pixels are cut out at the window's own corners.
  EXPECT_FALSE(cairo_region_contains_point(window.window_shape(), 0, 0));
  EXPECT_FALSE(cairo_region_contains_point(window.window_shape(), 1, 1));
  EXPECT_TRUE(cairo_region_contains_point(window.window_shape(), 2, 2));
  EXPECT_FALSE(cairo_region_contains_point(window.window_shape(), 59, 59));
  EXPECT_TRUE(cairo_region_contains_point(window.window_shape(), 58, 59));
  EXPECT_EQ(PLATFORM_HEADLESS_DESKTOP_COLOR, ContainerScreenPixel(400, 100));
  EXPECT_EQ(PLATFORM_HEADLESS_DESKTOP_COLOR, ContainerScreenPixel(459, 159));
  EXPECT_NE(PLATFORM_HEADLESS_DESKTOP_COLOR, ContainerScreenPixel(402, 102));

  // A window without "ClipPic" has no shape.
  WindowContainer plain;
  plain.set_element_name("Win");
  ASSERT_TRUE(plain.Create(nullptr));
  EXPECT_EQ(nullptr, plain.window_shape());
}

TEST_F(WindowContainerTest, MouseEnterLeaveAndTheHintOnTheTestClock) {
  WindowContainer window;
  window.set_element_name("Win");
  FilledPanel* body = new FilledPanel(kPanel);
  body->set_element_name("Body");
  body->set_tooltip(L"Play");
  window.AddChild(body);
  std::vector<std::string> events;
  body->SetMouseEnterHandler(
      [&events](Control*) { events.push_back("enter"); });
  body->SetMouseLeaveHandler(
      [&events](Control*) { events.push_back("leave"); });
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpContainer();

  ASSERT_TRUE(PlatformHeadlessMouseMove(150, 150));
  PumpContainer();
  EXPECT_EQ((std::vector<std::string>{"enter"}), events);
  EXPECT_EQ(body, window.hover_control());

  HintWindow* hint = HintWindow::Current();
  ASSERT_NE(nullptr, hint);
  EXPECT_EQ(L"Play", hint->text());
  EXPECT_EQ(body, hint->current_control());
  ASSERT_NE(nullptr, hint->background());  // the skin's "TipsBack"
  // Hidden during the delay, fading in, shown, fading out, gone.
  Animator* animator = Animator::Current();
  ASSERT_NE(nullptr, animator);
  const DWORD start = clock_.now();
  struct Step {
    DWORD at;
    bool shown;
    int alpha;  // -1: not checked
  } steps[] = {
      {399, false, 0},   {400, true, 0},     {550, true, 127},
      {700, true, 255},  {10699, true, 255}, {10950, true, 128},
      {11199, true, -1}, {11200, false, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    clock_.Set(start + step.at);
    if (Animator* current = Animator::Current())
      SendMessageW(current->GetHwnd(), Animator::kTickMessage, 0, 0);
    EXPECT_EQ(step.shown, hint->IsShown());
    if (step.alpha >= 0) {
      EXPECT_EQ(step.alpha, hint->alpha());
    }
  }
  EXPECT_EQ(nullptr, Animator::Current());  // the fade finished

  // Leaving the control (into the window's frame) and the window.
  ASSERT_TRUE(PlatformHeadlessMouseMove(101, 101));
  PumpContainer();
  EXPECT_EQ((std::vector<std::string>{"enter", "leave"}), events);
  EXPECT_EQ(&window, window.hover_control());
  ASSERT_TRUE(PlatformHeadlessMouseMove(10, 10));
  PumpContainer();
  EXPECT_EQ(nullptr, window.hover_control());
  EXPECT_EQ(2u, events.size());

  // Back on the control: shown again after the delay; a click hides it at
  // once.
  ASSERT_TRUE(PlatformHeadlessMouseMove(150, 150));
  PumpContainer();
  clock_.Advance(800);
  SendMessageW(Animator::Current()->GetHwnd(), Animator::kTickMessage, 0, 0);
  EXPECT_TRUE(hint->IsShown());
  ASSERT_TRUE(PlatformHeadlessClick(150, 150, VK_LBUTTON));
  PumpContainer();
  EXPECT_FALSE(hint->IsShown());
}

// A control whose tip names the half under the mouse; the right half asks
// for the delay again.
class HalvesPanel : public FilledPanel {
 public:
  HalvesPanel() : FilledPanel(kPanel) {}
  std::wstring GetTooltipText(int x, int y, bool* reset_delay) override {
    bool right = x >= (GetBounds().right - GetBounds().left) / 2;
    *reset_delay = right;
    return right ? L"right" : L"left";
  }
};

TEST_F(WindowContainerTest, ATooltipDelayResetCountsAsANewControl) {
  WindowContainer window;
  window.set_element_name("Win");
  HalvesPanel* body = new HalvesPanel;
  body->set_element_name("Body");
  window.AddChild(body);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpContainer();
  auto tick_to = [this](DWORD at) {
    clock_.Set(at);
    if (Animator* current = Animator::Current())
      SendMessageW(current->GetHwnd(), Animator::kTickMessage, 0, 0);
  };

  // The body spans 120..280 on the screen; its left half first.
  ASSERT_TRUE(PlatformHeadlessMouseMove(150, 150));
  PumpContainer();
  tick_to(clock_.now() + 800);
  HintWindow* hint = HintWindow::Current();
  ASSERT_NE(nullptr, hint);
  ASSERT_TRUE(hint->IsShown());
  EXPECT_EQ(L"left", hint->text());

  // The right half resets: hidden, then shown only after the delay again.
  ASSERT_TRUE(PlatformHeadlessMouseMove(250, 150));
  PumpContainer();
  const DWORD moved = clock_.now();
  EXPECT_FALSE(hint->IsShown());
  tick_to(moved + 399);
  EXPECT_FALSE(hint->IsShown());
  tick_to(moved + 400);
  EXPECT_TRUE(hint->IsShown());
  EXPECT_EQ(L"right", hint->text());
}

// A window that records its life cycle.
class RecordingWindow : public WindowContainer {
 public:
  explicit RecordingWindow(std::vector<std::string>* log) : log_(log) {}
  void OnClose() override { log_->push_back("close"); }
  void OnWindowDestroyed() override { log_->push_back("window destroyed"); }
  void OnFinalMessage(HWND) override { log_->push_back("final"); }

 private:
  std::vector<std::string>* log_;
};

class RecordingChild : public Control {
 public:
  RecordingChild(std::vector<std::string>* log, const char* name)
      : log_(log), name_(name) {}
  void OnWindowCreated() override { log_->push_back(name_ + " created"); }
  void OnWindowDestroyed() override { log_->push_back(name_ + " destroyed"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST_F(WindowContainerTest, ClosingHidesAndDestroyingRunsInOrder) {
  std::vector<std::string> log;
  {
    RecordingWindow window(&log);
    Container* panel = new Container;
    window.AddChild(panel);
    panel->AddChild(new RecordingChild(&log, "inner"));
    window.AddChild(new RecordingChild(&log, "outer"));
    ASSERT_TRUE(window.Create(nullptr));
    EXPECT_EQ((std::vector<std::string>{"inner created", "outer created"}),
              log);
    log.clear();
    window.ShowWindow(true, false);
    HWND hwnd = window.GetHwnd();
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ((std::vector<std::string>{"close"}), log);
    log.clear();

    // Alt+F4 posts the close.
    window.ShowWindow(true, false);
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, 0);
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    PumpContainer();
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    log.clear();

    // The owner destroys the window: children hear of it before the
    // window, then the final message comes.
    DestroyWindow(hwnd);
    EXPECT_EQ(nullptr, window.GetHwnd());
  }
  EXPECT_EQ((std::vector<std::string>{"inner destroyed", "outer destroyed",
                                      "window destroyed", "final"}),
            log);
}

// A skin change reaches every registered window's tree, parents first.
class SkinChangeRecorder : public Container {
 public:
  SkinChangeRecorder(std::vector<std::string>* log, const char* name)
      : log_(log), name_(name) {}
  void OnSkinChanged() override { log_->push_back(name_); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST_F(WindowContainerTest, SkinChangesReachEveryRegisteredWindow) {
  std::vector<std::string> log;
  WindowContainer first;
  first.AddChild(new SkinChangeRecorder(&log, "a"));
  static_cast<Container*>(first.children()[0])
      ->AddChild(new SkinChangeRecorder(&log, "a.1"));
  WindowContainer second;
  second.AddChild(new SkinChangeRecorder(&log, "b"));
  ASSERT_TRUE(first.Create(nullptr));
  ASSERT_TRUE(second.Create(nullptr));
  EXPECT_EQ(2u, manager_.registered_windows().size());
  manager_.NotifySkinChanged();
  EXPECT_EQ((std::vector<std::string>{"a", "a.1", "b"}), log);
  DestroyWindow(second.GetHwnd());
  EXPECT_EQ(1u, manager_.registered_windows().size());
}

TEST_F(WindowContainerTest, LayeredWindowsPostOneDeferredPaintPerBatch) {
  WindowContainer window;
  window.SetLayered(true);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, true);
  PumpContainer();
  EXPECT_FALSE(window.paint_pending());
  RECT a = {0, 0, 10, 10};
  RECT b = {20, 20, 30, 30};
  window.Invalidate(&a);
  window.Invalidate(&b);
  window.Invalidate(nullptr);
  EXPECT_TRUE(window.paint_pending());
  int deferred = 0;
  MSG message;
  while (PeekMessageW(&message, window.GetHwnd(), UIM_DEFERREDPAINT,
                      UIM_DEFERREDPAINT, PM_REMOVE)) {
    ++deferred;
    DispatchMessageW(&message);
  }
  EXPECT_EQ(1, deferred);
  EXPECT_FALSE(window.paint_pending());
}

TEST_F(WindowContainerTest, MaximizingLaysTheTreeOutAgain) {
  WindowContainer window;
  window.set_element_name("Win");
  FilledPanel* body = new FilledPanel(kPanel);
  body->set_element_name("Body");
  window.AddChild(body);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpContainer();
  SendMessageW(window.GetHwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  PumpContainer();
  ASSERT_TRUE(IsZoomed(window.GetHwnd()));
  RECT maximized;
  GetWindowRect(window.GetHwnd(), &maximized);
  EXPECT_EQ(maximized.right - maximized.left, window.GetWidth());
  EXPECT_EQ(window.GetWidth() - 40, body->GetWidth());  // anchored both ways
  SendMessageW(window.GetHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpContainer();
  EXPECT_EQ(200, window.GetWidth());
  EXPECT_EQ(160, body->GetWidth());
}

// The repaint of a layered window whose deferred paint was lost comes from
// the watchdog, on the layer's driven clock. The watchdog runs only while a
// deferred paint is pending: a shown window with nothing to paint has no
// timer waking the program.
TEST_F(WindowContainerTest, TheWatchdogRepaintsALostDeferredPaint) {
  SetUiTickSourceForTesting(nullptr);
  // The service goes with its last timer: asked anew each time.
  auto watchdogs = [] {
    TimerService* service = TimerService::Current();
    return service ? service->timer_count() : 0u;
  };
  WindowContainer window;
  window.SetLayered(true);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, true);
  PumpContainer();
  // Shown and painted: the first tick finds nothing pending and ends it.
  PlatformAdvanceClock(1100);
  PumpContainer();
  EXPECT_EQ(0u, watchdogs());
  const DWORD invalidated = GetTickCount();
  window.Invalidate(nullptr);
  ASSERT_TRUE(window.paint_pending());
  EXPECT_EQ(1u, watchdogs());
  MSG lost;
  ASSERT_TRUE(PeekMessageW(&lost, window.GetHwnd(), UIM_DEFERREDPAINT,
                           UIM_DEFERREDPAINT, PM_REMOVE));
  PumpContainer();
  // The watchdog's timer runs on the platform's clock, which moves on with
  // real time: the lost paint still waits only while that clock, read
  // after the pump, is short of the watchdog's period (a loaded machine's
  // pause may let the watchdog repaint already).
  if (GetTickCount() - invalidated < kPaintWatchdogPeriod)
    EXPECT_TRUE(window.paint_pending());
  PlatformAdvanceClock(1100);
  PumpContainer();  // the watchdog's tick posts the paint again
  PumpContainer();  // and it runs
  EXPECT_FALSE(window.paint_pending());
  PlatformAdvanceClock(1100);
  PumpContainer();
  EXPECT_EQ(0u, watchdogs());
}

TEST_F(WindowContainerTest, MouseKeyFlagsFollowTheKeys) {
  WindowContainer window;
  window.set_element_name("Win");
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpContainer();
  EXPECT_EQ(0, GetMouseKeyFlags());
  ASSERT_TRUE(PlatformHeadlessKey(VK_SHIFT, TRUE));
  ASSERT_TRUE(PlatformHeadlessMouseMove(150, 150));
  ASSERT_TRUE(PlatformHeadlessMouseButton(VK_LBUTTON, TRUE));
  PumpContainer();
  EXPECT_EQ(MK_SHIFT | MK_LBUTTON, GetMouseKeyFlags());
  ASSERT_TRUE(PlatformHeadlessMouseButton(VK_LBUTTON, FALSE));
  ASSERT_TRUE(PlatformHeadlessKey(VK_SHIFT, FALSE));
  PumpContainer();
  EXPECT_EQ(0, GetMouseKeyFlags());
}

TEST_F(WindowContainerTest, WindowControlsHostForeignWindows) {
  WindowContainer window;
  window.set_element_name("Win");
  Container* panel = new Container;
  window.AddChild(panel);
  RECT panel_bounds = {10, 10, 190, 90};
  panel->SetBounds(&panel_bounds);
  WindowControl* host = new WindowControl;
  panel->AddChild(host);
  RECT host_bounds = {5, 5, 105, 55};
  host->SetBounds(&host_bounds);
  EXPECT_FALSE(host->IsVisible());  // starts hidden
  host->SetVisible(true);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpContainer();
  // Made with the window, placed in window coordinates, shown.
  ASSERT_NE(nullptr, host->GetHwnd());
  EXPECT_EQ(window.GetHwnd(), GetParent(host->GetHwnd()));
  EXPECT_TRUE(::IsWindowVisible(host->GetHwnd()));
  RECT placed;
  GetWindowRect(host->GetHwnd(), &placed);
  EXPECT_EQ(window.GetLeft() + 15, placed.left);
  EXPECT_EQ(100, placed.right - placed.left);

  // A foreign window becomes a child filling the control; twice is once.
  WindowContainer foreign;
  ASSERT_TRUE(foreign.Create(nullptr));
  host->AttachHostedWindow(foreign.GetHwnd());
  host->AttachHostedWindow(foreign.GetHwnd());
  EXPECT_EQ(
      1, std::count(WindowControl::HostedWindows().begin(),
                    WindowControl::HostedWindows().end(), foreign.GetHwnd()));
  EXPECT_EQ(host->GetHwnd(), GetParent(foreign.GetHwnd()));
  RECT inside;
  GetClientRect(foreign.GetHwnd(), &inside);
  EXPECT_EQ(100, inside.right);
  EXPECT_EQ(50, inside.bottom);
  // Null detaches it from the list without touching it.
  host->AttachHostedWindow(nullptr);
  EXPECT_EQ(
      0, std::count(WindowControl::HostedWindows().begin(),
                    WindowControl::HostedWindows().end(), foreign.GetHwnd()));
  EXPECT_TRUE(IsWindow(foreign.GetHwnd()));

  // Hiding an ancestor hides the native window at the next synchronisation.
  panel->SetVisible(false);
  PumpContainer();
  EXPECT_FALSE(::IsWindowVisible(host->GetHwnd()));
  panel->SetVisible(true);
  PumpContainer();
  EXPECT_TRUE(::IsWindowVisible(host->GetHwnd()));
}

// The float window's shape as one box; empty when it has none.
RECT FloatShapeBox(HWND float_window) {
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  RECT box = {0, 0, 0, 0};
  if (GetWindowRgn(float_window, shape) != ERROR)
    GetRgnBox(shape, &box);
  DeleteObject(shape);
  return box;
}

TEST_F(WindowContainerTest, ALayeredWindowCarriesNativeChildrenInItsFloat) {
  WindowContainer window;
  window.set_element_name("Win");
  window.SetLayered(true);
  WindowControl* host = new WindowControl;
  window.AddChild(host);
  RECT host_bounds = {20, 30, 120, 80};
  host->SetBounds(&host_bounds);
  host->SetVisible(true);
  ASSERT_TRUE(window.Create(nullptr));
  window.ShowWindow(true, false);
  PumpContainer();

  // The child lives in an owned float window over the window, shaped to
  // the child alone.
  HWND float_window = window.GetFloatWindow();
  ASSERT_NE(nullptr, float_window);
  wchar_t class_name[32] = {};
  GetClassNameW(float_window, class_name, 32);
  EXPECT_EQ(std::wstring(L"velk_wnd_float"), class_name);
  EXPECT_EQ(window.GetHwnd(), GetWindow(float_window, GW_OWNER));
  EXPECT_EQ(float_window, GetParent(host->GetHwnd()));
  EXPECT_TRUE(::IsWindowVisible(float_window));
  EXPECT_EQ(-200, SendMessageW(float_window, UIM_GETLAYER, 0, 0));
  RECT shape = FloatShapeBox(float_window);
  EXPECT_EQ(20, shape.left);
  EXPECT_EQ(30, shape.top);
  EXPECT_EQ(120, shape.right);
  EXPECT_EQ(80, shape.bottom);
  // The child's black background shows through on the screen.
  EXPECT_EQ(0x000000u, ContainerScreenPixel(100 + 25, 100 + 35));

  // It follows the window's moves.
  RECT moved = {150, 160, 350, 260};
  window.SetBounds(&moved);
  RECT float_rect;
  GetWindowRect(float_window, &float_rect);
  EXPECT_TRUE(EqualRect(&moved, &float_rect));
  SetWindowPos(window.GetHwnd(), nullptr, 170, 180, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(float_window, &float_rect);
  EXPECT_EQ(170, float_rect.left);
  EXPECT_EQ(180, float_rect.top);

  // Hiding the last shown child hides the float window.
  host->SetVisible(false);
  PumpContainer();
  EXPECT_FALSE(::IsWindowVisible(float_window));
  host->SetVisible(true);
  PumpContainer();
  EXPECT_TRUE(::IsWindowVisible(float_window));

  // Not layered: the child goes back into the window; the float hides.
  window.SetLayered(false);
  PumpContainer();
  EXPECT_EQ(window.GetHwnd(), GetParent(host->GetHwnd()));
  EXPECT_FALSE(::IsWindowVisible(float_window));

  // Without native children there is no float window.
  window.RemoveChild(host);
  delete host;
  window.SyncNativeWindow();
  EXPECT_EQ(nullptr, window.GetFloatWindow());
  EXPECT_FALSE(IsWindow(float_window));

  // No glass here: the window manager's module is missing.
  EXPECT_FALSE(window.SetBlurBehind(true));
  EXPECT_FALSE(window.blur_behind());
}

TEST_F(WindowContainerTest, DestroyingTheWindowTakesItsFloat) {
  auto window = std::make_unique<WindowContainer>();
  window->set_element_name("Win");
  window->SetLayered(true);
  WindowControl* host = new WindowControl;
  window->AddChild(host);
  RECT host_bounds = {20, 30, 120, 80};
  host->SetBounds(&host_bounds);
  host->SetVisible(true);
  ASSERT_TRUE(window->Create(nullptr));
  window->ShowWindow(true, false);
  HWND float_window = window->GetFloatWindow();
  ASSERT_NE(nullptr, float_window);
  // Destroyed from outside: the owned float goes with it.
  DestroyWindow(window->GetHwnd());
  EXPECT_FALSE(IsWindow(float_window));
  EXPECT_EQ(nullptr, window->GetFloatWindow());
  window.reset();
}

// A plain owned window that answers its layer.
LRESULT CALLBACK LayerWindowProc(HWND hwnd,
                                 UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam) {
  if (message == UIM_GETLAYER)
    return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(WindowContainerTest, OwnedWindowsPairWithTheHigherLayerAbove) {
  WNDCLASSW layer_class = {};
  layer_class.lpfnWndProc = &LayerWindowProc;
  layer_class.hInstance = GetModuleHandleW(nullptr);
  layer_class.lpszClassName = L"layer_window";
  RegisterClassW(&layer_class);
  struct Owned {
    int layer;
    bool top_most;
  };
  struct Case {
    const char* name;
    std::vector<Owned> bottom_to_top;
    // (window, window to go below), as indices.
    std::vector<std::pair<int, int>> pairs;
  } const cases[] = {
      {"in order", {{-200, false}, {-100, false}, {0, false}}, {}},
      {"a low layer above a high one", {{0, false}, {-100, false}}, {{1, 0}}},
      {"the float above both",
       {{-100, false}, {0, false}, {-200, false}},
       {{2, 0}}},
      {"equal layers keep their order", {{-100, false}, {-100, false}}, {}},
      {"top-most counts 1000 more",
       {{0, false}, {-100, true}, {-200, true}},
       {{2, 1}}},
      {"top-most and plain are never swapped",
       {{1000, false}, {-100, true}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = CreateWindowExW(0, L"layer_window", L"", WS_POPUP, 0, 0, 10,
                                 10, nullptr, nullptr, nullptr, nullptr);
    std::vector<HWND> owned;
    for (const Owned& o : c.bottom_to_top) {
      HWND hwnd = CreateWindowExW(o.top_most ? WS_EX_TOPMOST : 0,
                                  L"layer_window", L"", WS_POPUP, 0, 0, 10, 10,
                                  owner, nullptr, nullptr, nullptr);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, o.layer);
      SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      owned.push_back(hwnd);
    }
    WindowContainer::OwnedPairs pairs;
    WindowContainer::CollectOwnedWindows(owner, &pairs);
    WindowContainer::OwnedPairs expected;
    for (const auto& p : c.pairs)
      expected.emplace_back(owned[p.first], owned[p.second]);
    EXPECT_EQ(expected, pairs);
    DestroyWindow(owner);
  }
  UnregisterClassW(L"layer_window", GetModuleHandleW(nullptr));
}

TEST_F(WindowContainerTest, AnOwnedWindowComingAboveAHigherLayerGoesBelowIt) {
  WindowContainer owner;
  owner.set_element_name("Win");
  ASSERT_TRUE(owner.Create(nullptr));
  owner.ShowWindow(true, false);
  WindowContainer high;
  high.set_layer(0);
  WindowContainer low;  // the default layer, -100
  ASSERT_TRUE(high.Create(owner.GetHwnd()));
  ASSERT_TRUE(low.Create(owner.GetHwnd()));
  low.ShowWindow(true, true);
  high.ShowWindow(true, true);
  PumpContainer();
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(high.GetHwnd(), HWND_TOP, 0, 0, 0, 0, flags);
  ASSERT_EQ(high.GetHwnd(), GetWindow(low.GetHwnd(), GW_HWNDPREV));

  // Raised, the low window is put back directly below the high one.
  SetWindowPos(low.GetHwnd(), HWND_TOP, 0, 0, 0, 0, flags);
  EXPECT_EQ(low.GetHwnd(), GetWindow(high.GetHwnd(), GW_HWNDNEXT));
  // The owner's own arrangement finds nothing left to do.
  EXPECT_FALSE(owner.ArrangeOwnedWindows(nullptr));
}

}  // namespace
}  // namespace velk_ui

namespace velk_ui {
namespace {

// A focusable control that logs its focus, keys, presses and clicks.
class LoggingControl : public Control {
 public:
  LoggingControl(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {
    SetMouseTransparent(false);
  }
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    if (message == UIM_MOUSEENTER || message == UIM_MOUSELEAVE)
      log_->push_back(name_ +
                      (message == UIM_MOUSEENTER ? " enter" : " leave"));
    if (message == WM_SETFOCUS)
      log_->push_back(name_ + " focus");
    else if (message == WM_KILLFOCUS)
      log_->push_back(name_ + " blur");
    // Keys are logged and left unhandled.
    if (message == WM_KEYDOWN || message == WM_KEYUP) {
      log_->push_back(name_ + (message == WM_KEYDOWN ? " down" : " up"));
      return false;
    }
    return Control::HandleMessage(message, wparam, lparam, result);
  }
  bool OnMouseDown(const MouseEvent&) override {
    log_->push_back(name_ + " press");
    return true;
  }
  bool OnMouseUp(const MouseEvent&) override {
    log_->push_back(name_ + " release");
    return true;
  }
  void OnClick(int, int) override { log_->push_back(name_ + " click"); }
  bool WantsEscapeKey() const override { return wants_escape; }

  bool wants_escape = false;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Logs the input that reaches the window's own handler.
class InputWindow : public WindowContainer {
 public:
  InputWindow(std::vector<std::string>* log, std::string name = "window")
      : log_(log), name_(std::move(name)) {}
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    if (message == WM_LBUTTONDOWN)
      log_->push_back(name_ + " press");
    else if (message == WM_MOUSEWHEEL)
      log_->push_back(name_ + " wheel");
    else if (message == UIM_MOUSEENTER || message == UIM_MOUSELEAVE)
      log_->push_back(name_ +
                      (message == UIM_MOUSEENTER ? " enter" : " leave"));
    return WindowContainer::HandleMessage(message, wparam, lparam, result);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class InputRoutingTest : public WindowContainerTest {
 protected:
  InputRoutingTest() : window_(&log_) {
    RECT bounds = {100, 100, 400, 300};
    window_.SetBounds(&bounds);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      controls_[i] = new LoggingControl(&log_, names[i]);
      RECT place = {10 + 60 * i, 10, 60 + 60 * i, 40};
      controls_[i]->SetBounds(&place);
      window_.AddChild(controls_[i]);
    }
    EXPECT_TRUE(window_.Create(nullptr));
    window_.ShowWindow(true, false);
    PumpContainer();
  }
  ~InputRoutingTest() override {
    PlatformHeadlessKey(VK_SHIFT, FALSE);
    DestroyWindow(window_.GetHwnd());
  }

  void Send(UINT message, WPARAM wparam, int x = 0, int y = 0) {
    SendMessageW(window_.GetHwnd(), message, wparam, MAKELPARAM(x, y));
  }

  std::vector<std::string> log_;
  InputWindow window_;
  LoggingControl* controls_[3];
};

TEST_F(InputRoutingTest, TabWalksTheStopsAndWraps) {
  struct Case {
    const char* name;
    int from;  // -1: nothing focused
    bool shift;
    bool no_stops;
    int to;  // -1: the focus is cleared
  };
  const Case cases[] = {
      {"tab moves on", 0, false, false, 1},
      {"tab from the last wraps to the first", 2, false, false, 0},
      {"shift tab from the first goes to the last", 0, true, false, 2},
      {"shift tab moves back", 2, true, false, 1},
      {"tab without focus takes the first", -1, false, false, 0},
      {"no stops clear the focus", 1, false, true, -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    for (LoggingControl* control : controls_)
      control->set_tab_stop(!test.no_stops);
    window_.SetFocusedControl(test.from < 0 ? nullptr : controls_[test.from]);
    PlatformHeadlessKey(VK_SHIFT, test.shift);
    PumpContainer();
    Send(WM_KEYDOWN, VK_TAB);
    Send(WM_KEYUP, VK_TAB);
    PlatformHeadlessKey(VK_SHIFT, FALSE);
    PumpContainer();
    EXPECT_EQ(test.to < 0 ? nullptr : controls_[test.to],
              window_.focused_control());
  }
}

TEST_F(InputRoutingTest, EscapeClicksTheCancelControlUnlessTheFocusWantsIt) {
  window_.set_cancel_control(controls_[2]);
  window_.SetFocusedControl(controls_[0]);
  log_.clear();
  Send(WM_KEYDOWN, VK_ESCAPE);
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_EQ((std::vector<std::string>{"a down", "c click", "a up"}), log_);

  controls_[0]->wants_escape = true;
  log_.clear();
  Send(WM_KEYDOWN, VK_ESCAPE);
  Send(WM_KEYUP, VK_ESCAPE);
  EXPECT_EQ((std::vector<std::string>{"a down", "a up"}), log_);
}

TEST_F(InputRoutingTest, PressesFollowEnablingAndTheReleaseFollowsThePress) {
  // Only presses and releases count here, not hover.
  auto presses = [this] {
    std::vector<std::string> kept;
    for (const std::string& entry : log_) {
      if (entry.find("press") != std::string::npos ||
          entry.find("release") != std::string::npos) {
        kept.push_back(entry);
      }
    }
    return kept;
  };
  controls_[0]->set_capture_on_press(false);
  log_.clear();
  // A release over another control goes to the pressed one.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
  Send(WM_LBUTTONUP, 0, 140, 20);
  EXPECT_EQ((std::vector<std::string>{"a press", "a release"}), presses());

  // A press on a disabled control reaches neither it nor the window.
  controls_[1]->SetEnabled(false);
  log_.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 80, 20);
  EXPECT_EQ(std::vector<std::string>{}, presses());
  // Unless a control holds the capture.
  window_.SetCaptureControl(controls_[2]);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 80, 20);
  window_.SetCaptureControl(nullptr);
  EXPECT_EQ((std::vector<std::string>{"c press"}), presses());

  // A press on the bare window reaches the window's handler.
  log_.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 250, 150);
  EXPECT_EQ((std::vector<std::string>{"window press"}), presses());
}

TEST_F(InputRoutingTest, TheWheelScrollsTheWindowUnderTheCursor) {
  InputWindow other(&log_, "other");
  RECT bounds = {500, 100, 700, 300};
  other.SetBounds(&bounds);
  ASSERT_TRUE(other.Create(nullptr));
  other.ShowWindow(true, true);
  window_.SetFocusedControl(controls_[0]);
  PumpContainer();
  log_.clear();
  // Wheel points are on the screen.
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 600, 200);
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 350, 250);
  EXPECT_EQ((std::vector<std::string>{"other wheel", "window wheel"}), log_);
  DestroyWindow(other.GetHwnd());

  // A foreign window hosted in a control (an embedded browser) takes the
  // wheel over it.
  WindowControl* host = new WindowControl;
  window_.AddChild(host);
  RECT place = {10, 100, 110, 180};
  host->SetBounds(&place);
  host->SetVisible(true);
  InputWindow browser(&log_, "browser");
  ASSERT_TRUE(browser.Create(nullptr));
  host->AttachHostedWindow(browser.GetHwnd());
  PumpContainer();
  log_.clear();
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 150, 250);
  EXPECT_EQ((std::vector<std::string>{"browser wheel"}), log_);
  host->AttachHostedWindow(nullptr);
}

TEST_F(InputRoutingTest, HoverEntersAndLeavesEachControlOnce) {
  log_.clear();
  Send(WM_MOUSEMOVE, 0, 20, 20);    // onto a
  Send(WM_MOUSEMOVE, 0, 25, 20);    // still on a
  Send(WM_MOUSEMOVE, 0, 80, 20);    // onto b
  Send(WM_MOUSEMOVE, 0, 250, 150);  // back on the bare window
  Send(WM_MOUSELEAVE, 0);
  EXPECT_EQ((std::vector<std::string>{"window enter", "a enter", "a leave",
                                      "b enter", "b leave", "window leave"}),
            log_);
}

}  // namespace
}  // namespace velk_ui
