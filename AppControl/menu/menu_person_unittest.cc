// A context menu under a person's hands, on the headless screen and on a
// virtual X display: a right click opens it at the pointer, hovering an
// item with a submenu opens the submenu, arrows, Return and Escape work, a
// click outside closes it and reaches the window below, and near the edge
// of the second monitor it stays on that monitor's work area. Prints the
// time from the click to the menu's first paint on the screen.

#include <stdio.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"
#include "base/message_loop.h"
#include "gtest/gtest.h"
#include "platform/user.h"
#include "support/display_backend.h"
#include "support/message_window.h"
#include "support/no_hang.h"
#include "support/temp_folder.h"
#include "support/timer_steps.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"
#include "ui_framework/widgets/menu/menu_scroll_view_container.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace {

using test_support::DisplayBackend;
using test_support::TestMonitor;
using test_support::TimerSteps;
using velk_ui::MenuController;
using velk_ui::MenuItemView;
using velk_ui::SubmenuView;

const uint32_t kFrameColor = 0xF4F4F4;
const uint32_t kPanelColor = 0x2040A0;

RECT Rect(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

// Fills itself; counts the left clicks that reach it and opens the menu on
// a right click.
class Panel : public velk_ui::Container {
 public:
  void Paint(velk_ui::Canvas* canvas) override {
    canvas->FillRect(GetLocalRect(), 0xFF000000 | kPanelColor);
  }
};

MenuItemView* Selected() {
  MenuController* controller = MenuController::GetActiveInstance();
  return controller ? controller->state().item : nullptr;
}

class ContextMenu : public Menu {
 public:
  ContextMenu() {
    inner_.AddItem(31, L"Inner one", true);
    inner_.AddItem(32, L"Inner two", true);
    main_.AddItem(1, L"Alpha", true);
    main_.AddItem(2, L"Beta", true);
    main_.AddSubMenu(3, L"More", &inner_, true);
    main_.AddSeparator();
    main_.AddItem(4, L"Gamma", true);
    SetModel(&main_);
  }

  // The steps are looked at before the first run made a runner.
  bool Showing() { return runner() && Level()->IsShowing(); }
  SubmenuView* Level() { return runner()->root()->submenu(); }
  MenuItemView* Item(int index) { return Level()->GetMenuItemAt(index); }
  SubmenuView* Inner() { return Item(2)->submenu(); }

 private:
  FixedMenuModel inner_;
  FixedMenuModel main_;
};

POINT CenterOf(velk_ui::Control* control) {
  POINT point = {control->GetWidth() / 2, control->GetHeight() / 2};
  control->ClientToScreen(&point);
  return point;
}

RECT MenuScreenRect(velk_ui::Control* control) {
  POINT origin = {0, 0};
  control->ClientToScreen(&origin);
  return Rect(origin.x, origin.y, control->GetWidth(), control->GetHeight());
}

uint32_t Pixel(int x, int y) {
  const RECT one = Rect(x, y, 1, 1);
  std::vector<uint32_t> pixels = test_support::AwaitScreenArea(
      one, [](const std::vector<uint32_t>&) { return true; });
  return pixels.empty() ? 0 : pixels[0] & 0xFFFFFF;
}

std::function<void()> Press(test_support::Person* person, UINT vk) {
  return [person, vk] {
    person->Key(vk, true);
    person->Key(vk, false);
  };
}

// The program's pieces for one test body: a loop, a skin with the menu's
// class, a window filled by a panel that opens the menu on a right click.
class MenuScene {
 public:
  explicit MenuScene(const RECT& window_bounds) : steps(/*interval_ms=*/1) {
    velk_ui::SkinManager::SetGlobal(&skin_);
    velk_ui::TestSkin files;
    files.definition =
        "<SkinRoot MainColor=\"0xFF101010\"><Common><Form/>"
        "<MenuWnd FramePic=\"menu.png\" FrameSep=\"3,3,5,5\""
        " ArrowNormal=\"arrow.png\" ArrowHover=\"arrow.png\"/>"
        "</Common><Forms><Scene Name=\"Scene\" Position=\"" +
        std::to_string(window_bounds.left) + "," +
        std::to_string(window_bounds.top) + "," +
        std::to_string(window_bounds.right) + "," +
        std::to_string(window_bounds.bottom) + "\"/></Forms></SkinRoot>";
    files.files["menu.png"] = velk_ui::MakePng(8, 8, 0xFF000000 | kFrameColor);
    files.files["arrow.png"] = velk_ui::MakePng(6, 10, 0xFF303030);
    EXPECT_TRUE(files.WriteFolder(folder_.Path("skin")));
    skin_.Load(folder_.WidePath("skin"));
    skin_.ApplyRootAttributes();
    form_.set_element_name("Scene");
    form_.DisableMaximize();
    form_.SetBounds(&window_bounds);
    panel_ = new Panel();
    panel_->set_position_from_skin(false);
    panel_->SetMouseTransparent(false);
    const RECT inside = Rect(0, 0, window_bounds.right - window_bounds.left,
                             window_bounds.bottom - window_bounds.top);
    panel_->SetBounds(&inside);
    panel_->SetClickHandler([this](velk_ui::Control*) { ++panel_clicks; });
    panel_->SetRightClickHandler([this](velk_ui::Control*) {
      clicked_at = std::chrono::steady_clock::now();
      POINT cursor;
      GetCursorPos(&cursor);
      opened_at = cursor;
      menu.SetCommandHandler([this](int id) { executed.push_back(id); });
      ShowMenuAtPoint(&menu, &form_, cursor);
    });
    form_.AddChild(panel_);
    EXPECT_TRUE(form_.Create(nullptr));
    form_.ShowWindow(true, false);
    SetForegroundWindow(form_.GetHwnd());
    test_support::AwaitScreenPixel(window_bounds.left + 5,
                                   window_bounds.top + 5, kPanelColor);
  }
  ~MenuScene() {
    DestroyWindow(form_.GetHwnd());
    velk_ui::UiShutdown();
    velk_ui::SkinManager::SetGlobal(nullptr);
  }

  // Right-clicks at (x, y) and returns once the menu's run has ended.
  void RightClickAndRun(test_support::Person* person, int x, int y) {
    person->RightClick(x, y);
    EXPECT_TRUE(test_support::PumpMessagesUntil([this] {
      return steps.done() && !MenuController::GetActiveInstance();
    })) << "waiting for "
        << steps.waiting();
  }

  ContextMenu menu;
  std::vector<int> executed;
  int panel_clicks = 0;
  POINT opened_at = {0, 0};
  std::chrono::steady_clock::time_point clicked_at;
  // Taken while the menu runs, each once its condition holds: looked at
  // every millisecond from the menu's own loop, so the first paint is timed
  // to the millisecond.
  TimerSteps steps;

 private:
  MessageLoopForUI loop_;
  test_support::TempFolder folder_;
  velk_ui::SkinManager skin_;
  velk_ui::Form form_;
  Panel* panel_ = nullptr;
};

class MenuUnderAPerson : public testing::TestWithParam<DisplayBackend> {};

TEST_P(MenuUnderAPerson, OpensAtThePointerAndFollowsTheMouseAndKeys) {
  test_support::RunOnDisplayBackend(GetParam(), {}, [] {
    MenuScene scene(Rect(100, 100, 400, 300));
    test_support::Person person;
    ContextMenu& menu = scene.menu;
    double first_paint_ms = -1;
    RECT level = {};
    TimerSteps& steps = scene.steps;
    steps.Then(
        "menu painted",
        [&] {
          return menu.Showing() && Pixel(scene.opened_at.x + 1,
                                         scene.opened_at.y + 1) == kFrameColor;
        },
        [&] {
          first_paint_ms =
              std::chrono::duration<double, std::milli>(
                  std::chrono::steady_clock::now() - scene.clicked_at)
                  .count();
          level = MenuScreenRect(menu.Level()->GetScrollViewContainer());
          const POINT more = CenterOf(menu.Item(2));
          person.MoveTo(more.x, more.y);
        });
    // The submenu opens from hovering alone.
    steps.Then(
        "submenu open", [&] { return menu.Inner()->IsShowing(); },
        Press(&person, VK_DOWN));
    steps.Then(
        "inner first selected",
        [&] { return Selected() == menu.Inner()->GetMenuItemAt(0); },
        Press(&person, VK_DOWN));
    steps.Then(
        "inner second selected",
        [&] { return Selected() == menu.Inner()->GetMenuItemAt(1); },
        Press(&person, VK_ESCAPE));
    // Escape closed the submenu only.
    steps.Then(
        "submenu closed",
        [&] {
          return Selected() == menu.Item(2) && !menu.Inner()->IsShowing();
        },
        Press(&person, VK_UP));
    steps.Then(
        "second item selected", [&] { return Selected() == menu.Item(1); },
        Press(&person, VK_RETURN));
    scene.RightClickAndRun(&person, 200, 180);
    EXPECT_EQ(std::vector<int>{2}, scene.executed);
    // At the pointer: the menu's frame starts where the click was.
    EXPECT_EQ(200, scene.opened_at.x);
    EXPECT_EQ(180, scene.opened_at.y);
    EXPECT_EQ(200, level.left);
    EXPECT_EQ(180, level.top);
    printf("menu_first_paint_ms %s %.2f (goal < 16)\n",
           test_support::OnVirtualDisplay() ? "x11" : "headless",
           first_paint_ms);

    // A click outside closes the menu and reaches the panel below it.
    scene.executed.clear();
    steps.Then(
        "menu open again", [&] { return menu.Showing(); },
        [&] {
          person.MoveTo(450, 350);
          person.Button(true);
        });
    scene.RightClickAndRun(&person, 200, 180);
    person.Button(false);
    EXPECT_TRUE(scene.executed.empty());
    EXPECT_TRUE(test_support::PumpMessagesUntil(
        [&] { return scene.panel_clicks == 1; }));
  });
}

TEST_P(MenuUnderAPerson, NearTheEdgeOfTheSecondMonitorItStaysOnItsWorkArea) {
  // One work area across both: a 40-pixel panel along the top.
  const std::vector<TestMonitor> monitors = {
      {Rect(0, 0, 1000, 800), Rect(0, 40, 1000, 760)},
      {Rect(1000, 0, 800, 600), Rect(1000, 40, 800, 560)},
  };
  test_support::RunOnDisplayBackend(GetParam(), monitors, [monitors] {
    MenuScene scene(Rect(1300, 200, 500, 400));
    test_support::Person person;
    ContextMenu& menu = scene.menu;
    RECT level = {};
    RECT inner = {};
    scene.steps.Then(
        "menu open", [&] { return menu.Showing(); },
        [&] {
          level = MenuScreenRect(menu.Level()->GetScrollViewContainer());
          const POINT more = CenterOf(menu.Item(2));
          person.MoveTo(more.x, more.y);
        });
    scene.steps.Then(
        "submenu open", [&] { return menu.Inner()->IsShowing(); },
        [&] {
          inner = MenuScreenRect(menu.Inner()->GetScrollViewContainer());
          Press(&person, VK_ESCAPE)();
          Press(&person, VK_ESCAPE)();
        });
    scene.RightClickAndRun(&person, 1790, 590);
    const RECT work = monitors[1].work;
    for (const RECT& placed : {level, inner}) {
      EXPECT_GE(placed.left, work.left);
      EXPECT_LE(placed.right, work.right);
      EXPECT_GE(placed.top, work.top);
      EXPECT_LE(placed.bottom, work.bottom);
    }
    // No room right of the pointer or below it: the menu ends at them.
    EXPECT_EQ(work.right, level.right);
    EXPECT_EQ(590, level.bottom);
    // The submenu opens to the left of its menu.
    EXPECT_LT(inner.left, level.left);
  });
}

INSTANTIATE_TEST_SUITE_P(,
                         MenuUnderAPerson,
                         testing::Values(DisplayBackend::kHeadless,
                                         DisplayBackend::kX11),
                         test_support::DisplayBackendName);

}  // namespace
