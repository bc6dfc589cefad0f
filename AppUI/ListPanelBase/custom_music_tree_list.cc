/*
 * Shows songs as tree rows whose text is looked up when a row is asked for it and whose background
 * comes from skin pictures. RowText sends song rows to the song model and leaves the others to the
 * node or the base view. ApplySkin fetches the four pictures that PaintRowBackground later chooses
 * from.
 */
#include "AppUI/ListPanelBase/custom_music_tree_list.h"

#include <math.h>

#include "AppUI/ListPanelBase/song_list_model.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"

CustomMusicTreeList::CustomMusicTreeList(velk_ui::ExtTreeNodeFactory* factory)
    : velk_ui::ExtTreeView(factory) {
  set_drag_drop_enabled(true);
}

std::vector<long> CustomMusicTreeList::GetDraggedSongIds(long* source_list_id) {
  // Set first, so the caller reads -1 when no drag callback is installed.
  if (source_list_id)
    *source_list_id = -1;
  return dragged_songs_ ? dragged_songs_(source_list_id) : std::vector<long>();
}

void CustomMusicTreeList::SetSongModel(SongListModel* model) {
  song_model_ = model;
  SetTextModel(model);
}

std::wstring CustomMusicTreeList::RowText(const velk_ui::ExtTreeNode* node,
                                          int column) const {
  if (!node || !song_model_)
    return velk_ui::ExtTreeView::RowText(node, column);
  const long song_id = node->row_key();
  // A group's header names its group itself.
  if (song_id <= 0)
    return column < 0 ? node->text() : node->column_text(column);
  if (!node->parent_node())
    return velk_ui::ExtTreeView::RowText(node, column);
  // Key 12 at index 3 under a parent asks for SongText(12, 3, column), while key 0 with column 1
  // was answered above by column_text(1).
  return song_model_->SongText(song_id, node->index(), column);
}

void CustomMusicTreeList::ApplySkin(bool layout, velk_ui::SkinItem* item) {
  if (item && layout) {
    even_row_back_ = item->GetPicture("RowBackEvenNormalPic");
    row_normal_back_ = item->GetPicture("RowNormalBack");
    row_hot_back_ = item->GetPicture("RowHotBack");
    row_selected_back_ = item->GetPicture("RowSelectedBack");
  }
  velk_ui::ExtTreeView::ApplySkin(layout, item);
}

// static
void CustomMusicTreeList::DrawRowPicture(velk_ui::Canvas* canvas,
                                         const velk_ui::Bitmap* picture,
                                         const velk_ui::RectF& row) {
  if (!picture)
    return;
  const int x = picture->width() / 2;
  const int y = picture->height() / 2;
  // Each edge is rounded by itself, so rows sharing an edge leave no gap: a bottom and a top of
  // 20.5 both become 21.
  const RECT rect = {static_cast<LONG>(lround(row.left)),
                     static_cast<LONG>(lround(row.top)),
                     static_cast<LONG>(lround(row.right)),
                     static_cast<LONG>(lround(row.bottom))};
  // The middle pixel is the centre piece: a 9 by 5 picture gives x 4 and y 2, so the centre runs
  // from (4, 2) to (5, 3).
  canvas->DrawBitmapNine(*picture, RECT{x, y, x + 1, y + 1}, rect);
}

void CustomMusicTreeList::PaintRowBackground(velk_ui::Canvas* canvas,
                                             velk_ui::ExtTreeNode* node,
                                             bool hot,
                                             const velk_ui::RectF& row) {
  if (node->selected()) {
    DrawRowPicture(canvas, row_selected_back_, row);
    return;
  }
  // Index 1 is the second row and so takes the even picture. This goes first because the hot
  // picture is laid over it.
  DrawRowPicture(
      canvas, node->index() % 2 == 0 ? row_normal_back_ : even_row_back_, row);
  if (hot)
    DrawRowPicture(canvas, row_hot_back_, row);
}
