// The tree view in a window under a person's mouse and keys: rows painted
// in their states, a list of ten thousand rows scrolled by the wheel and
// the keys with the current row kept in sight, and rows selected by click,
// Shift+click, Ctrl+click and a rubber band.

#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/testing/tree_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_node_factory.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace velk_ui {
namespace {

const uint32_t kTreeNormalColour = 0x202020;
const uint32_t kHotColour = 0x404040;
const uint32_t kSelectedColour = 0x3050A0;
const int kInputRow = 18;
const int kViewHeight = 288;  // 16 rows

class TreeWindowTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetSkin skin;
    skin.common =
        "<TreeView RowNormalBack=\"n.png\" RowHotBack=\"h.png\""
        " RowSelectedBack=\"s.png\" FontColor=\"0xFFFFFFFF\""
        " SelectionFillColor=\"0x40FFFFFF\""
        " SelectionBorderColor=\"0xFFFFFFFF\"/>";
    skin.elements =
        "<Tree Name=\"Tree\" Position=\"0,0,380,288\"/>"
        "<Bar Name=\"Bar\" Position=\"380,0,392,288\"/>";
    skin.pictures["n.png"] = MakePng(4, 4, 0xFF000000 | kTreeNormalColour);
    skin.pictures["h.png"] = MakePng(4, 4, 0xFF000000 | kHotColour);
    skin.pictures["s.png"] = MakePng(4, 4, 0xFF000000 | kSelectedColour);
    LoadSkin(skin);
    view_ = new ExtTreeView(&factory_);
    view_->set_element_name("Tree");
    bar_ = new ScrollBarControl;
    bar_->set_element_name("Bar");
    ShowWindowWith({view_, bar_});
    view_->SetScrollBar(bar_);
  }

  // Row |row| of the view as it shows now (0 = the top row in sight).
  POINT RowPoint(int row, int x = 300) {
    return ScreenPoint(view_, x, row * kInputRow + kInputRow / 2);
  }
  void Click(int row) {
    const POINT at = RowPoint(row);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    PumpMessages();
  }
  void WithKey(UINT key, int row) {
    PlatformHeadlessKey(key, TRUE);
    Click(row);
    PlatformHeadlessKey(key, FALSE);
    PumpMessages();
  }
  void Press(UINT key) {
    PlatformHeadlessKey(key, TRUE);
    PlatformHeadlessKey(key, FALSE);
    PumpMessages();
  }
  // The current row is in sight, whole.
  bool CurrentInSight() {
    ExtTreeNode* current = view_->current_node();
    return current && current->GetTop() >= 0 &&
           current->GetTop() + kInputRow <= kViewHeight &&
           view_->IsNodeVisible(current);
  }

  DefaultExtTreeNodeFactory factory_;
  ExtTreeView* view_ = nullptr;
  ScrollBarControl* bar_ = nullptr;
};

TEST_F(TreeWindowTest, RowsShowTheirStateAndTheirDepth) {
  std::vector<ExtTreeNode*> roots = AppendRows(view_, nullptr, 3);
  ExtTreeNode* child = AppendRows(view_, roots[0], 1)[0];
  AppendRows(view_, child, 1);
  view_->SetNodeExpanded(true, roots[0]);
  view_->SetNodeExpanded(true, child);
  view_->SetNodeSelected(roots[1], true);
  // r0, r0.0, r0.0.0, r1, r2
  EXPECT_EQ(kSelectedColour, PixelOf(view_, 300, 3 * kInputRow + 9));
  EXPECT_EQ(kTreeNormalColour, PixelOf(view_, 300, 4 * kInputRow + 9));
  const POINT over = RowPoint(4);
  PlatformHeadlessMouseMove(over.x, over.y);
  PumpMessages();
  EXPECT_EQ(kHotColour, PixelOf(view_, 300, 4 * kInputRow + 9));

  // Text at depth 2 starts 22 pixels in: nothing of it before.
  int first_ink = -1;
  for (int x = 0; x < 60 && first_ink < 0; ++x) {
    for (int y = 2 * kInputRow + 3; y < 3 * kInputRow - 3; ++y) {
      if ((PixelOf(view_, x, y) & 0xFF) > 0x80) {
        first_ink = x;
        break;
      }
    }
  }
  EXPECT_GE(first_ink, 22);
  EXPECT_LT(first_ink, 27);
}

TEST_F(TreeWindowTest, TenThousandRowsScrollByTheWheelAndTheKeys) {
  AppendRows(view_, nullptr, 10000);
  EXPECT_EQ(180000, bar_->scroll_info().maximum);
  UINT lines = 3;
  ASSERT_TRUE(
      SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0));
  const POINT over = RowPoint(2);
  PlatformHeadlessMouseMove(over.x, over.y);
  PlatformHeadlessMouseWheel(-WHEEL_DELTA, FALSE);
  PumpMessages();
  EXPECT_EQ(54, view_->scroll_offset());
  EXPECT_EQ(54, bar_->scroll_info().position);
  EXPECT_EQ("r3", Name(view_->top_node()));
  // The hot row follows the rows moving under the mouse.
  EXPECT_EQ("r5", Name(view_->hot_node()));
  PlatformHeadlessMouseWheel(2 * WHEEL_DELTA, FALSE);
  PumpMessages();
  EXPECT_EQ(0, view_->scroll_offset());

  struct Step {
    UINT key;
    const char* current;
    int offset;
  } const steps[] = {
      {VK_END, "r9999", 180000 - kViewHeight},
      {VK_UP, "r9998", 180000 - kViewHeight},
      {VK_HOME, "r0", 0},
      {VK_NEXT, "r15", 0},
      {VK_DOWN, "r16", kInputRow},
      {VK_NEXT, "r31", 16 * kInputRow},
      {VK_PRIOR, "r16", 16 * kInputRow},
      {VK_UP, "r15", 15 * kInputRow},
  };
  Click(0);
  ASSERT_EQ("r0", Name(view_->current_node()));
  for (const Step& step : steps) {
    Press(step.key);
    EXPECT_EQ(step.current, Name(view_->current_node())) << step.key;
    EXPECT_EQ(step.offset, view_->scroll_offset()) << step.key;
    EXPECT_TRUE(CurrentInSight()) << step.key;
    EXPECT_EQ((std::vector<std::string>{step.current}), SelectedNames(*view_));
  }

  // Scrolled away by the wheel, the current row comes back with a key.
  PlatformHeadlessMouseWheel(-20 * WHEEL_DELTA, FALSE);
  PumpMessages();
  EXPECT_FALSE(view_->IsNodeVisible(view_->current_node()));
  Press(VK_DOWN);
  EXPECT_EQ("r16", Name(view_->current_node()));
  EXPECT_TRUE(CurrentInSight());
}

TEST_F(TreeWindowTest, ClicksShiftCtrlAndARubberBandSelect) {
  view_->set_multi_select(true);
  AppendRows(view_, nullptr, 10000);
  int changes = 0;
  view_->SetSelectionChangedHandler([&changes](ExtTreeView*) { ++changes; });
  Click(2);
  EXPECT_EQ((std::vector<std::string>{"r2"}), SelectedNames(*view_));
  EXPECT_GT(changes, 0);
  WithKey(VK_SHIFT, 5);
  EXPECT_EQ((std::vector<std::string>{"r2", "r3", "r4", "r5"}),
            SelectedNames(*view_));
  EXPECT_EQ("r2", Name(view_->current_node()));
  // Shift back above the current row: the range turns around it.
  WithKey(VK_SHIFT, 0);
  EXPECT_EQ((std::vector<std::string>{"r0", "r1", "r2"}),
            SelectedNames(*view_));
  WithKey(VK_CONTROL, 8);
  WithKey(VK_CONTROL, 1);
  EXPECT_EQ((std::vector<std::string>{"r0", "r2", "r8"}),
            SelectedNames(*view_));

  // A press on one of the selected rows keeps the others until the
  // release.
  const POINT on_eight = RowPoint(8);
  PlatformHeadlessMouseMove(on_eight.x, on_eight.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PumpMessages();
  EXPECT_EQ((std::vector<std::string>{"r0", "r2", "r8"}),
            SelectedNames(*view_));
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  EXPECT_EQ((std::vector<std::string>{"r8"}), SelectedNames(*view_));

  // A rubber band from row 10 down to row 13.
  const POINT start = RowPoint(10, 100);
  PlatformHeadlessMouseMove(start.x, start.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(start.x, start.y + 1);
  PlatformHeadlessMouseMove(start.x + 2, start.y + 30);
  PlatformHeadlessMouseMove(start.x + 4, start.y + 3 * kInputRow);
  PumpMessages();
  EXPECT_EQ(ExtTreeView::kModeRubberBand, view_->mouse_mode());
  EXPECT_EQ((std::vector<std::string>{"r10", "r11", "r12", "r13"}),
            SelectedNames(*view_));
  // Below the view it scrolls at each move and every 50 ms while resting.
  PlatformHeadlessMouseMove(start.x + 4,
                            start.y - 10 * kInputRow + kViewHeight);
  PumpMessages();
  const int scrolled = view_->scroll_offset();
  EXPECT_GE(scrolled, 9);
  AdvanceClock(ExtTreeView::kAutoScrollMs);
  EXPECT_GE(view_->scroll_offset(), scrolled + 9);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  EXPECT_EQ(ExtTreeView::kModeNone, view_->mouse_mode());
  // From the anchor to the row at the bottom edge.
  const int bottom = (view_->scroll_offset() + kViewHeight - 1) / kInputRow;
  std::vector<std::string> band = SelectedNames(*view_);
  ASSERT_EQ(static_cast<size_t>(bottom - 9), band.size());
  EXPECT_EQ("r10", band.front());
  EXPECT_EQ("r" + std::to_string(bottom), band.back());
  AdvanceClock(ExtTreeView::kAutoScrollMs);
  const int resting = view_->scroll_offset();
  AdvanceClock(ExtTreeView::kAutoScrollMs);
  EXPECT_EQ(resting, view_->scroll_offset());

  // Ctrl+A takes every root.
  Press(VK_HOME);
  PlatformHeadlessKey(VK_CONTROL, TRUE);
  Press('A');
  PlatformHeadlessKey(VK_CONTROL, FALSE);
  std::vector<ExtTreeNode*> all;
  view_->GetSelectedNodes(&all);
  EXPECT_EQ(10000u, all.size());
}

// A drag is of the row pressed, wherever the move that passes the drag
// distance lands: a busy display merges quick moves into one, which may
// come past the last row.
TEST_F(TreeWindowTest, ADragTakesThePressedRowWhereverItsFirstMoveLands) {
  AppendRows(view_, nullptr, 5);
  view_->set_drag_drop_enabled(true);
  std::vector<std::string> dragged;
  view_->begin_drag = [&dragged](ExtTreeView* view, OleDataObject*) {
    dragged = SelectedNames(*view);
  };
  Click(1);
  // Pressed away from the click: the two are no double click.
  const POINT row = RowPoint(1, 100);
  const POINT past = RowPoint(10, 100);
  PlatformHeadlessMouseMove(row.x, row.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(past.x, past.y);
  PumpMessages();
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  EXPECT_EQ((std::vector<std::string>{"r1"}), dragged);
}

}  // namespace
}  // namespace velk_ui
