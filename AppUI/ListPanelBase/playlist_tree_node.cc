/*
 * Builds and paints one song row around a single like box. CreateLikeCheck has to run before
 * SetLikeClickHandler and SetLiked have an effect; until then both return without doing anything.
 * PaintCell draws the number and title cells itself and returns false for the rest. It tells
 * whether the title is its own to draw from how many controls stand in the title cell.
 */
#include "AppUI/ListPanelBase/playlist_tree_node.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"
#include "ui_framework/widgets/tree/row_text.h"

namespace {

const UINT kNumberFormat = DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
const UINT kTitleFormat = DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

velk_ui::RectF ToRectF(const RECT& rect) {
  return velk_ui::RectF{
      static_cast<float>(rect.left), static_cast<float>(rect.top),
      static_cast<float>(rect.right), static_cast<float>(rect.bottom)};
}

}  // namespace

PlaylistTreeNode::PlaylistTreeNode(velk_ui::ExtTreeNode* parent,
                                   int row_height,
                                   int index,
                                   velk_ui::ExtTreeView* view)
    : velk_ui::ExtTreeNode(parent, row_height, index, view) {
  // -1 marks a row without a song until set_song_id gives it one.
  set_row_key(-1);
}

void PlaylistTreeNode::CreateLikeCheck() {
  if (like_check_)
    return;
  auto like = std::make_unique<velk_ui::CheckBoxButton>();
  // Named before it joins: the row skins a new child at once.
  like->set_element_name("ListLikeCheck");
  // The state follows the favourites list, not the click.
  like->set_toggle_on_click(false);
  like->set_no_focus(true);
  // The row takes ownership here; like_check_ is a plain pointer to its child, so it must not be
  // deleted separately.
  like_check_ = AddChild(std::move(like));
  std::vector<velk_ui::Control*>& cell = cells(kLikeColumn);
  // The box goes to the front even when the cell already holds controls, since what follows it is
  // taken as showing the title.
  cell.insert(cell.begin(), like_check_);
  like_check_->set_position_from_skin(true);
  LayoutCells();
}

void PlaylistTreeNode::SetLikeClickHandler(ClickHandler handler) {
  if (like_check_)
    like_check_->SetClickHandler(std::move(handler));
}

void PlaylistTreeNode::SetLiked(bool liked) {
  if (!like_check_)
    return;
  const int state = liked ? velk_ui::CheckBoxButton::kFull : 0;
  if (like_check_->check_state() == state)
    return;
  like_check_->SetCheckState(state);
  like_check_->Invalidate(nullptr);
}

std::wstring PlaylistTreeNode::ShownText(int column) const {
  return view() ? view()->RowText(this, column) : column_text(column);
}

bool PlaylistTreeNode::PaintCell(velk_ui::Canvas* canvas,
                                 int row_index,
                                 int column,
                                 const RECT& cell) {
  const uint32_t color = view() ? view()->font_color() : 0xFF000000;
  if (column == 0) {
    velk_ui::DrawText(canvas, ToRectF(cell), std::to_wstring(row_index + 1),
                      kNumberFormat, color);
    return true;
  }
  if (column != kLikeColumn)
    return false;
  if (cells(kLikeColumn).size() > 1)
    return true;  // The controls after the like box show the title.
  RECT text = cell;
  // With the cell's left at 40 and the box ending at 62, the title starts at 62 + 15 = 77; with
  // the box hidden, at 40 + 15 = 55.
  if (like_check_ && like_check_->IsVisible())
    text.left = std::max<LONG>(text.left, like_check_->GetBounds().right);
  text.left += kTitleGap;
  velk_ui::DrawRowText(canvas, ToRectF(text), ShownText(kLikeColumn),
                       kTitleFormat, color);
  return true;
}
