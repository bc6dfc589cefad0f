// The application's menus on the headless screen: the list-held model, the
// handler of a chosen command, a menu dropping from a control, the edit
// boxes' menu, and the items of every context menu.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "AppControl/menu/edit_menu.h"
#include "AppControl/menu/edit_menu_runner_impl.h"
#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"
#include "base/message_loop.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/clipboard_keys.h"
#include "support/message_window.h"
#include "support/screenshot.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"
#include "ui_framework/widgets/menu/menu_scroll_view_container.h"
#include "ui_framework/widgets/menu/submenu_view.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// Shared by the tests and StepProc, which as a plain window procedure has no fixture to reach the
// queue through.
std::deque<std::function<void()>>& Steps() {
  static std::deque<std::function<void()>> steps;
  return steps;
}

// Runs one step on each tick of a timer, which comes when the queue holds
// nothing else: the menu's loop has handled what the last step did, and
// painted.
LRESULT CALLBACK StepProc(HWND hwnd,
                          UINT message,
                          WPARAM wparam,
                          LPARAM lparam) {
  if (message != WM_TIMER)
    return DefWindowProcW(hwnd, message, wparam, lparam);
  // The timer ends itself one tick after the last step, so a test only has to start it.
  if (Steps().empty()) {
    KillTimer(hwnd, 1);
    return 0;
  }
  // Taken off the queue before it runs: a step that handles messages itself could let another tick
  // in, which would otherwise run the same step twice.
  std::function<void()> step = std::move(Steps().front());
  Steps().pop_front();
  step();
  return 0;
}

// A press and a release in one step, so a menu sees a whole keystroke before the next tick.
std::function<void()> Key(UINT vk) {
  return [vk] {
    PlatformHeadlessKey(vk, TRUE);
    PlatformHeadlessKey(vk, FALSE);
  };
}

// The first level of the running menu.
SubmenuView* RunningLevel() {
  // Climbs from the selected item to the root, so the answer is the first level even while an item
  // of an open submenu is selected. Null when no menu is running.
  MenuController* controller = MenuController::GetActiveInstance();
  return controller ? controller->state().item->GetRootMenuItem()->submenu()
                    : nullptr;
}

// Gives each test a small skin, a message loop and a hidden helper window whose timer plays the
// user. Showing a menu blocks until it closes, so whatever should happen meanwhile has to be
// queued with WhenOpen beforehand.
class AppMenuTest : public WidgetTest {
 protected:
  AppMenuTest() : stepper_(test_support::MakeMessageWindow(&StepProc)) {
    WidgetSkin skin;
    skin.common =
        "<MenuWnd FramePic=\"menu.png\" FrameSep=\"3,3,5,5\"/>"
        "<EditBox FramePic=\"menu.png\"/>";
    skin.elements =
        "<Box Name=\"Box\" Position=\"20,20,220,48\"/>"
        "<Fixed Name=\"Fixed\" Position=\"20,60,220,88\"/>";
    skin.pictures["menu.png"] = MakePng(8, 8, 0xFFF4F4F4);
    LoadSkin(skin);
  }
  ~AppMenuTest() override {
    // Steps capture locals of the test by reference, so leftovers of a failed test must not reach
    // the next one.
    Steps().clear();
    DestroyWindow(stepper_);
    // Drops the monitor layout a test may have set, as it belongs to the platform and not to this
    // fixture.
    PlatformHeadlessSetMonitors(nullptr, nullptr, 0);
  }

  // The steps run once the menu shows.
  void WhenOpen(std::vector<std::function<void()>> steps) {
    for (auto& step : steps)
      Steps().push_back(std::move(step));
    // Setting the same timer id again only restarts it, so a loop over cases may call this while
    // the last timer still ticks.
    SetTimer(stepper_, 1, 1, nullptr);
  }

  // Declared before stepper_, so the loop exists by the time the helper window is made.
  MessageLoopForUI loop_;
  HWND stepper_;
};

TEST(FixedMenuModelTest, BuildersFillTheRecordsAndIndexesAreChecked) {
  FixedMenuModel sub;
  FixedMenuModel model;
  model.AddItem(1, L"plain", false);
  model.AddCheckItem(2, L"check");
  model.AddRadioItem(3, L"radio");
  model.AddSeparator();
  model.AddSubMenu(5, L"sub", &sub, true);
  // Goes in behind the first item and pushes the others down: the ids then read 1, 6, 2, 3, -1, 5,
  // the order of the cases below.
  model.InsertItemAt(1, 6, L"inserted");
  struct Case {
    int id;
    MenuModel::ItemType type;
    int group;
    bool enabled;
  };
  // A separator answers with id -1, and only the radio item has a group, 0. Items added without an
  // enabled argument come out enabled.
  const Case cases[] = {
      {1, MenuModel::Command, -1, false},   {6, MenuModel::Command, -1, true},
      {2, MenuModel::Check, -1, true},      {3, MenuModel::Radio, 0, true},
      {-1, MenuModel::Separator, -1, true}, {5, MenuModel::Submenu, -1, true},
  };
  ASSERT_EQ(6, model.GetItemCount());
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].id, model.GetCommandIdAt(i));
    EXPECT_EQ(cases[i].type, model.GetTypeAt(i));
    EXPECT_EQ(cases[i].group, model.GetGroupIdAt(i));
    EXPECT_EQ(cases[i].enabled, model.IsEnabledAt(i));
    // The plain model ticks nothing, not even check and radio items; models that show ticks
    // override IsItemCheckedAt.
    EXPECT_FALSE(model.IsItemCheckedAt(i));
  }
  EXPECT_EQ(&sub, model.GetSubmenuModelAt(5));
  // One step outside either end of the six items: a bad index answers false instead of reading
  // past the list.
  EXPECT_FALSE(model.IsEnabledAt(-1));
  EXPECT_FALSE(model.IsEnabledAt(6));
}

TEST_F(AppMenuTest, TheHandlerGetsTheChosenIdAndNothingElse) {
  ShowWindowWith({});
  struct Case {
    const char* name;
    bool handler;
    std::vector<UINT> keys;
    std::vector<int> chosen;
  };
  // The first Down selects the first item, so two of them and Return choose the second, id 8.
  // Escape must report nothing, and Return without a handler must still close the menu.
  const Case cases[] = {
      {"chosen", true, {VK_DOWN, VK_DOWN, VK_RETURN}, {8}},
      {"cancelled", true, {VK_DOWN, VK_ESCAPE}, {}},
      {"without a handler", false, {VK_DOWN, VK_RETURN}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FixedMenuModel model;
    model.AddItem(7, L"First", true);
    model.AddItem(8, L"Second", true);
    Menu menu;
    menu.SetModel(&model);
    std::vector<int> chosen;
    if (test.handler)
      menu.SetCommandHandler([&](int id) { chosen.push_back(id); });
    std::vector<std::function<void()>> steps;
    for (UINT vk : test.keys)
      steps.push_back(Key(vk));
    WhenOpen(steps);
    ShowMenuAtPoint(&menu, window_.get(), POINT{150, 150});
    // Can be checked at once, because ShowMenuAtPoint returns only after the menu has closed.
    EXPECT_EQ(test.chosen, chosen);
    EXPECT_EQ(nullptr, MenuController::GetActiveInstance());
    // A menu that closed too early would leave keys in the queue.
    EXPECT_TRUE(Steps().empty());
  }
}

TEST_F(AppMenuTest, AMenuDropsBelowItsControlOrRisesAboveIt) {
  // The work area ends 30 pixels below the window's bottom.
  const RECT screen = {0, 0, 1000, 500};
  // The work area is shorter than the screen, so the test also shows that placing goes by the work
  // area.
  const RECT work = {0, 0, 1000, 430};
  ASSERT_TRUE(PlatformHeadlessSetMonitors(&screen, &work, 1));
  Control* high = new Control();
  Control* low = new Control();
  // Both controls are 100 wide and 30 high and differ only in how much room is left below them.
  const RECT high_place = {20, 20, 120, 50};
  const RECT low_place = {20, 250, 120, 280};
  high->SetBounds(&high_place);
  low->SetBounds(&low_place);
  ShowWindowWith({high, low});
  for (Control* control : {high, low}) {
    FixedMenuModel model;
    model.AddItem(1, L"One", true);
    model.AddItem(2, L"Two", true);
    model.AddItem(3, L"Three", true);
    Menu menu;
    menu.SetModel(&model);
    RECT placed = {};
    // The place has to be read while the menu is open, since its views are gone from the screen
    // once the call below returns.
    WhenOpen({[&] {
      placed = {};
      SubmenuView* level = RunningLevel();
      POINT origin = {0, 0};
      level->GetScrollViewContainer()->ClientToScreen(&origin);
      placed = {origin.x, origin.y,
                origin.x + level->GetScrollViewContainer()->GetWidth(),
                origin.y + level->GetScrollViewContainer()->GetHeight()};
      // Closes the menu; without it ShowMenuBelowControl would go on waiting.
      Key(VK_ESCAPE)();
    }});
    ShowMenuBelowControl(control, &menu, window_.get());
    POINT top_left = {0, 0};
    control->ClientToScreen(&top_left);
    EXPECT_EQ(top_left.x, placed.left);
    // With room below, the menu's top touches the control's bottom, 30 under its top. The low
    // control has too little room for three items, so the menu's bottom touches the control's top
    // instead.
    if (control == high)
      EXPECT_EQ(top_left.y + 30, placed.top);
    else
      EXPECT_EQ(top_left.y, placed.bottom);
  }
  // No step is queued to close a menu here, so a null control must make the call return without
  // opening one.
  Menu nothing;
  ShowMenuBelowControl(nullptr, &nothing, window_.get());
}

TEST_F(AppMenuTest, TheEditMenuFollowsTheBoxAndActsOnIt) {
  std::shared_ptr<EditMenuRunner> runner = MakeEditMenuRunner();
  EditBox* box = new EditBox(runner);
  box->set_element_name("Box");
  EditBox* fixed = new EditBox(runner);
  fixed->set_element_name("Fixed");
  fixed->set_read_only(true);
  fixed->SetText(L"fixed");
  ShowWindowWith({box, fixed});
  // There must be text to paste, or the paste item's state would say nothing about the box.
  test_support::PutOnClipboard(L"pasted");
  struct Case {
    const char* name;
    EditBox* box;
    std::function<void()> setup;
    // Cut, copy, paste, delete, select all.
    std::vector<bool> enabled;
    std::vector<UINT> keys;
    std::wstring text;
  };
  // Down also stops on disabled items, so the number of Downs is the item's place: three reach
  // paste in the empty box although cut and copy are disabled, and four reach delete. Each setup
  // puts its box in a known state, so no case depends on the one before.
  const Case cases[] = {
      {"an empty box can only paste",
       box,
       [&] { box->SetText(L""); },
       {false, false, true, false, false},
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
       L"pasted"},
      {"a read-only selection can only be copied",
       fixed,
       [&] { fixed->SelectAll(); },
       {false, true, false, false, true},
       {VK_ESCAPE},
       L"fixed"},
      {"escape leaves the box as it was",
       box,
       [&] {
         box->SetText(L"kept");
         box->SelectAll();
       },
       {true, true, true, true, true},
       {VK_DOWN, VK_ESCAPE},
       L"kept"},
      {"delete removes the selection",
       box,
       [&] {
         box->SetText(L"gone");
         box->SelectAll();
       },
       {true, true, true, true, true},
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
       L""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    test.setup();
    std::vector<bool> enabled;
    // Queued ahead of the keys, so the states are read before any key can close the menu.
    std::vector<std::function<void()>> steps = {[&] {
      SubmenuView* level = RunningLevel();
      for (int i = 0; i < level->GetMenuItemCount(); ++i)
        enabled.push_back(level->GetMenuItemAt(i)->IsEnabled(false));
    }};
    for (UINT vk : test.keys)
      steps.push_back(Key(vk));
    WhenOpen(steps);
    runner->Run(test.box, POINT{160, 160});
    EXPECT_EQ(test.enabled, enabled);
    EXPECT_EQ(test.text, test.box->GetText());
  }
}

// The program's skin: the dark frame, light text, the hovered item and an
// open submenu with its arrow, kept as a picture to look at.
class SkinnedMenuTest : public AppMenuTest {
 protected:
  // Runs after AppMenuTest's constructor, so the real package is loaded over the small test skin.
  SkinnedMenuTest() {
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
  }
};

TEST_F(SkinnedMenuTest, TheProgramsSkinDrawsADarkMenuWithLightText) {
  ShowWindowWith({});
  FixedMenuModel sub;
  sub.AddRadioItem(5, L"列表循环");
  sub.AddRadioItem(6, L"单曲循环");
  FixedMenuModel model;
  model.AddItem(1, L"暂停", true);
  model.AddItem(2, L"上一首", false);
  model.AddSubMenu(4, L"播放模式", &sub, true);
  model.AddSeparator();
  model.AddCheckItem(13, L"开机启动");
  Menu menu;
  menu.SetModel(&model);
  std::vector<uint32_t> shot;
  const RECT area = {140, 140, 460, 320};
  uint32_t back = 0;
  uint32_t hovered = 0;
  // Three Downs pass the disabled second item and stop on the submenu's item, and Right opens it.
  // The pixels and the picture are then taken with both levels on screen.
  WhenOpen({Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RIGHT), [&] {
              SubmenuView* level = RunningLevel();
              // Two pixels in from the item's corner, to meet the background and not the text.
              POINT inside = {2, 2};
              level->GetMenuItemAt(1)->ClientToScreen(&inside);
              back = ScreenPixel(inside.x, inside.y);
              POINT selected = {2, 2};
              level->GetMenuItemAt(2)->ClientToScreen(&selected);
              hovered = ScreenPixel(selected.x, selected.y);
              // 320 by 180 pixels, one 32-bit value each; the read below fills the buffer, so it
              // must have its full size first.
              shot.resize((area.right - area.left) * (area.bottom - area.top));
              PlatformHeadlessReadScreen(&area,
                                         reinterpret_cast<DWORD*>(shot.data()));
              // The first Escape closes the submenu, the second the menu itself.
              Key(VK_ESCAPE)();
              Key(VK_ESCAPE)();
            }});
  ShowMenuAtPoint(&menu, window_.get(), POINT{150, 150});
  // Item 1 is not selected and shows the plain background; item 2 is, and shows the slightly
  // lighter hover colour.
  EXPECT_EQ(0x242833u, back);
  EXPECT_EQ(0x2A2F3Au, hovered);
  EXPECT_FALSE(test_support::KeepScreenshot(area, shot, "menu.png").empty());
}

}  // namespace
}  // namespace velk_ui
