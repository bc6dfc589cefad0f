// The column head's columns, sort clicks and split-bar resizing.

#include <vector>

#include "platform/headless.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// Packs the coordinates as a mouse message carries them, x in the low word and y in the high word.
LPARAM Point(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

class ColumnHeadTest : public WidgetTest {
 protected:
  // Press and release go straight to the head's handlers at the same point, so x counts from the
  // header's left edge and no window or message pump is needed.
  void Click(ColumnHead* head, int x) {
    head->OnMouseDown(MouseEvent(WM_LBUTTONDOWN, MK_LBUTTON, Point(x, 5)));
    head->OnMouseUp(MouseEvent(WM_LBUTTONUP, MK_LBUTTON, Point(x, 5)));
  }
};

TEST_F(ColumnHeadTest, TheStretchColumnTakesWhatTheOthersLeave) {
  struct Case {
    int header_width;
    int margin;
    // The first column is 70 wide, so 400 leaves 330, and a margin of 30 leaves 300. With a header
    // of 50 the remainder would be -20, and the width stops at 0.
    int stretch;
  } cases[] = {{400, 0, 330}, {400, 30, 300}, {50, 0, 0}};
  for (const Case& c : cases) {
    ColumnHead head;
    head.set_stretch_margin(c.margin);
    EXPECT_EQ(0, head.InsertColumn(-1, 70, L"#", 20, 0, DT_CENTER));
    EXPECT_EQ(1, head.InsertColumn(-1, -1, L"Title", 50, 0, DT_LEFT));
    RECT bounds = {0, 0, c.header_width, 30};
    head.SetBounds(&bounds);
    EXPECT_EQ(1, head.stretch_column());
    EXPECT_EQ(c.stretch, head.columns()[1].width) << c.header_width;
  }
  ColumnHead head;
  // On an empty list, index 2 is outside and refused, while index 0 equals the column count and
  // appends.
  EXPECT_EQ(-1, head.InsertColumn(2, 10, nullptr, 0, 0, 0));
  EXPECT_EQ(0, head.InsertColumn(0, 10, nullptr, 0, 0, 0));
  EXPECT_TRUE(head.columns()[0].title.empty());
}

TEST_F(ColumnHeadTest, SortClicksCycleTheStates) {
  struct Case {
    bool cycle_unsorted;
    // Without the unsorted step the third click goes back to 1; with it the third click reaches 0.
    std::vector<int> states;
  } cases[] = {{false, {1, 2, 1}}, {true, {1, 2, 0}}};
  for (const Case& c : cases) {
    ColumnHead head;
    RECT bounds = {0, 0, 300, 30};
    head.SetBounds(&bounds);
    head.InsertColumn(-1, 100, L"A", 10, 0, DT_LEFT);
    head.InsertColumn(-1, 100, L"B", 10, 0, DT_LEFT);
    head.columns()[1].sortable = true;
    head.set_cycle_through_unsorted(c.cycle_unsorted);
    int changes = 0;
    head.SetSortChangedHandler([&changes](ColumnHead*) { ++changes; });
    std::vector<int> states;
    for (int i = 0; i < 3; ++i) {
      // B covers x from 100 to 200, so 150 hits it. The later click at 50 lands on A, whose
      // sortable flag keeps its default of false.
      Click(&head, 150);
      states.push_back(head.sort_state());
    }
    EXPECT_EQ(c.states, states);
    // The sort column stays 1 even when the third click has brought the state back to 0.
    EXPECT_EQ(1, head.sort_column());
    EXPECT_EQ(3, changes);
    Click(&head, 50);  // not sortable
    EXPECT_EQ(3, changes);
    // A column inserted in front keeps the same column sorted.
    head.InsertColumn(0, 40, L"New", 10, 0, DT_LEFT);
    EXPECT_EQ(2, head.sort_column());
  }
}

TEST_F(ColumnHeadTest, ASingleColumnIsNeverUnderTheMouse) {
  ColumnHead head;
  RECT bounds = {0, 0, 300, 30};
  head.SetBounds(&bounds);
  head.InsertColumn(-1, 200, L"Only", 10, 0, DT_LEFT);
  // Sortable, so that nothing but the rule about single columns can stop the click below.
  head.columns()[0].sortable = true;
  EXPECT_EQ(-1, head.ColumnAtPoint(50, 5));
  head.OnMouseMove(MouseEvent(WM_MOUSEMOVE, 0, Point(50, 5)));
  EXPECT_EQ(-1, head.hover_column());
  Click(&head, 50);
  EXPECT_EQ(-1, head.sort_column());
}

TEST_F(ColumnHeadTest, DraggingASplitBarResizesDownToTheMinimum) {
  WidgetSkin skin;
  skin.elements = "<Head Name=\"Head\" Position=\"10,10,310,40\"/>";
  LoadSkin(skin);
  auto* head = new ColumnHead;
  head->set_element_name("Head");
  head->set_allow_resize(true);
  ShowWindowWith({head});
  head->InsertColumn(-1, 100, L"A", 60, 0, DT_LEFT);
  head->InsertColumn(-1, 100, L"B", 10, 0, DT_LEFT);
  // The list under the head re-lays its rows on each change of width.
  std::vector<int> widths_told;
  head->SetLayoutChangedHandler(
      [&] { widths_told.push_back(head->columns()[0].width); });
  // The split lies at x = 100: 101 is 1 pixel away and within reach, 95 is 5 away and is not.
  EXPECT_EQ(0, head->SplitAtPoint(101, 5));
  EXPECT_EQ(-1, head->SplitAtPoint(95, 5));

  const POINT split = ScreenPoint(head, 100, 15);
  PlatformHeadlessMouseMove(split.x, split.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PumpMessages();
  EXPECT_TRUE(head->resizing());
  PlatformHeadlessMouseMove(split.x + 25, split.y);
  PumpMessages();
  EXPECT_EQ(125, head->columns()[0].width);
  PlatformHeadlessMouseMove(split.x - 80, split.y);
  PumpMessages();
  // Widths are measured from the press, not from the previous move: 100 - 80 gives 20, which the
  // minimum raises to 60.
  EXPECT_EQ(60, head->columns()[0].width);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  EXPECT_FALSE(head->resizing());
  // One notice for each change of width, and none for the press or the release.
  EXPECT_EQ((std::vector<int>{125, 60}), widths_told);
  // The handler refers to this function's locals, so it is removed before they go out of scope.
  head->SetLayoutChangedHandler(nullptr);
}

}  // namespace
}  // namespace velk_ui
