// The menu's model side and its views before any run: finding commands in
// a model tree, the adapter's answers for unknown ids, rebuilding, and the
// item views' columns, sizes and enabled state.

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/display.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_delegate.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"
#include "ui_framework/widgets/menu/menu_separator.h"
#include "ui_framework/widgets/menu/submenu_view.h"
#include "ui_framework/widgets/testing/menu_test_util.h"

namespace velk_ui {
namespace {

// Id 5 is used twice: by the submenu item at index 1 of |top| and by the entry at index 0 of
// |sub|. The search has to report |sub| and 0.
TEST(MenuModelAdapterTest, AnItemInASubmenuWinsOverTheSubmenusOwnId) {
  ListMenuModel sub;
  sub.Add(5, L"inner").Add(6, L"other");
  ListMenuModel top;
  top.Add(1, L"first").AddSubmenu(5, L"outer", &sub).Add(7, L"last");
  TestMenu menu(&top);
  MenuModel* model = nullptr;
  int index = -1;
  ASSERT_TRUE(menu.FindCommand(5, &model, &index));
  EXPECT_EQ(&sub, model);
  EXPECT_EQ(0, index);
  // A submenu searched without a match must not end the search: 7 comes after it, at index 2 of
  // |top|.
  ASSERT_TRUE(menu.FindCommand(7, &model, &index));
  EXPECT_EQ(&top, model);
  EXPECT_EQ(2, index);
  EXPECT_FALSE(menu.FindCommand(99, &model, &index));
}

// Id 2 is known but disabled, which shows that the label doesn't depend on the enabled state. Id
// 42 is in no model.
TEST(MenuModelAdapterTest, UnknownIdsAreRefusedAndNeverExecuted) {
  ListMenuModel top;
  top.Add(1, L"one").Add(2, L"two", false);
  TestMenu menu(&top);
  struct Case {
    int id;
    bool enabled;
    std::wstring label;
  };
  for (const Case& test :
       {Case{1, true, L"one"}, Case{2, false, L"two"}, Case{42, false, L""}}) {
    SCOPED_TRACE(test.id);
    EXPECT_EQ(test.enabled, menu.IsCommandEnabled(test.id));
    EXPECT_EQ(test.label, menu.GetLabel(test.id));
    EXPECT_FALSE(menu.IsItemChecked(test.id));
  }
  // The unknown id must be stopped before the menu's own ExecuteCommand.
  menu.ExecuteCommandWithFlags(42, 0x10);
  EXPECT_TRUE(menu.executed.empty());
  // A known command reaches both sides: the menu by its id, 1, and the model by its index, 0.
  menu.ExecuteCommandWithFlags(1, 0x10);
  EXPECT_EQ(std::vector<int>{1}, menu.executed);
  EXPECT_EQ(std::vector<int>{0}, top.activated);
  // The plain delegate takes every id.
  MenuDelegate plain;
  EXPECT_TRUE(plain.IsCommandEnabled(42));
}

TEST(MenuModelAdapterTest, RebuildingAnIdleMenuForgetsTheOldLevels) {
  ListMenuModel sub;
  sub.Add(3, L"inner");
  ListMenuModel top;
  top.AddSubmenu(2, L"outer", &sub);
  ListMenuModel flat;
  flat.Add(1, L"only");
  TestMenu menu(&top);
  MenuItemView* root = menu.runner()->root();
  // One entry for the root and one for the submenu item.
  EXPECT_EQ(2u, menu.view_models().size());
  // BuildMenu doesn't change the root model, so a switch of models takes both calls.
  menu.set_root_model(&flat);
  menu.BuildMenu(root, &flat);
  // The idle rebuild cleared the map, and the flat model has only the root level to record.
  EXPECT_EQ(1u, menu.view_models().size());
  EXPECT_EQ(1, root->submenu()->GetMenuItemCount());
  // While a run is active the old levels stay (their views may show).
  MenuController controller;
  // BuildMenu only looks for a controller on the root item, so the test needs no real run.
  root->set_controller(&controller);
  menu.BuildMenu(root, &top);
  // |controller| is destroyed before |menu|, so the root must not keep the pointer.
  root->set_controller(nullptr);
  // The root's entry was overwritten and now leads to |top|; the new submenu item adds the second.
  EXPECT_EQ(2u, menu.view_models().size());
}

// The margins are read from the first item, a plain command in all three models, to show that a
// check item or a submenu further down shifts its siblings too: a check item moves the text from
// 20 to 26, a submenu adds 12 on the right.
TEST(MenuItemViewTest, ColumnsFollowWhatTheItemsNeed) {
  ListMenuModel sub;
  sub.Add(9, L"inner");
  ListMenuModel plain;
  plain.Add(1, L"Open").Add(2, L"Close");
  ListMenuModel checked;
  checked.Add(1, L"Open").AddCheck(2, L"Wrap", true);
  ListMenuModel nested;
  nested.Add(1, L"Open").AddSubmenu(2, L"More", &sub);
  struct Case {
    const char* name;
    MenuModel* model;
    int text_left;
    int right_margin;
  };
  const Case cases[] = {
      {"plain", &plain, 20, 0},
      {"a check item", &checked, 26, 0},
      {"a submenu", &nested, 20, 12},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TestMenu menu(test.model);
    SubmenuView* column = menu.runner()->root()->submenu();
    const SIZE size = column->GetPreferredSize();
    MenuItemView* first = column->GetMenuItemAt(0);
    const SIZE item = first->GetPreferredSize();
    EXPECT_EQ(test.text_left, first->text_left());
    EXPECT_EQ(test.right_margin, first->right_margin());
    // An item is as wide as its title plus both margins, so "Open" beside a submenu takes its
    // title's width plus 20 and 12.
    EXPECT_EQ(MenuItemView::MeasureTitle(L"Open") + test.text_left +
                  test.right_margin,
              item.cx);
    // No minor texts: the width gets 30 more than the widest item.
    int widest = 0;
    for (int i = 0; i < column->GetMenuItemCount(); ++i) {
      widest = std::max(
          widest,
          static_cast<int>(column->GetMenuItemAt(i)->GetPreferredSize().cx));
    }
    EXPECT_EQ(widest + 30, size.cx);
    // Rows are 22 high, so the two items of each model make 44.
    EXPECT_EQ(22 * column->GetMenuItemCount(), size.cy);
  }
}

// The flags in the model are flipped after the views exist. The views must keep the first answer:
// item 0 stays disabled and item 1 enabled.
TEST(MenuItemViewTest, EnabledStateIsReadOnceWhenTheItemIsMade) {
  ListMenuModel top;
  top.Add(1, L"one", false).Add(2, L"two");
  TestMenu menu(&top);
  SubmenuView* column = menu.runner()->root()->submenu();
  top.items[0].enabled = true;
  top.items[1].enabled = false;
  EXPECT_FALSE(column->GetMenuItemAt(0)->IsEnabled(false));
  EXPECT_TRUE(column->GetMenuItemAt(1)->IsEnabled(false));
}

// Neither separator has a parent, so the sizes must come from the text and the system metrics
// alone.
TEST(MenuItemViewTest, SeparatorsAreThinWithoutACaption) {
  MenuSeparator bare;
  const SIZE size = bare.GetPreferredSize();
  EXPECT_EQ(10, size.cx);
  // With a menu bar height of 20, for example, the separator is 20 / 2 - 1 = 9 high.
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU) / 2 - 1, size.cy);
  MenuSeparator captioned;
  captioned.SetText(L"Recent");
  // The text size is 12 here, and a caption adds 18 to it. The width is the caption's own, without
  // the 10 of a bare separator.
  EXPECT_EQ(12 + 18, captioned.GetPreferredSize().cy);
  EXPECT_EQ(MenuItemView::MeasureTitle(L"Recent"),
            captioned.GetPreferredSize().cx);
}

}  // namespace
}  // namespace velk_ui
