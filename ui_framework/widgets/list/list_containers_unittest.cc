// Rows and lists: a row lets presses through to its list, lays its cells
// out on every bounds notice and skins what it is given; a list paints its
// rows itself.

#include <string>
#include <vector>

#include "platform/headless.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/widgets/list/list_container.h"
#include "ui_framework/widgets/list/list_item_container.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

class Row : public ListItemContainer {
 public:
  void LayoutCells() override { ++layouts; }
  int layouts = 0;
};

class List : public ListContainer {
 public:
  bool OnMouseDown(const MouseEvent& event) override {
    ++presses;
    return ListContainer::OnMouseDown(event);
  }
  void PaintRows(UINT, WPARAM, LPARAM, LRESULT*) override { ++row_paints; }
  void UpdateVisibleRows() override { ++updates; }
  int presses = 0;
  int row_paints = 0;
  int updates = 0;
};

using ListContainersTest = WidgetTest;

TEST_F(ListContainersTest, APressOnARowReachesItsList) {
  WidgetSkin skin;
  skin.common = "<Control TextSize=\"17\"/>";
  skin.elements = "<List Name=\"List\" Position=\"10,10,210,110\"/>";
  LoadSkin(skin);
  auto* list = new List;
  list->set_element_name("List");
  auto* row = new Row;
  RECT row_bounds = {0, 0, 200, 30};
  row->SetBounds(&row_bounds);
  list->AddChild(row);
  ShowWindowWith({list});
  const POINT point = ScreenPoint(row, 50, 10);
  PlatformHeadlessClick(point.x, point.y, VK_LBUTTON);
  PumpMessages();
  EXPECT_EQ(1, list->presses);
  EXPECT_GT(list->row_paints, 0);

  // A control added to a row in a window, unknown to the skin, is skinned
  // at once (here from its class node).
  auto* cell = new Control;
  row->AddChild(cell);
  EXPECT_EQ(17, cell->text_size());
}

TEST_F(ListContainersTest, BoundsNoticesLayOutRowsAndListsAsTheyShould) {
  Row row;
  std::vector<bool> changes;
  row.SetBoundsHandler([&changes](Control*, const RECT&, bool changed) {
    changes.push_back(changed);
  });
  RECT bounds = {0, 0, 100, 20};
  row.SetBounds(&bounds);
  row.OnBoundsChanged(&bounds, false);
  EXPECT_EQ(2, row.layouts);  // every notice
  EXPECT_EQ((std::vector<bool>{true, false}), changes);

  List list;
  list.SetBounds(&bounds);
  EXPECT_EQ(1, list.updates);
  list.OnBoundsChanged(&bounds, false);
  EXPECT_EQ(1, list.updates);  // same rectangle, not forced
  list.OnBoundsChanged(&bounds, true);
  EXPECT_EQ(2, list.updates);
  EXPECT_TRUE(list.CanFocus());
}

}  // namespace
}  // namespace velk_ui
