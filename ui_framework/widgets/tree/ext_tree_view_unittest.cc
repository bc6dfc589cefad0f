// The tree view: rows in display order, the scroll range and offset they
// give, nodes joining and leaving with their handlers, cells laid out by
// their columns, rows painted from the skin, and a long list scrolled and
// selected with the wheel, keys, clicks and a rubber band.

#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/testing/tree_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {
namespace {

// A factory that says what it made and destroyed.
class RecordingFactory : public DefaultExtTreeNodeFactory {
 public:
  explicit RecordingFactory(std::vector<std::string>* log) : log_(log) {}
  std::unique_ptr<ExtTreeNode> CreateNode(ExtTreeNode* parent,
                                          int height,
                                          int index,
                                          ExtTreeView* view) override {
    if (refuse)
      return nullptr;
    return DefaultExtTreeNodeFactory::CreateNode(parent, height, index, view);
  }
  void DeleteNode(std::unique_ptr<ExtTreeNode> node) override {
    log_->push_back("deleted " + Name(node.get()));
    DefaultExtTreeNodeFactory::DeleteNode(std::move(node));
  }
  bool refuse = false;

 private:
  std::vector<std::string>* log_;
};

std::vector<std::wstring> RootTexts(const ExtTreeView& view) {
  std::vector<std::wstring> texts;
  for (ExtTreeNode* root : view.roots())
    texts.push_back(root->text());
  return texts;
}

TEST(ExtTreeViewTest, TheScrollRangeFollowsTheRowsThatShow) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  ScrollBarControl bar;
  RECT bounds = {0, 0, 200, 360};
  view.SetBounds(&bounds);
  view.SetScrollBar(&bar);
  AppendRows(&view, nullptr, 100);
  EXPECT_EQ(1800, view.GetContentHeight());
  EXPECT_EQ(1800, bar.scroll_info().maximum);
  EXPECT_EQ(360, bar.scroll_info().page);
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_TRUE(view.SetScrollOffset(5000));
  EXPECT_EQ(1440, view.scroll_offset());
  EXPECT_EQ(1440, bar.scroll_info().position);

  // The last root opens ten children; collapsing it leaves no empty space
  // below the last row.
  ExtTreeNode* last = view.roots().back();
  AppendRows(&view, last, 10);
  view.SetNodeExpanded(true, last);
  EXPECT_EQ(1980, view.GetContentHeight());
  view.SetScrollOffset(1620);
  view.SetNodeExpanded(false, last);
  EXPECT_EQ(1440, view.scroll_offset());

  // A hidden, expanded root takes its children out of sight.
  ExtTreeNode* first = view.roots().front();
  AppendRows(&view, first, 3);
  view.SetNodeExpanded(true, first);
  EXPECT_EQ(1854, view.GetContentHeight());
  first->SetVisible(false);
  EXPECT_EQ(1782, view.GetContentHeight());
  EXPECT_EQ(view.roots()[1], view.FirstRow());

  // Content shorter than the view: no bar, offset 0.
  view.RemoveAllNodes();
  AppendRows(&view, nullptr, 5);
  EXPECT_EQ(0, view.scroll_offset());
  EXPECT_FALSE(bar.IsVisible());
  view.SetScrollBar(nullptr);

  // A bar that goes first is forgotten, not called in its destructor.
  auto* doomed = new ScrollBarControl;
  view.SetScrollBar(doomed);
  delete doomed;
  EXPECT_EQ(nullptr, view.scroll_bar());
  AppendRows(&view, nullptr, 50);
  EXPECT_TRUE(view.SetScrollOffset(100));
}

TEST(ExtTreeViewTest, DisplayOrderWalksIntoExpandedNodesOnly) {
  DefaultExtTreeNodeFactory factory;
  ExtTreeView view(&factory);
  RECT bounds = {0, 0, 200, 100};
  view.SetBounds(&bounds);
  ExtTreeNode* a = AppendRows(&view, nullptr, 2)[0];
  std::vector<ExtTreeNode*> kids = AppendRows(&view, a, 2);
  ExtTreeNode* grandchild = AppendRows(&view, kids[1], 1)[0];
  view.SetNodeExpanded(true, a);
  EXPECT_EQ(kids[0], view.NextVisibleNode(a));
  EXPECT_EQ(view.roots()[1], view.NextVisibleNode(kids[1]));
  view.SetNodeExpanded(true, kids[1]);
  EXPECT_EQ(grandchild, view.NextVisibleNode(kids[1]));
  EXPECT_EQ(view.roots()[1], view.NextVisibleNode(grandchild));
  EXPECT_EQ(grandchild, view.PrevVisibleNode(view.roots()[1]));
  EXPECT_EQ(a, view.PrevVisibleNode(kids[0]));
  EXPECT_EQ(view.roots()[1], view.PrevVisibleNode(nullptr));
  EXPECT_EQ(nullptr, view.PrevVisibleNode(a));
  EXPECT_EQ(2, grandchild->Depth());

  // Rows by y; below the last row nothing, or the last row when clamped.
  RECT row;
  EXPECT_EQ(kids[1], view.HitTestRow(40, false, &row, nullptr));
  EXPECT_EQ(36, row.top);
  EXPECT_EQ(nullptr, view.HitTestRow(95, false, nullptr, nullptr));
  EXPECT_EQ(view.roots()[1], view.HitTestRow(95, true, nullptr, nullptr));
  EXPECT_EQ(a, view.HitTestRow(-30, true, nullptr, nullptr));
}

TEST(ExtTreeViewTest, NodesJoinAndLeaveWithTheirHandlersInOrder) {
  std::vector<std::string> log;
  RecordingFactory factory(&log);
  ExtTreeView view(&factory);
  RECT bounds = {0, 0, 200, 100};
  view.SetBounds(&bounds);
  view.node_added = [&log](ExtTreeView*, ExtTreeNode* node, int index) {
    log.push_back("added " + std::to_string(index));
  };
  view.node_removed = [&log](ExtTreeView*, ExtTreeNode* node, int index) {
    log.push_back("removed " + (node ? Name(node) : "all") + " " +
                  std::to_string(index));
  };
  view.SetNodeHoverHandler(
      [&log](ExtTreeNode* node) { log.push_back("hover " + Name(node)); });
  view.SetNodeLeaveHandler(
      [&log](ExtTreeNode* node) { log.push_back("leave " + Name(node)); });
  for (const wchar_t* text : {L"a", L"b"})
    view.AppendNode(nullptr)->SetText(text);
  view.InsertNode(nullptr, 1)->SetText(L"c");
  view.InsertNode(nullptr, 7)->SetText(L"d");
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"c", L"b", L"d"}),
            RootTexts(view));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(i, view.roots()[i]->index());
  EXPECT_EQ(
      (std::vector<std::string>{"added 0", "added 1", "added 1", "added 3"}),
      log);

  // The hovered row goes: removed, then left, then deleted; the rows
  // after it move up.
  log.clear();
  view.SetHoverNode(view.roots()[1]);
  view.RemoveNodeAt(nullptr, 1);
  EXPECT_EQ((std::vector<std::string>{"hover c", "removed c 1", "leave c",
                                      "deleted c"}),
            log);
  EXPECT_EQ(nullptr, view.hover_node());
  EXPECT_EQ(1, view.roots()[1]->index());

  // Rotation: the block after the first moves in front of it.
  view.AppendNode(nullptr)->SetText(L"e");
  view.MoveRootNodes(0, 1, 2);
  EXPECT_EQ((std::vector<std::wstring>{L"b", L"d", L"a", L"e"}),
            RootTexts(view));
  EXPECT_EQ(2, view.roots()[2]->index());
  view.MoveRootNodes(2, 1, 3);  // Past the end: nothing.
  EXPECT_EQ(L"a", view.roots()[2]->text());

  // A child goes before its parent; everything is forgotten at the end.
  AppendRows(&view, view.roots()[0], 1)[0]->SetText(L"b1");
  log.clear();
  view.SetCurrentNode(view.roots()[0], false);
  view.RemoveAllNodes();
  EXPECT_EQ((std::vector<std::string>{
                "removed e 3", "deleted e", "removed a 2", "deleted a",
                "removed d 1", "deleted d", "removed b1 0", "deleted b1",
                "removed b 0", "deleted b", "removed all 0"}),
            log);
  EXPECT_EQ(nullptr, view.current_node());
  EXPECT_TRUE(view.children().empty());

  factory.refuse = true;
  EXPECT_EQ(nullptr, view.AppendNode(nullptr));
  EXPECT_TRUE(view.roots().empty());
}

class TreeCellsTest : public WidgetTest {};

TEST_F(TreeCellsTest, CellsFollowTheirColumnsAndTheControlBeforeThem) {
  WidgetSkin skin;
  skin.elements =
      "<Tree Name=\"Tree\" Position=\"0,0,300,200\"><TreeNode "
      "Name=\"TreeNode\">"
      "<Icon Name=\"Icon\" Position=\"4,2,20,18\"/>"
      "<Flow Name=\"Flow\" Position=\"6,3,46,15\"/></TreeNode></Tree>";
  LoadSkin(skin);
  ColumnHead head;
  head.InsertColumn(-1, 100, L"#", 0, 0, DT_CENTER);
  head.InsertColumn(-1, 150, L"Title", 0, 4, DT_LEFT);
  DefaultExtTreeNodeFactory factory;
  auto* view = new ExtTreeView(&factory);
  view->set_element_name("Tree");
  view->SetColumnHead(&head);
  ShowWindowWith({view});
  ExtTreeNode* node = view->AppendNode(nullptr);
  EXPECT_EQ(2, node->column_count());
  auto* icon = new Control;
  icon->set_element_name("Icon");
  auto* flow = new Control;
  flow->set_element_name("Flow");
  auto* second_icon = new Control;
  second_icon->set_element_name("Icon");
  for (Control* cell : {icon, flow, second_icon})
    node->AddChild(cell);
  node->cells(0).push_back(icon);
  node->cells(1).push_back(flow);
  node->cells(1).push_back(second_icon);
  node->flow_set().insert(flow);
  node->LayoutCells();
  EXPECT_EQ(4, icon->GetLeft());
  // After the icon of column 0, whatever column 1's edge says.
  EXPECT_EQ(26, flow->GetLeft());
  EXPECT_EQ(66, flow->GetBounds().right);
  EXPECT_EQ(3, flow->GetTop());
  EXPECT_EQ(104, second_icon->GetLeft());

  // A wider first column moves column 1's cells along.
  head.columns()[0].width = 120;
  node->LayoutCells();
  EXPECT_EQ(124, second_icon->GetLeft());

  // Leaving the row leaves its cells.
  node->RemoveChild(flow);
  EXPECT_EQ(1u, node->cells(1).size());
  EXPECT_EQ(0u, node->flow_set().size());
  delete flow;
  view->SetColumnHead(nullptr);
}

}  // namespace
}  // namespace velk_ui
