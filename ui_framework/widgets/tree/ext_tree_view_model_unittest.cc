// A tree view whose roots show a table model's texts: a paint asks the
// model for the rows in view only, a text the model changes shows without
// touching the rows, and child rows keep their own texts.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui_framework/core/drawing/dib_canvas.h"
#include "ui_framework/widgets/list/table_model.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {
namespace {

// Rows "t<row>" (the first column) and "c<column>" (the others), counting
// the rows asked.
class CountingModel : public TableModel {
 public:
  explicit CountingModel(int rows) : rows_(rows) {}
  int RowCount() override { return rows_; }
  std::wstring GetText(int row, int column) override {
    asked.push_back(row);
    if (row < 0 || row >= rows_)
      return std::wstring();
    if (row == renamed_row)
      return renamed_text;
    return column == 0 ? L"t" + std::to_wstring(row)
                       : L"c" + std::to_wstring(column);
  }
  std::vector<int> asked;
  int renamed_row = -1;
  std::wstring renamed_text;

 private:
  const int rows_;
};

using ExtTreeViewModelTest = WidgetTest;

TEST_F(ExtTreeViewModelTest, APaintAsksTheModelForTheRowsInViewOnly) {
  const int kRows = 10000;
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  RECT bounds = {0, 0, 200, 180};
  view.SetBounds(&bounds);
  CountingModel model(kRows);
  view.SetTextModel(&model);
  view.InsertBareRows(0, std::vector<long>(kRows, 0));
  view.SetScrollOffset(18 * 500);

  DIBCanvas canvas(200, 180);
  view.Paint(&canvas);
  // Ten rows of 18 pixels fill the view, each asked once.
  std::vector<int> expected;
  for (int row = 500; row < 510; ++row)
    expected.push_back(row);
  EXPECT_EQ(expected, model.asked);
  EXPECT_LT(view.made_root_count(), 100u);

  // The model's text is the row's: nothing is copied into the rows.
  ExtTreeNode* row = view.GetChildNode(nullptr, 503);
  EXPECT_EQ(L"t503", view.RowText(row, 0));
  EXPECT_EQ(L"c2", view.RowText(row, 2));
  EXPECT_EQ(L"", row->column_text(0));
  model.renamed_row = 503;
  model.renamed_text = L"renamed";
  EXPECT_EQ(L"renamed", view.RowText(row, -1));

  // A child row is no model row: it shows its own text.
  ExtTreeNode* child = view.AppendNode(row);
  child->SetText(L"own");
  EXPECT_EQ(L"own", view.RowText(child, -1));
  view.SetTextModel(nullptr);
  EXPECT_EQ(L"", view.RowText(row, 0));
}

// A model reads a root's key to know what the row stands for: the key is
// read without making the row, and a made row's key is its node's.
TEST_F(ExtTreeViewModelTest, ARootsKeyIsReadWithoutMakingItsRow) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  std::vector<long> keys;
  for (long key = 1; key <= 100; ++key)
    keys.push_back(key);
  view.InsertBareRows(0, keys);
  ASSERT_EQ(nullptr, view.GetMadeChildNode(nullptr, 50));
  EXPECT_EQ(51, view.RootKey(50));
  EXPECT_EQ(nullptr, view.GetMadeChildNode(nullptr, 50));
  view.GetChildNode(nullptr, 50)->set_row_key(200);
  EXPECT_EQ(200, view.RootKey(50));
  EXPECT_EQ(52, view.RootKey(51));
  EXPECT_EQ(0, view.RootKey(-1));
  EXPECT_EQ(0, view.RootKey(100));
}

}  // namespace
}  // namespace velk_ui
