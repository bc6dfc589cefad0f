// Lists that mirror a model: rows rebuilt, changed, inserted, removed and
// moved as the model reports, the changed handler after the row count
// changed, the close button in the hovered row, and a model that outlives
// its list.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppControl/list/modeled_list.h"
#include "AppControl/list/modeled_list_with_close_button.h"
#include "gtest/gtest.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/testing/tree_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"

namespace {

using velk_ui::ExtTreeNode;

class TextModel : public velk_ui::TableModel {
 public:
  int RowCount() override { return static_cast<int>(items.size()); }
  std::wstring GetText(int row, int) override {
    return row >= 0 && row < RowCount() ? items[row] : std::wstring();
  }
  void Insert(int at, const std::vector<std::wstring>& texts) {
    items.insert(items.begin() + at, texts.begin(), texts.end());
    NotifyItemsAdded(at, static_cast<int>(texts.size()));
  }
  void Change(int at, const std::wstring& text) {
    items[at] = text;
    NotifyItemsChanged(at, 1);
  }
  // The |count2| items after the |count| at |first| move in front of them.
  void Move(int first, int count, int count2) {
    std::rotate(items.begin() + first, items.begin() + first + count,
                items.begin() + first + count + count2);
    NotifyItemsMoved(first, count, count2);
  }
  void Remove(int first, int count) {
    items.erase(items.begin() + first, items.begin() + first + count);
    NotifyItemsRemoved(first, count);
  }

  std::vector<std::wstring> items;
};

// The texts the rows show.
std::vector<std::wstring> Rows(const ModeledList& list) {
  std::vector<std::wstring> rows;
  for (int i = 0; i < list.GetChildCount(nullptr); ++i)
    rows.push_back(list.RowText(list.GetChildNode(nullptr, i), 0));
  return rows;
}

ExtTreeNode* Row(ModeledList* list, int index) {
  return list->GetChildNode(nullptr, index);
}

class ModeledListTest : public velk_ui::WidgetTest {
 protected:
  velk_ui::DefaultExtTreeNodeFactory factory_;
};

TEST_F(ModeledListTest, RowsFollowWhatTheModelReports) {
  auto model = std::make_shared<TextModel>();
  model->items = {L"one", L"two"};
  ModeledList list(&factory_);
  RECT bounds = {0, 0, 200, 100};
  list.SetBounds(&bounds);
  int changes = 0;
  list.SetChangedHandler([&changes] { ++changes; });
  list.SetModel(model);
  list.SetModel(model);
  EXPECT_TRUE(model->HasObserver(&list));
  EXPECT_EQ((std::vector<std::wstring>{L"one", L"two"}), Rows(list));
  EXPECT_EQ(2, changes);

  model->Insert(1, {L"a", L"b", L"c"});
  EXPECT_EQ((std::vector<std::wstring>{L"one", L"a", L"b", L"c", L"two"}),
            Rows(list));
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(i, list.GetChildNode(nullptr, i)->index());
  EXPECT_EQ(3, changes);

  // In place: the rows show the model's new texts; no changed call, and a
  // range outside the rows is ignored.
  model->Change(4, L"TWO");
  model->Change(3, L"C");
  list.OnItemsChanged(4, 2);
  EXPECT_EQ((std::vector<std::wstring>{L"one", L"a", L"b", L"C", L"TWO"}),
            Rows(list));
  // The two after "one" move in front of it; a move past the rows is
  // ignored.
  ExtTreeNode* one = Row(&list, 0);
  model->Move(0, 1, 2);
  list.OnItemsMoved(3, 1, 2);
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"one", L"C", L"TWO"}),
            Rows(list));
  EXPECT_EQ(one, Row(&list, 2));
  EXPECT_EQ(3, changes);
  model->Remove(1, 2);
  list.OnItemsRemoved(6, 1);
  list.OnItemsAdded(9, 1);
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"C", L"TWO"}), Rows(list));
  EXPECT_EQ(4, changes);

  // No model: no rows.
  list.SetModel(nullptr);
  EXPECT_TRUE(list.roots().empty());
  EXPECT_FALSE(model->HasObserver(&list));
}

TEST_F(ModeledListTest, AModelThatOutlivesItsListNeverReachesIt) {
  auto model = std::make_shared<TextModel>();
  const velk_ui::TableModelObserver* gone = nullptr;
  {
    ModeledList list(&factory_);
    list.SetModel(model);
    gone = &list;
    EXPECT_TRUE(model->HasObserver(gone));
  }
  EXPECT_FALSE(model->HasObserver(gone));
  model->Insert(0, {L"late"});
}

TEST_F(ModeledListTest, TheCloseButtonSitsInTheHoveredRow) {
  auto model = std::make_shared<TextModel>();
  model->items = {L"one", L"two", L"three"};
  ModeledListWithCloseButton list(&factory_);
  RECT bounds = {0, 0, 200, 100};
  list.SetBounds(&bounds);
  list.SetModel(model);
  std::vector<std::wstring> closed;
  list.SetCloseButtonHandler(
      [&closed, &list](velk_ui::Control*, ExtTreeNode* row) {
        closed.push_back(row ? list.RowText(row, 0) : L"(none)");
      });
  velk_ui::Button* button = list.GetCloseButton();
  EXPECT_STREQ("CloseBtn", button->element_name());
  EXPECT_EQ(button, list.GetCloseButton());

  // The same row entered again keeps one button in its cell.
  for (int i = 0; i < 3; ++i)
    list.SetHoverNode(Row(&list, 1));
  EXPECT_EQ(Row(&list, 1), button->parent());
  EXPECT_EQ((std::vector<velk_ui::Control*>{button}), Row(&list, 1)->cells(2));
  button->OnClick(1, 1);
  list.SetHoverNode(Row(&list, 2));
  EXPECT_EQ(Row(&list, 2), button->parent());
  EXPECT_TRUE(Row(&list, 1)->cells(2).empty());
  button->OnClick(1, 1);
  EXPECT_EQ((std::vector<std::wstring>{L"two", L"three"}), closed);

  // The hovered row goes: the button stays, out of every row.
  model->items.pop_back();
  list.OnItemsRemoved(2, 1);
  EXPECT_EQ(nullptr, button->parent());
  button->OnClick(1, 1);
  EXPECT_EQ(L"(none)", closed.back());
  list.SetHoverNode(Row(&list, 0));
  EXPECT_EQ(Row(&list, 0), button->parent());
}

}  // namespace
