// Menus run on the headless screen under a person's keys and mouse: moving
// through items, submenus opening on hover after the show timer, what a
// click accepts, a click outside reaching the window below, placement on
// the work area of either monitor, long menus scrolling, and the runner's
// guards against nested and released runs.

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/headless.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"
#include "ui_framework/widgets/menu/menu_scroll_view_container.h"
#include "ui_framework/widgets/menu/submenu_view.h"
#include "ui_framework/widgets/testing/menu_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// Drives whole menu runs with synthetic input and checks what they leave behind. A test fills
// driver_.steps with closures and then starts the run, which returns only when the menu has ended;
// the steps act in between, while the menu is open. The delay before a hovered submenu opens
// passes between one step and the next, so its result is checked in a later step than the input.
// What a step sees is often kept in a local and compared after the run.
const uint32_t kFrameColor = 0xFFF4F4F4;
// The frame picture's borders around the menu's own rectangle.
const int kBorder = 3;

// One step is a full key stroke. The key is captured by value, so the closure stays valid after
// the loop that queued it; inside a step it is called at once.
std::function<void()> Key(UINT vk) {
  return [vk] {
    PlatformHeadlessKey(vk, TRUE);
    PlatformHeadlessKey(vk, FALSE);
  };
}

RECT ScreenRectOf(Control* control) {
  POINT origin = {0, 0};
  control->ClientToScreen(&origin);
  return RECT{origin.x, origin.y, origin.x + control->GetWidth(),
              origin.y + control->GetHeight()};
}

POINT CenterOf(Control* control) {
  const RECT rect = ScreenRectOf(control);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class MenuRunTest : public WidgetTest {
 protected:
  MenuRunTest() {
    WidgetSkin skin;
    skin.common =
        "<MenuWnd FramePic=\"menu_frame.png\" FrameSep=\"3,3,5,5\""
        " CheckNormal=\"check.png\" CheckHover=\"check.png\""
        " ArrowNormal=\"arrow.png\" ArrowHover=\"arrow.png\"/>";
    skin.pictures["menu_frame.png"] = MakePng(8, 8, kFrameColor);
    skin.pictures["check.png"] = MakePng(12, 12, 0xFF1DB9A0);
    skin.pictures["arrow.png"] = MakePng(6, 10, 0xFF303030);
    LoadSkin(skin);
    // Alpha, Beta and More sit at positions 0, 1 and 2, which the calls to Item() and Inner() rely
    // on. Beta is disabled. The numbers are the command ids that come back in executed.
    sub_.Add(31, L"Inner one").Add(32, L"Inner two");
    top_.Add(1, L"Alpha")
        .Add(2, L"Beta", false)
        .AddSubmenu(3, L"More", &sub_)
        .AddSeparator()
        .Add(4, L"Gamma");
    ShowWindowWith({});
  }
  // Runs after each test because the two-monitor test leaves its own layout in place.
  ~MenuRunTest() override { PlatformHeadlessSetMonitors(nullptr, nullptr, 0); }

  SubmenuView* Level(TestMenu* menu) {
    return menu->runner()->root()->submenu();
  }
  MenuItemView* Item(TestMenu* menu, int index) {
    return Level(menu)->GetMenuItemAt(index);
  }
  SubmenuView* Inner(TestMenu* menu) { return Item(menu, 2)->submenu(); }

  // top_ is given the address of sub_. Members are destroyed in reverse order, so sub_ outlives
  // it.
  ListMenuModel sub_;
  ListMenuModel top_;
  MenuDriver driver_;
};

TEST_F(MenuRunTest, KeysMoveTheSelectionAndChoose) {
  struct Case {
    const char* name;
    std::vector<UINT> keys;
    std::vector<int> executed;
  };
  // The first Down lands on Alpha, as no item is selected at the start. Beta can be selected
  // though disabled, so More takes three Downs, and one more Down passes over the separator to
  // Gamma, command 4.
  const Case cases[] = {
      {"down and return", {VK_DOWN, VK_RETURN}, {1}},
      {"up from the first item wraps to the last",
       {VK_DOWN, VK_UP, VK_RETURN},
       {4}},
      {"return on a disabled item does nothing",
       {VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE},
       {}},
      {"right opens a submenu at its first item",
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN},
       {31}},
      {"return opens a submenu",
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN},
       {32}},
      {"escape in a submenu closes only the submenu",
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_RETURN},
       {4}},
      {"escape in the first level closes the menu", {VK_DOWN, VK_ESCAPE}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TestMenu menu(&top_);
    for (UINT vk : test.keys)
      driver_.steps.push_back(Key(vk));
    EXPECT_EQ(1, driver_.RunAt(&menu, window_.get(), 150, 150));
    EXPECT_EQ(test.executed, menu.executed);
    EXPECT_EQ(0, driver_.stranded);
    // An empty queue shows that the run did not end early: had Return on Beta closed the menu, the
    // Escape step would still be here.
    EXPECT_TRUE(driver_.steps.empty());
    EXPECT_FALSE(Level(&menu)->IsShowing());
  }
}

TEST_F(MenuRunTest, HoveringASubmenuOpensItAfterTheShowTimer) {
  TestMenu menu(&top_);
  bool open_at_once = true;
  bool open_later = false;
  uint32_t selected_pixel = 0;
  driver_.steps.push_back([&] {
    // The first level is painted: the frame under its corner.
    EXPECT_EQ(kFrameColor & 0xFFFFFF, ScreenPixel(150, 150));
    const POINT more = CenterOf(Item(&menu, 2));
    // The hover asks for the submenu without kMenuUpdateNow, so it is still closed once the move
    // has been pumped and is open by the next step.
    PlatformHeadlessMouseMove(more.x, more.y);
    PumpMessages();
    open_at_once = Inner(&menu)->IsShowing();
  });
  driver_.steps.push_back([&] {
    open_later = Inner(&menu)->IsShowing();
    const RECT item = ScreenRectOf(Item(&menu, 2));
    selected_pixel = ScreenPixel(item.left + 2, item.top + 2);
    const POINT two = CenterOf(Inner(&menu)->GetMenuItemAt(1));
    PlatformHeadlessClick(two.x, two.y, VK_LBUTTON);
  });
  EXPECT_EQ(1, driver_.RunAt(&menu, window_.get(), 150, 150));
  EXPECT_FALSE(open_at_once);
  EXPECT_TRUE(open_later);
  EXPECT_EQ(0x43B1E0u, selected_pixel);
  EXPECT_EQ(std::vector<int>{32}, menu.executed);
  // The model is told the position in its own list, 1 for Inner two, while executed holds the
  // command id 32.
  EXPECT_EQ(std::vector<int>{1}, sub_.activated);
}

// The display reports a move where the pointer rests when windows open or
// close under it: that is no hover, and the keys keep the selection.
TEST_F(MenuRunTest, AMoveWhereThePointerRestsLeavesTheKeysSelection) {
  TestMenu menu(&top_);
  POINT more = {};
  driver_.steps.push_back([&] {
    more = CenterOf(Item(&menu, 2));
    PlatformHeadlessMouseMove(more.x, more.y);
  });
  driver_.steps.push_back([&] {
    EXPECT_TRUE(Inner(&menu)->IsShowing());
    // Escape leaves More selected and Down goes on to Gamma. The move then repeats the point in
    // last_move_ and is ignored; taken as a hover it would select More again, and Return would not
    // choose command 4.
    Key(VK_ESCAPE)();
    Key(VK_DOWN)();
    PlatformHeadlessMouseMove(more.x, more.y);
    Key(VK_RETURN)();
  });
  EXPECT_EQ(1, driver_.RunAt(&menu, window_.get(), 150, 150));
  EXPECT_EQ(std::vector<int>{4}, menu.executed);
  EXPECT_EQ(0, driver_.stranded);
}

TEST_F(MenuRunTest, ARightClickNeverChoosesAndALeftClickOnASubmenuOpensIt) {
  TestMenu menu(&top_);
  bool submenu_open = false;
  driver_.steps.push_back([&] {
    const POINT alpha = CenterOf(Item(&menu, 0));
    PlatformHeadlessClick(alpha.x, alpha.y, VK_RBUTTON);
  });
  driver_.steps.push_back([&] {
    const POINT more = CenterOf(Item(&menu, 2));
    PlatformHeadlessClick(more.x, more.y, VK_LBUTTON);
  });
  driver_.steps.push_back([&] {
    submenu_open = Inner(&menu)->IsShowing();
    // The first Escape closes the submenu, the second the first level.
    Key(VK_ESCAPE)();
    Key(VK_ESCAPE)();
  });
  EXPECT_EQ(1, driver_.RunAt(&menu, window_.get(), 150, 150));
  EXPECT_TRUE(submenu_open);
  EXPECT_TRUE(menu.executed.empty());
}

// A release chooses the item under the pointer only when that item is
// enabled, wherever the press began.
TEST_F(MenuRunTest, AReleaseOnAGreyedItemRunsNothing) {
  TestMenu menu(&top_);
  driver_.steps.push_back([&] {
    const POINT alpha = CenterOf(Item(&menu, 0));
    PlatformHeadlessMouseMove(alpha.x, alpha.y);
    // Only the press: the button stays down through the next step, and the release on Beta has a
    // step of its own.
    PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  });
  driver_.steps.push_back([&] {
    const POINT beta = CenterOf(Item(&menu, 1));
    PlatformHeadlessMouseMove(beta.x, beta.y);
  });
  driver_.steps.push_back(
      [&] { PlatformHeadlessMouseButton(VK_LBUTTON, FALSE); });
  driver_.steps.push_back([&] {
    // The release must leave the menu open, so an Escape is still needed to end the run.
    EXPECT_TRUE(Level(&menu)->IsShowing());
    Key(VK_ESCAPE)();
  });
  EXPECT_EQ(1, driver_.RunAt(&menu, window_.get(), 150, 150));
  EXPECT_TRUE(menu.executed.empty());
  EXPECT_TRUE(driver_.steps.empty());
}

TEST_F(MenuRunTest, AClickOutsideClosesTheMenuAndReachesTheWindowBelow) {
  Control* target = new Control();
  // In the window's coordinates. Its middle, 300, 230, is where the press lands once the window's
  // origin of 100, 100 is added.
  RECT place = {250, 200, 350, 260};
  target->SetBounds(&place);
  int clicks = 0;
  target->SetClickHandler([&](Control*) { ++clicks; });
  window_->AddChild(target);
  PumpMessages();
  TestMenu menu(&top_);
  driver_.steps.push_back([] {
    // Inside the window, right of the menu: the press closes the menu.
    PlatformHeadlessMouseMove(100 + 300, 100 + 230);
    PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  });
  EXPECT_EQ(1, driver_.RunAt(&menu, window_.get(), 150, 150));
  EXPECT_TRUE(menu.executed.empty());
  // A click needs both halves. The press was posted on by RepostPressToWindowBelow and the release
  // follows now that the run is over, so messages must be pumped before the count can change.
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }));
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(MenuRunTest, LosingTheCaptureClosesEveryMenu) {
  TestMenu menu(&top_);
  driver_.steps.push_back(Key(VK_DOWN));
  driver_.steps.push_back(Key(VK_DOWN));
  driver_.steps.push_back(Key(VK_DOWN));
  driver_.steps.push_back(Key(VK_RIGHT));
  driver_.steps.push_back([this] { SetCapture(window_->GetHwnd()); });
  EXPECT_EQ(1, driver_.RunAt(&menu, window_.get(), 150, 150));
  EXPECT_EQ(0, driver_.stranded);
  EXPECT_TRUE(menu.executed.empty());
  // The test window still holds the capture it took in the last step.
  ReleaseCapture();
}

TEST_F(MenuRunTest, MenusStayOnTheWorkAreaOfTheirMonitor) {
  const RECT monitors[] = {{0, 0, 1000, 800}, {1000, 0, 1800, 600}};
  // The first monitor loses 40 pixels at the bottom, the second 40 at the top, so a menu measured
  // against the wrong monitor's area would land elsewhere.
  const RECT work[] = {{0, 0, 1000, 760}, {1000, 40, 1800, 600}};
  ASSERT_TRUE(PlatformHeadlessSetMonitors(monitors, work, 2));
  // Never run; it only supplies the preferred size, so the expected places follow the menu's real
  // size and not fixed numbers.
  TestMenu probe(&top_);
  const SIZE size = Level(&probe)->GetScrollViewContainer()->GetPreferredSize();
  struct Case {
    const char* name;
    POINT at;
    POINT placed;
  };
  // At 1400, 590 the menu would pass the work area's bottom at 600, so its own bottom goes to the
  // anchor's top, 590. At 1400, 10 it stays at 10 although the work area starts at 40, because
  // only the bottom edge is checked when there is room below.
  const Case cases[] = {
      {"room below", {100, 100}, {100, 100}},
      {"over the right edge of the second monitor",
       {1790, 100},
       {1800 - size.cx, 100}},
      {"under the panel of the second monitor", {1400, 10}, {1400, 10}},
      {"no room below on the second monitor",
       {1400, 590},
       {1400, 590 - size.cy}},
      {"no room below on the first", {500, 750}, {500, 750 - size.cy}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TestMenu menu(&top_);
    RECT window = {};
    driver_.steps.push_back([&] {
      GetWindowRect(Level(&menu)->host()->GetHwnd(), &window);
      Key(VK_ESCAPE)();
    });
    driver_.RunAt(&menu, window_.get(), test.at.x, test.at.y);
    // The window is larger than the placed rectangle by the border on each side: a menu placed at
    // x 100 has its window at 97 and is 6 pixels wider.
    EXPECT_EQ(test.placed.x - kBorder, window.left);
    EXPECT_EQ(test.placed.y - kBorder, window.top);
    EXPECT_EQ(size.cx + 2 * kBorder, window.right - window.left);
    EXPECT_EQ(size.cy + 2 * kBorder, window.bottom - window.top);
  }
  // A submenu that has no room on the right opens to the left.
  TestMenu menu(&top_);
  RECT first = {};
  RECT second = {};
  for (UINT vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT})
    driver_.steps.push_back(Key(vk));
  driver_.steps.push_back([&] {
    GetWindowRect(Level(&menu)->host()->GetHwnd(), &first);
    GetWindowRect(Inner(&menu)->host()->GetHwnd(), &second);
    Key(VK_ESCAPE)();
    Key(VK_ESCAPE)();
  });
  driver_.RunAt(&menu, window_.get(), 1790, 100);
  EXPECT_LT(second.left, first.left);
  // The flipped submenu must still be on the second monitor, which starts at x 1000.
  EXPECT_GE(second.left, 1000);
}

TEST_F(MenuRunTest, ALongMenuScrollsByItsButtonsAndTheWheel) {
  ListMenuModel many;
  for (int i = 0; i < 60; ++i)
    many.Add(100 + i, L"Item " + std::to_wstring(i));
  TestMenu menu(&many);
  bool buttons = false;
  // Starts at a value the expected offset cannot have, so the check fails if the step never ran.
  int hovered_top = -1;
  bool stopped = false;
  int wheeled_top = -1;
  driver_.steps.push_back([&] {
    MenuScrollViewContainer* frame = Level(&menu)->GetScrollViewContainer();
    buttons = frame->scroll_up_button()->IsVisible() &&
              frame->scroll_down_button()->IsVisible();
    const POINT down = CenterOf(frame->scroll_down_button());
    PlatformHeadlessMouseMove(down.x, down.y);
  });
  driver_.steps.push_back([&] {
    // 20 item heights a second, for 120 ms.
    driver_.TickScroll(120);
    hovered_top = Level(&menu)->GetVisibleBounds().top;
    const POINT item = CenterOf(Level(&menu)->GetMenuItemAt(10));
    // Leaving the button for an item ends the scrolling. It also puts the pointer over the items,
    // since HandleWheel drops a wheel turn made outside the level.
    PlatformHeadlessMouseMove(150, item.y);
  });
  driver_.steps.push_back([&] {
    stopped = !driver_.scroll_timer_running();
    // Back to the top, so the wheel's distance counts from 0. The turn of -240 is two notches of
    // 120, one item height for each.
    Level(&menu)->ScrollRectToVisible(RECT{0, 0, 10, 10});
    PlatformHeadlessMouseWheel(-240, FALSE);
  });
  driver_.steps.push_back([&] {
    wheeled_top = Level(&menu)->GetVisibleBounds().top;
    Key(VK_ESCAPE)();
  });
  driver_.RunAt(&menu, window_.get(), 100, 100);
  EXPECT_TRUE(buttons);
  // Multiplied before dividing, so the whole-number division cuts off only at the end: an item
  // height of 25 gives 25 * 20 * 120 / 1000 = 60.
  EXPECT_EQ(MenuItemView::item_height() * 20 * 120 / 1000, hovered_top);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(2 * MenuItemView::item_height(), wheeled_top);
}

TEST_F(MenuRunTest, AMenuThatFitsHasNoScrollButtonsAndIgnoresTheWheel) {
  TestMenu menu(&top_);
  bool buttons = true;
  int top = -1;
  driver_.steps.push_back([&] {
    MenuScrollViewContainer* frame = Level(&menu)->GetScrollViewContainer();
    buttons = frame->scroll_up_button()->IsVisible();
    const POINT alpha = CenterOf(Item(&menu, 0));
    PlatformHeadlessMouseMove(alpha.x, alpha.y);
    PlatformHeadlessMouseWheel(-240, FALSE);
  });
  driver_.steps.push_back([&] {
    top = Level(&menu)->GetVisibleBounds().top;
    Key(VK_ESCAPE)();
  });
  driver_.RunAt(&menu, window_.get(), 150, 150);
  EXPECT_FALSE(buttons);
  EXPECT_EQ(0, top);
}

TEST_F(MenuRunTest, ASecondMenuCancelsTheFirstAndAReleasedMenuRunsNothing) {
  TestMenu first(&top_);
  TestMenu second(&top_);
  int second_answer = -1;
  driver_.steps.push_back(Key(VK_DOWN));
  // The second run starts inside the loop of the first, so it returns before the first does.
  driver_.steps.push_back(
      [&] { second_answer = driver_.RunAt(&second, window_.get(), 300, 300); });
  EXPECT_EQ(1, driver_.RunAt(&first, window_.get(), 150, 150));
  EXPECT_EQ(1, second_answer);
  EXPECT_FALSE(Level(&second)->IsShowing());
  EXPECT_TRUE(first.executed.empty());

  // Released while it runs: the run unwinds, deletes the runner and
  // carries out nothing.
  TestMenu released(&top_);
  // Fetched before the run because ReleaseRunner gives the runner up. The pointer must not be used
  // once RunMenuAt has returned, as the run deletes the runner.
  MenuRunner* runner = released.runner();
  driver_.steps.push_back(Key(VK_DOWN));
  driver_.steps.push_back([&] { released.ReleaseRunner(); });
  const RECT at = {150, 150, 150, 150};
  // Answers 0, where the runs above answer 1 even when they end without a choice.
  EXPECT_EQ(0, runner->RunMenuAt(window_.get(), nullptr, &at, 2, driver_.Loop(),
                                 driver_.Timers()));
  EXPECT_TRUE(released.executed.empty());
}

}  // namespace
}  // namespace velk_ui
