/*
 * Paints the rows of a two-level tree with pictures taken from the skin. ApplySkin stores three
 * borrowed pictures, and PaintRowBackground picks one by the row's level, selection, hover and
 * drag state. Where no picture applies, the base class paints the row instead, so the tree still
 * draws before a skin has been applied.
 */
#include "AppUI/MainNavPanel/main_nav_list_view.h"

#include <math.h>

#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

MainNavListView::MainNavListView(velk_ui::ExtTreeNodeFactory* factory)
    : velk_ui::ExtTreeView(factory) {}

MainNavListView::~MainNavListView() = default;

// static
bool MainNavListView::HasSelectedChild(const velk_ui::ExtTreeNode* node) {
  for (const velk_ui::ExtTreeNode* child : node->child_nodes()) {
    if (child->selected())
      return true;
  }
  return false;
}

void MainNavListView::ApplySkin(bool layout, velk_ui::SkinItem* item) {
  // Without an item, or on a call without layout, the pictures from the earlier call stay in use.
  if (item && layout) {
    down_back_ = item->GetPicture("SecondLevelDownBackPic");
    normal_back_ = item->GetPicture("RowNormalBack");
    hot_back_ = item->GetPicture("RowHotBack");
  }
  velk_ui::ExtTreeView::ApplySkin(layout, item);
}

void MainNavListView::PaintRowBackground(velk_ui::Canvas* canvas,
                                         velk_ui::ExtTreeNode* node,
                                         bool hot,
                                         const velk_ui::RectF& row) {
  const velk_ui::Bitmap* picture = nullptr;
  if (!node->parent_node()) {
    // The panel keeps a chosen list's section selected too; only the list
    // is lit, so a person sees one choice, not two.
    if (!node->selected() || !HasSelectedChild(node)) {
      velk_ui::ExtTreeView::PaintRowBackground(canvas, node, hot, row);
      return;
    }
    picture = hot && hot_back_ ? hot_back_ : normal_back_;
  } else if (node->selected())
    picture = down_back_;
  else if (!hot)
    picture = normal_back_;
  else  // A drag the panel accepts rests on the row: it looks chosen.
    picture = mouse_mode() == kModeDragPending ? down_back_ : hot_back_;
  if (!picture) {
    velk_ui::ExtTreeView::PaintRowBackground(canvas, node, hot, row);
    return;
  }
  // The centre is a single pixel, so the borders keep their size and the middle stretches. A
  // picture 9 wide and 7 high gives x = 4 and y = 3, and so the centre 4,3 to 5,4.
  const int x = picture->width() / 2;
  const int y = picture->height() / 2;
  const RECT dest = {static_cast<LONG>(lround(row.left)),
                     static_cast<LONG>(lround(row.top)),
                     static_cast<LONG>(lround(row.right)),
                     static_cast<LONG>(lround(row.bottom))};
  canvas->DrawBitmapNine(*picture, RECT{x, y, x + 1, y + 1}, dest);
}
