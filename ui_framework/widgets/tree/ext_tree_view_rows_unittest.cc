// The tree view's long lists: the index of row tops agrees with a walk of
// the rows after every kind of change in the tree's shape, rows are made
// only near the view (and once each, whoever asks first), bare rows have
// node objects only near the view and whatever holds them, and a list of a
// library's size empties without searching its children row by row.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui_framework/widgets/testing/tree_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {
namespace {

// What the index answers must be what a walk of the shown rows gives.
void ExpectIndexMatchesWalk(ExtTreeView* view, const std::string& step) {
  SCOPED_TRACE(step);
  std::vector<ExtTreeNode*> walked;
  std::vector<int> tops;
  int total = 0;
  for (ExtTreeNode* node = view->FirstRow(); node;
       node = view->NextVisibleNode(node)) {
    walked.push_back(node);
    tops.push_back(total);
    total += node->row_height();
  }
  ASSERT_EQ(total, view->GetContentHeight());
  const TreeRowIndex& rows = view->Rows();
  ASSERT_EQ(static_cast<int>(walked.size()), rows.size());
  for (size_t i = 0; i < walked.size(); ++i) {
    ASSERT_EQ(walked[i], rows.row(static_cast<int>(i))) << i;
    ASSERT_EQ(tops[i], rows.top(static_cast<int>(i))) << i;
    ASSERT_EQ(static_cast<int>(i), rows.PositionAt(tops[i])) << i;
  }
  // Every row in view answers a hit test at its top (the view's top for a
  // row cut by it).
  int y = 0;
  for (ExtTreeNode* node = view->FindFirstVisibleNode(&y);
       node && y < view->GetHeight(); node = view->NextVisibleNode(node)) {
    RECT row = {0, 0, 0, 0};
    EXPECT_EQ(node, view->HitTestRow(std::max(y, 0), false, &row, nullptr))
        << Name(node);
    EXPECT_EQ(y, row.top);
    y += node->row_height();
  }
}

TEST(TreeRowIndexTest, AgreesWithAWalkAfterEachChangeOfShape) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  RECT bounds = {0, 0, 200, 360};
  view.SetBounds(&bounds);
  std::vector<ExtTreeNode*> roots = AppendRows(&view, nullptr, 300);
  std::vector<ExtTreeNode*> children = AppendRows(&view, roots[10], 5);
  view.SetScrollOffset(90);
  ExpectIndexMatchesWalk(&view, "built");

  struct Change {
    const char* name;
    std::function<void()> apply;
  } const changes[] = {
      {"expanded", [&] { view.SetNodeExpanded(true, roots[10]); }},
      {"a child hidden", [&] { children[2]->SetVisible(false); }},
      {"a root above the view taller", [&] { roots[1]->set_row_height(40); }},
      {"a root appended", [&] { view.AppendNode(nullptr); }},
      {"a root inserted first", [&] { view.InsertNode(nullptr, 0); }},
      {"a root in view removed", [&] { view.RemoveNode(roots[6]); }},
      {"roots moved", [&] { view.MoveRootNodes(2, 3, 4); }},
      {"a child appended", [&] { view.AppendNode(roots[10]); }},
      {"a root hidden", [&] { roots[4]->SetVisible(false); }},
      {"a hidden root shown", [&] { roots[4]->SetVisible(true); }},
      {"collapsed", [&] { view.SetNodeExpanded(false, roots[10]); }},
      {"scrolled to the end", [&] { view.SetScrollOffset(1 << 30); }},
      {"a root appended at the end", [&] { view.AppendNode(nullptr); }},
      {"bare rows appended",
       [&] {
         view.InsertBareRows(-1, {1, 2, 3});
       }},
      {"bare rows inserted first",
       [&] {
         view.InsertBareRows(0, {4, 5});
       }},
      {"bare rows among made ones", [&] { view.InsertBareRows(9, {6}); }},
      {"bare rows moved", [&] { view.MoveRootNodes(0, 1, 2); }},
      {"a long bare run appended",
       [&] { view.InsertBareRows(-1, std::vector<long>(40, 7)); }},
      {"another run after it",
       [&] {
         view.InsertBareRows(-1, {8, 9});
       }},
      {"a root appended after the run", [&] { view.AppendNode(nullptr); }},
      {"a run after a taller root",
       [&] {
         view.roots().back()->set_row_height(50);
         view.InsertBareRows(-1, std::vector<long>(30, 10));
       }},
      {"a root of the run hidden",
       [&] { view.roots()[view.roots().size() - 5]->SetVisible(false); }},
  };
  for (const Change& change : changes) {
    change.apply();
    ExpectIndexMatchesWalk(&view, change.name);
  }
  // A removed row is no row: it has no top.
  ExtTreeNode* gone = view.roots()[20];
  view.RemoveNode(gone);
  ExpectIndexMatchesWalk(&view, "removed again");
}

const int kBareRowHeight = 20;

TEST(TreeRowIndexTest, AFlatListOfBareRowsIsCountedNotStored) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  RECT bounds = {0, 0, 200, 360};
  view.SetBounds(&bounds);
  view.SetDefaultRowHeight(kBareRowHeight);
  std::vector<long> keys(100000);
  for (size_t i = 0; i < keys.size(); ++i)
    keys[i] = static_cast<long>(i) + 1;
  view.InsertBareRows(-1, keys);
  const TreeRowIndex& rows = view.Rows();
  ASSERT_EQ(100000, rows.size());
  EXPECT_EQ(100000 * kBareRowHeight, rows.total_height());
  const struct {
    int y;
    int position;
  } points[] = {{0, 0},
                {kBareRowHeight - 1, 0},
                {kBareRowHeight, 1},
                {50000 * kBareRowHeight + 3, 50000},
                {100000 * kBareRowHeight - 1, 99999},
                {100000 * kBareRowHeight, -1},
                {-1, -1}};
  for (const auto& point : points)
    EXPECT_EQ(point.position, rows.PositionAt(point.y)) << point.y;
  EXPECT_EQ(nullptr, rows.peek(70000));
  EXPECT_EQ(70000 * kBareRowHeight, rows.top(70000));
  ExtTreeNode* made = rows.row(70000);
  ASSERT_TRUE(made);
  EXPECT_EQ(70001, made->row_key());
  EXPECT_EQ(70000, rows.PositionOf(made));
  EXPECT_EQ(made, rows.peek(70000));

  // A root hidden in the middle: the rows after it move up one place, and
  // the made row keeps its new place through the rebuild.
  view.Rows().row(69990)->SetVisible(false);
  EXPECT_EQ(69999, view.Rows().PositionOf(made));
  EXPECT_EQ(99999, view.Rows().size());
  EXPECT_EQ(69999 * kBareRowHeight, view.Rows().top(69999));
  EXPECT_EQ(made, view.Rows().row(69999));
}

// Records the rows the view asks to be made, by name.
struct MadeRows {
  std::vector<std::string> names;
  int batches = 0;
  void Attach(ExtTreeView* view) {
    view->SetRowMaker(
        [this](ExtTreeView*, const std::vector<ExtTreeNode*>& rows) {
          ++batches;
          for (ExtTreeNode* row : rows)
            names.push_back(Name(row));
        });
  }
};

TEST(TreeRowMakingTest, RowsAreMadeNearTheViewOnceEach) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  MadeRows made;
  made.Attach(&view);
  // 20 rows of 18 pixels show; a page above and below is made with them.
  RECT bounds = {0, 0, 200, 360};
  view.SetBounds(&bounds);
  std::vector<ExtTreeNode*> rows = AppendRows(&view, nullptr, 10000);
  EXPECT_EQ(1, made.batches);
  ASSERT_EQ(40u, made.names.size());
  EXPECT_EQ("r0", made.names.front());
  EXPECT_EQ("r39", made.names.back());
  EXPECT_FALSE(rows[40]->made());

  // A scroll makes the new rows near the view, in order; the way back
  // makes nothing again.
  made.names.clear();
  view.SetScrollOffset(18 * 5000);
  ASSERT_EQ(60u, made.names.size());
  EXPECT_EQ("r4980", made.names.front());
  EXPECT_EQ("r5039", made.names.back());
  made.names.clear();
  view.SetScrollOffset(0);
  view.SetScrollOffset(18 * 5000);
  EXPECT_TRUE(made.names.empty());

  // A row far from the view is made alone when someone reads it.
  EXPECT_FALSE(rows[9000]->made());
  rows[9000]->column_text(0);
  EXPECT_EQ(std::vector<std::string>{"r9000"}, made.names);
  rows[9000]->cells(0);
  EXPECT_EQ(1u, made.names.size());

  // Selection lives in the rows, made or not: kept over a scroll out and
  // back, and a key walk to the end makes the last row it shows.
  view.SetNodeSelected(rows[5001], true);
  view.SetScrollOffset(0);
  view.SetScrollOffset(18 * 5000);
  EXPECT_EQ(std::vector<std::string>{"r5001"}, SelectedNames(view));
  made.names.clear();
  view.EnsureNodeVisible(rows.back());
  EXPECT_TRUE(rows.back()->made());
  EXPECT_EQ("r9999", made.names.back());
}

TEST(TreeRowMakingTest, ALongListEmptiesAndTheViewKeepsItsOtherChildren) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  RECT bounds = {0, 0, 200, 360};
  view.SetBounds(&bounds);
  Control other;
  view.AddHeldChild(&other);
  AppendRows(&view, nullptr, 20000);
  ASSERT_EQ(20001u, view.children().size());
  view.SetNodeSelected(nullptr, true);
  view.RemoveAllNodes();
  EXPECT_TRUE(view.roots().empty());
  ASSERT_EQ(1u, view.children().size());
  EXPECT_EQ(&other, view.children()[0]);
  EXPECT_EQ(0, view.GetContentHeight());
  EXPECT_EQ(nullptr, view.FindFirstVisibleNode(nullptr));
  view.RemoveChild(&other);
}

// The key of root |index|, its node made if it was bare.
long BareRowKeyAt(ExtTreeView* view, int index) {
  ExtTreeNode* node = view->GetChildNode(nullptr, index);
  return node ? node->row_key() : -1;
}

std::vector<long> BareRowKeys(long from, long count) {
  std::vector<long> keys;
  for (long key = from; key < from + count; ++key)
    keys.push_back(key);
  return keys;
}

TEST(TreeBareRowsTest, NodesLiveNearTheViewAndWhereSomethingHoldsThem) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  int batches = 0;
  view.SetRowMaker(
      [&batches](ExtTreeView*, const std::vector<ExtTreeNode*>& rows) {
        ++batches;
        for (ExtTreeNode* row : rows)
          row->SetText((L"r" + std::to_wstring(row->index())).c_str());
      });
  RECT bounds = {0, 0, 200, 360};
  view.SetBounds(&bounds);
  view.InsertBareRows(-1, BareRowKeys(1000, 100000));
  EXPECT_EQ(100000 * 18, view.GetContentHeight());
  // The view and a page below it (20 rows each): nothing else has a node.
  EXPECT_EQ(40u, view.made_root_count());
  EXPECT_EQ(1, batches);
  EXPECT_EQ(1000, view.roots()[0]->row_key());
  EXPECT_EQ(nullptr, view.roots()[40]);

  // A selected row and a row holding an owner's control stay over scrolls
  // far away and back; the other rows near the view come and go.
  ExtTreeNode* selected = view.roots()[3];
  view.SetNodeSelected(selected, true);
  ExtTreeNode* marked = view.roots()[5];
  Control mark;
  marked->AddHeldChild(&mark);
  for (int offset : {18 * 50000, 18 * 99000, 18 * 20000}) {
    view.SetScrollOffset(offset);
    EXPECT_LE(view.made_root_count(), 2u + 5 * 20 + 2) << offset;
    EXPECT_EQ(1000 + offset / 18,
              view.FindFirstVisibleNode(nullptr)->row_key());
  }
  EXPECT_EQ(selected, view.roots()[3]);
  EXPECT_EQ(marked, view.roots()[5]);
  EXPECT_EQ(std::vector<std::string>{"r3"}, SelectedNames(view));
  // Let go, they are released at the next scroll; made again, they are
  // filled again.
  marked->RemoveChild(&mark);
  view.SetNodeSelected(selected, false);
  view.SetScrollOffset(18 * 30000);
  EXPECT_EQ(nullptr, view.roots()[3]);
  EXPECT_EQ(nullptr, view.roots()[5]);
  EXPECT_EQ(1005, BareRowKeyAt(&view, 5));
  view.roots()[5]->EnsureMade();
  EXPECT_EQ("r5", Name(view.roots()[5]));

  // A range over bare rows selects every row of it; all rows selected
  // keep their nodes until deselected.
  view.SelectRange(view.GetChildNode(nullptr, 30010),
                   view.GetChildNode(nullptr, 29900), false);
  std::vector<ExtTreeNode*> range;
  view.GetSelectedNodes(&range);
  ASSERT_EQ(111u, range.size());
  EXPECT_EQ(1000 + 29900, range.front()->row_key());
  view.SelectRange(nullptr, nullptr, false);
  view.SetNodeSelected(nullptr, false);
  view.SetScrollOffset(0);
  EXPECT_LE(view.made_root_count(), 2u + 5 * 20);
}

TEST(TreeBareRowsTest, KeysFollowTheirRowsThroughChanges) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  RECT bounds = {0, 0, 200, 90};
  view.SetBounds(&bounds);
  view.InsertBareRows(-1, BareRowKeys(0, 100));
  // Row 50 made and released again, row 99 made and kept.
  EXPECT_EQ(50, BareRowKeyAt(&view, 50));
  view.SetScrollOffset(18 * 10);
  EXPECT_EQ(nullptr, view.roots()[50]);
  view.SetNodeSelected(view.GetChildNode(nullptr, 99), true);

  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::pair<int, long>> expected;  // index, key
  } const cases[] = {
      {"a bare row removed",
       [&] { view.RemoveNodeAt(nullptr, 60); },
       {{59, 59}, {60, 61}, {98, 99}}},
      {"a made row removed",
       [&] { view.RemoveNodeAt(nullptr, 0); },
       {{0, 1}, {49, 50}, {97, 99}}},
      {"bare rows inserted",
       [&] {
         view.InsertBareRows(10, {500, 501});
       },
       {{9, 10}, {10, 500}, {11, 501}, {12, 11}, {99, 99}}},
      {"a node inserted before a bare row",
       [&] { view.InsertNode(nullptr, 40)->set_row_key(700); },
       {{39, 38}, {40, 700}, {41, 39}, {100, 99}}},
      {"roots moved",
       [&] { view.MoveRootNodes(0, 2, 1); },
       {{0, 3}, {1, 1}, {2, 2}, {100, 99}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    view.SetScrollOffset(view.scroll_offset() ? 0 : 18 * 30);
    for (const auto& [index, key] : c.expected)
      EXPECT_EQ(key, BareRowKeyAt(&view, index)) << index;
    EXPECT_EQ(view.GetChildCount(nullptr) * 18, view.GetContentHeight());
    std::vector<ExtTreeNode*> selected;
    view.GetSelectedNodes(&selected);
    ASSERT_EQ(1u, selected.size());
    EXPECT_EQ(99, selected[0]->row_key());
  }
  view.RemoveAllNodes();
  EXPECT_EQ(0u, view.made_root_count());
  EXPECT_EQ(0, view.GetContentHeight());
}

}  // namespace
}  // namespace velk_ui
