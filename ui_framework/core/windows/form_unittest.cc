#include "ui_framework/core/windows/form.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/temp_folder.h"
#include "ui_framework/core/controls/window_control.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/core/windows/ui_shutdown.h"

namespace velk_ui {
namespace {

void PumpForm() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&message);
}

DWORD FormScreenPixel(int x, int y) {
  RECT one = {x, y, x + 1, y + 1};
  DWORD pixel = 0;
  EXPECT_TRUE(PlatformHeadlessReadScreen(&one, &pixel));
  return pixel;
}

// A person's gesture on another thread while this thread runs its message
// loop (the form's drag detection waits inside the loop for the mouse), up
// to the message the person posts when done. The person may wait until the
// loop has handled a press.
void RunGesture(
    const std::function<void(const std::function<void()>& press_handled)>&
        gesture) {
  const UINT kDone = WM_APP + 77;
  DWORD ui_thread = GetCurrentThreadId();
  std::mutex lock;
  std::condition_variable changed;
  int presses = 0;
  std::thread person([&] {
    int seen = 0;
    gesture([&] {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return presses > seen; });
      seen = presses;
    });
    PostThreadMessageW(ui_thread, kDone, 0, 0);
  });
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!message.hwnd && message.message == kDone)
      break;
    DispatchMessageW(&message);
    if (message.message == WM_LBUTTONDOWN) {
      std::lock_guard<std::mutex> hold(lock);
      ++presses;
      changed.notify_all();
    }
  }
  person.join();
  PumpForm();
}

// A button-like child that handles its own presses.
class Pressable : public Control {};

class FormTest : public testing::Test {
 protected:
  FormTest() {
    SkinManager::SetGlobal(&manager_);
    TestSkin skin;
    skin.definition =
        "<SkinRoot MainBack=\"back.png\"><Forms>"
        "<Main Name=\"Main\" Position=\"200,150,600,450\""
        " FrameBorders=\"4,4,4,4\" ClipSep=\"6,6,6,6\""
        " ClipPic=\"clip.png\" Constraints=\"200,100,9999,9999\">"
        "<Button Name=\"Button\" Position=\"300,200,380,240\"/></Main>"
        "</Forms></SkinRoot>";
    skin.files["back.png"] = MakePng(400, 300, 0xFF203050);
    skin.files["clip.png"] = MakePng(16, 16, 0xFFFFFFFF);
    EXPECT_TRUE(skin.WriteFolder(folder_.Path("skin")));
    manager_.Load(folder_.WidePath("skin"));
    manager_.SetBackground(manager_.GetPicture(L"back.png"), 0);
  }
  ~FormTest() override {
    PumpForm();
    UiShutdown();
    SkinManager::SetGlobal(nullptr);
  }

  // The main form, skinned, shown; |button| is its child.
  void Open(Form* form, Control** button) {
    form->set_element_name("Main");
    *button = new Pressable;
    (*button)->set_element_name("Button");
    form->AddChild(*button);
    ASSERT_TRUE(form->Create(nullptr));
    form->SetVisible(true);
    PumpForm();
  }

  test_support::TempFolder folder_;
  SkinManager manager_;
};

TEST_F(FormTest, BorderBandsAreFrameBordersPlusClipMargins) {
  Form form;
  Control* button;
  Open(&form, &button);
  struct Case {
    int x, y, hit;
  } cases[] = {
      {209, 300, HTLEFT},       {210, 300, HTCLIENT},
      {590, 300, HTRIGHT},      {589, 300, HTCLIENT},
      {400, 159, HTTOP},        {400, 440, HTBOTTOM},
      {200, 150, HTTOPLEFT},    {599, 150, HTTOPRIGHT},
      {205, 449, HTBOTTOMLEFT}, {599, 449, HTBOTTOMRIGHT},
      {199, 300, HTNOWHERE},    {600, 300, HTNOWHERE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.hit, form.HitTestBorders(POINT{c.x, c.y})) << c.x << "," << c.y;
    EXPECT_EQ(c.hit, SendMessageW(form.GetHwnd(), WM_NCHITTEST, 0,
                                  MAKELPARAM(c.x, c.y)));
  }
  form.DisableMaximize();
  EXPECT_EQ(HTCLIENT, form.HitTestBorders(POINT{200, 150}));
}

TEST_F(FormTest, DraggingTheSurfaceMovesTheFormAndItsDockedWindows) {
  Form form;
  Control* button;
  Open(&form, &button);
  // A native child: the form's float window is dragged along.
  WindowControl* native = new WindowControl;
  form.AddChild(native);
  RECT native_bounds = {10, 10, 60, 40};
  native->SetBounds(&native_bounds);
  native->SetVisible(true);
  form.SyncNativeWindow();
  ASSERT_NE(nullptr, form.GetFloatWindow());
  Form docked;
  docked.set_element_name("Other");
  ASSERT_TRUE(docked.Create(nullptr));
  RECT docked_bounds = {700, 100, 800, 200};
  docked.SetBounds(&docked_bounds);
  docked.SetVisible(true);
  form.AddDockedWindow(docked.GetHwnd());

  // A press on the child does not move the form.
  RunGesture([](const std::function<void()>&) {
    PlatformHeadlessMouseMove(520, 370);
    PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
    PlatformHeadlessMouseMove(560, 400);
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  });
  EXPECT_EQ(200, form.GetLeft());

  // A press on the form's own surface drags it, docked windows too.
  RunGesture([](const std::function<void()>& press_handled) {
    PlatformHeadlessMouseMove(300, 250);
    PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
    press_handled();
    for (int step = 1; step <= 4; ++step)
      PlatformHeadlessMouseMove(300 + 10 * step, 250 + 5 * step);
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  });
  EXPECT_FALSE(form.dragging());
  // How many of the moves the drag detection swallowed depends on the
  // person's pace; every step moves by (10, 5) and the window and its
  // docked window move together.
  const int dx = form.GetLeft() - 200;
  const int dy = form.GetTop() - 150;
  EXPECT_GE(dx, 10);
  EXPECT_LE(dx, 40);
  EXPECT_EQ(dx, 2 * dy);
  RECT window;
  GetWindowRect(form.GetHwnd(), &window);
  EXPECT_EQ(form.GetLeft(), window.left);
  EXPECT_EQ(700 + dx, docked.GetLeft());
  EXPECT_EQ(100 + dy, docked.GetTop());
  RECT float_rect;
  GetWindowRect(form.GetFloatWindow(), &float_rect);
  EXPECT_EQ(window.left, float_rect.left);
  EXPECT_EQ(window.top, float_rect.top);
}

// A person faster than a busy loop: the press, the moves and the release
// are all queued before the loop handles the press. The drag is measured
// from where the press happened, not from where the cursor is by then, so
// the form lands where the person let go of it.
TEST_F(FormTest, ADragQueuedBeforeThePressIsHandledMovesTheWholeWay) {
  Form form;
  Control* button;
  Open(&form, &button);
  RunGesture([](const std::function<void()>&) {
    PlatformHeadlessMouseMove(300, 250);
    PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
    for (int step = 1; step <= 4; ++step)
      PlatformHeadlessMouseMove(300 + 10 * step, 250 + 5 * step);
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  });
  EXPECT_FALSE(form.dragging());
  EXPECT_EQ(240, form.GetLeft());
  EXPECT_EQ(170, form.GetTop());
}

// A release that reaches the form while another window holds the mouse
// (an open menu, whose capture is its life) leaves that capture alone.
TEST_F(FormTest, AReleaseEndsOnlyTheFormsOwnCapture) {
  Form form;
  Control* button;
  Open(&form, &button);
  Form other;
  other.set_element_name("Other");
  ASSERT_TRUE(other.Create(nullptr));
  SetCapture(other.GetHwnd());
  SendMessageW(form.GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(other.GetHwnd(), GetCapture());

  SetCapture(form.GetHwnd());
  SendMessageW(form.GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(FormTest, DoubleClicksMaximizeAndRestore) {
  Form form;
  Control* button;
  Open(&form, &button);
  std::vector<bool> shown;
  form.set_visibility_listener([&shown](bool on) { shown.push_back(on); });
  ASSERT_TRUE(PlatformHeadlessMouseMove(300, 250));
  ASSERT_TRUE(PlatformHeadlessClick(300, 250, VK_LBUTTON));
  ASSERT_TRUE(PlatformHeadlessClick(300, 250, VK_LBUTTON));
  PumpForm();
  EXPECT_TRUE(IsZoomed(form.GetHwnd()));
  // Maximized over the work area, its clip margins just outside it.
  RECT maximized;
  GetWindowRect(form.GetHwnd(), &maximized);
  EXPECT_EQ(-7, maximized.left);
  EXPECT_EQ(-7, maximized.top);
  EXPECT_EQ(-7 + 1920 + 6 + 6 + 1, maximized.right);
  form.Restore();
  PumpForm();
  EXPECT_FALSE(IsZoomed(form.GetHwnd()));

  form.DisableMaximize();
  form.OnDoubleClick(0, 0);
  EXPECT_FALSE(IsZoomed(form.GetHwnd()));

  form.SetVisible(false);
  EXPECT_EQ(std::vector<bool>{false}, shown);
}

TEST_F(FormTest, PaintsTheSkinBackgroundAndACaptionInTheSkinsTextColour) {
  Form form;
  Control* button;
  form.SetText(L"Qirvo 音乐");
  Open(&form, &button);
  // The background's dark colour asks for white text.
  EXPECT_EQ(0xFFFFFFFFu, SkinManager::GetTextColor());
  EXPECT_EQ(0x203050u, FormScreenPixel(400, 400));
  int white = 0;
  for (int y = 150 + 8; y < 150 + 24; ++y) {
    for (int x = 200 + 8; x < 300; ++x)
      white += FormScreenPixel(x, y) == 0xFFFFFFu;
  }
  EXPECT_GT(white, 10);
}

// A reload frees the old skin's pictures: the open form is painted with
// the new skin's frame, then with none when a skin has no frame for it.
TEST_F(FormTest, AReloadedSkinIsPaintedWithItsOwnPictures) {
  Form form;
  Control* button;
  Open(&form, &button);
  const struct {
    const char* name;
    uint32_t frame;  // 0: the skin has no frame for the form
  } skins[] = {{"red", 0xFFC00000}, {"green", 0xFF00C000}, {"none", 0}};
  for (const auto& c : skins) {
    SCOPED_TRACE(c.name);
    TestSkin skin;
    skin.definition =
        std::string("<SkinRoot><Forms><Main Name=\"Main\"") +
        " Position=\"200,150,600,450\"" +
        (c.frame ? " FramePic=\"frame.png\"" : "") +
        "><Button Name=\"Button\" Position=\"300,200,380,240\"/></Main>"
        "</Forms></SkinRoot>";
    // Edges around a clear middle, which stretches over the inside.
    skin.files["frame.png"] = MakePng(16, 16, c.frame, {{8 * 16 + 8, 0}});
    skin.files["back.png"] = MakePng(400, 300, 0xFF502030);
    ASSERT_TRUE(skin.WriteFolder(folder_.Path(c.name)));
    manager_.Load(folder_.WidePath(c.name));
    manager_.SetBackground(manager_.GetPicture(L"back.png"), 0);
    PumpForm();
    EXPECT_EQ(c.frame ? c.frame & 0xFFFFFF : 0x502030u,
              FormScreenPixel(201, 300));
    EXPECT_EQ(0x502030u, FormScreenPixel(400, 400));
  }
}

}  // namespace
}  // namespace velk_ui
