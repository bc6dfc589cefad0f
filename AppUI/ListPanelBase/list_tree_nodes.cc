/*
 * Makes the rows of the song trees and draws the group headers of the local one. The factories
 * ignore the height they are asked for, since each row starts at kSongRowHeight. A local row
 * starts as a song row and turns into a header through MakeGroupHeader; from then on group_
 * decides both its content and its painting.
 */
#include "AppUI/ListPanelBase/list_tree_nodes.h"

#include "AppUI/ListPanelBase/song_list_colors.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/widgets/tree/row_text.h"

namespace {

const UINT kGroupTextFormat = DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
// The header's name and its count's column.
const int kGroupNameColumn = 1;
// These two columns are the ones a header draws; its other cells stay blank.
const int kGroupSecondColumn = 3;

}  // namespace

GenerallistTreeNode::GenerallistTreeNode(velk_ui::ExtTreeNode* parent,
                                         int index,
                                         velk_ui::ExtTreeView* view)
    : PlaylistTreeNode(parent, kSongRowHeight, index, view) {
  set_element_name("GeneralListNode");
}

void GenerallistTreeNode::MakeContent() {
  CreateLikeCheck();
}

LocallistTreeNode::LocallistTreeNode(velk_ui::ExtTreeNode* parent,
                                     int index,
                                     velk_ui::ExtTreeView* view)
    : PlaylistTreeNode(parent, kSongRowHeight, index, view) {
  set_element_name("LocalListNode");
}

void LocallistTreeNode::MakeContent() {
  // A header whose content is made after MakeGroupHeader gets no like box. One made earlier is
  // hidden there, so either order of the two calls works.
  if (!group_)
    CreateLikeCheck();
}

// Nothing in the class turns a header back into a song row. The height goes from 34 to 36.
void LocallistTreeNode::MakeGroupHeader() {
  group_ = 1;
  set_song_id(-1);
  set_row_height(kGroupRowHeight);
  if (like_check())
    like_check()->SetVisible(false);
}

bool LocallistTreeNode::PaintCell(velk_ui::Canvas* canvas,
                                  int row_index,
                                  int column,
                                  const RECT& cell) {
  if (!group_)
    return PlaylistTreeNode::PaintCell(canvas, row_index, column, cell);
  if (column != kGroupNameColumn && column != kGroupSecondColumn)
    return true;
  // Both edges move by the inset, so the text keeps the cell's width: a cell from 110 to 400 gives
  // text from 120 to 410.
  const velk_ui::RectF text = {static_cast<float>(cell.left + kGroupTextInset),
                               static_cast<float>(cell.top),
                               static_cast<float>(cell.right + kGroupTextInset),
                               static_cast<float>(cell.bottom)};
  velk_ui::DrawRowText(canvas, text, column_text(column), kGroupTextFormat,
                       kSongListTextColor);
  return true;
}

std::unique_ptr<velk_ui::ExtTreeNode> GeneralListTreeNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int,
    int index,
    velk_ui::ExtTreeView* view) {
  return std::make_unique<GenerallistTreeNode>(parent, index, view);
}

std::unique_ptr<velk_ui::ExtTreeNode> LocallistTreeNodeFactory::CreateNode(
    velk_ui::ExtTreeNode* parent,
    int,
    int index,
    velk_ui::ExtTreeView* view) {
  return std::make_unique<LocallistTreeNode>(parent, index, view);
}
