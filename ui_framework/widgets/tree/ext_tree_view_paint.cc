// The tree view's painting: the background, then each row inside the view
// (its background picture, its texts or its own cells, the drop line), the
// rubber band over them, and the rows' cell controls.

#include <math.h>

#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/list/table_model.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"
#include "ui_framework/widgets/tree/row_text.h"

namespace velk_ui {

namespace {

RECT Rounded(const RectF& rect) {
  return RECT{static_cast<LONG>(lround(rect.left)),
              static_cast<LONG>(lround(rect.top)),
              static_cast<LONG>(lround(rect.right)),
              static_cast<LONG>(lround(rect.bottom))};
}

// A picture's middle pixel stretches.
RECT MiddlePixel(const Bitmap& picture) {
  // Integer division picks the pixel: a picture 9 wide gives 4 to 5, one 10 wide gives 5 to 6.
  const int x = picture.width() / 2;
  const int y = picture.height() / 2;
  return RECT{x, y, x + 1, y + 1};
}

const int kIndentPerLevel = 10;
const int kTextInset = 2;
const uint32_t kDropLineAlpha = 0x50;

}  // namespace

void ExtTreeView::Paint(Canvas* canvas) {
  // Rows shown by a paint before any layout are made in one batch, not
  // one by one as each reads its texts.
  MakeRowsNearView(false);
  // Goes first because the rows and the rubber band are drawn over it.
  PaintBackground(canvas);
  int y = 0;
  const int height = GetHeight();
  const float width = static_cast<float>(GetWidth());
  const TreeRowIndex& rows = Rows();
  // The first row may be cut by the view's top, so y can start below zero; a negative position
  // ends the walk before any row is read.
  for (int position = FirstVisiblePosition(&y);
       position >= 0 && position < rows.size() && y < height; ++position) {
    ExtTreeNode* node = rows.row(position);
    const RectF row = {0, static_cast<float>(y), width,
                       static_cast<float>(y + node->row_height_)};
    PaintRow(canvas, node, node->index_, row);
    y += node->row_height_;
  }
  if (multi_select_ && mouse_mode_ == kModeRubberBand)
    PaintSelectionRect(canvas);
}

void ExtTreeView::PaintBackground(Canvas* canvas) {
  if (background_)
    canvas->DrawBitmapNine(*background_, background_center_, GetLocalRect());
}

// The pre-paint hook may change the hot state through its pointer, and by returning true it ends
// the row there, drop line included. A row painter replaces only the background and content, so
// the drop line still goes over what it drew. Paint ignores the result.
bool ExtTreeView::PaintRow(Canvas* canvas,
                           ExtTreeNode* node,
                           int index,
                           const RectF& row) {
  // The last hit row looks hot only while there is also a hot row.
  bool hot = hot_node_ && (node == hot_node_ || node == last_hit_node_);
  if (row_pre_paint && row_pre_paint(this, canvas, node, index, row, &hot))
    return true;
  bool result = true;
  if (row_painter_) {
    result = row_painter_(this, canvas, node, index, row, hot);
  } else {
    PaintRowBackground(canvas, node, hot, row);
    PaintRowContent(canvas, node, index, row);
  }
  if (drop_position_ != kDropNone && show_drop_line_ &&
      node == last_hit_node_) {
    const RECT rect = Rounded(row);
    // The line is two pixels high and stays inside the row: for a row from 36 to 54 it covers 36
    // to 38 above, or 52 to 54 for any other drop position.
    const int top = drop_position_ == kDropAbove ? rect.top : rect.bottom - 2;
    // The font colour's own alpha is masked off first, so 0xFF102030 becomes 0x50102030.
    const uint32_t color = (font_color_ & 0x00FFFFFF) | (kDropLineAlpha << 24);
    canvas->FillRect(RECT{rect.left, top, rect.right, top + 2}, color);
  }
  return result;
}

void ExtTreeView::PaintRowBackground(Canvas* canvas,
                                     ExtTreeNode* node,
                                     bool hot,
                                     const RectF& row) {
  // Selected wins over hot. A state without a picture draws nothing; it does not fall back to the
  // normal one.
  const Bitmap* picture = node->selected_ ? row_selected_
                          : hot           ? row_hot_
                                          : row_normal_;
  if (picture)
    canvas->DrawBitmapNine(*picture, MiddlePixel(*picture), Rounded(row));
}

// Without a column head the whole row is one cell, asked for as column -1. In both layouts a node
// that paints its own cell gets no text from here.
void ExtTreeView::PaintRowContent(Canvas* canvas,
                                  ExtTreeNode* node,
                                  int index,
                                  const RectF& row) {
  if (!column_head_) {
    if (node->PaintCell(canvas, index, -1, Rounded(row)))
      return;
    RectF text = row;
    // A root has depth 0 and starts 2 pixels in; a grandchild at depth 2 starts at 2 + 10 * 2 =
    // 22.
    text.left += kTextInset + kIndentPerLevel * node->Depth();
    DrawRowText(canvas, text, RowText(node, -1),
                DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS, font_color_);
    return;
  }
  float left = row.left;
  const std::vector<ColumnHead::Column>& columns = column_head_->columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    const float right = left + columns[i].width;
    const RECT cell = Rounded(RectF{left, row.top, right, row.bottom});
    // Moved on before the early continues, so a cell that paints itself or has no text still takes
    // up its column's width.
    left = right;
    if (node->PaintCell(canvas, index, static_cast<int>(i), cell))
      continue;
    const std::wstring text = RowText(node, static_cast<int>(i));
    if (text.empty())
      continue;
    // The format table may be shorter than the head's columns; those past its end get no inset and
    // centred height.
    const ColumnFormat format = i < column_table_.size()
                                    ? column_table_[i]
                                    : ColumnFormat{0, DT_VCENTER | DT_NOPREFIX};
    // The offset insets both sides: a cell from 100 to 250 with offset 4 has text from 104 to 246.
    const RectF area = {
        static_cast<float>(cell.left + format.text_offset), row.top,
        static_cast<float>(cell.right - format.text_offset), row.bottom};
    DrawRowText(canvas, area, text, format.text_format, font_color_);
  }
}

// Setting the same model again does not repaint, so new data in it does not show through this
// call.
void ExtTreeView::SetTextModel(TableModel* model) {
  if (model == text_model_)
    return;
  text_model_ = model;
  Repaint();
}

std::wstring ExtTreeView::RowText(const ExtTreeNode* node, int column) const {
  if (!node)
    return std::wstring();
  // The model knows only roots, by their index among the roots, and a row without columns reads
  // its column 0. Children use their own texts even when a model is set.
  if (text_model_ && !node->parent_)
    return text_model_->GetText(node->index_, column < 0 ? 0 : column);
  return column < 0 ? node->text() : node->column_text(column);
}

void ExtTreeView::PaintSelectionRect(Canvas* canvas) {
  // Keeps the pressed corner on the content while the view scrolls: a press at 50 with
  // press_offset_ 100 lies at 150 in the content, and at -30 once the view is scrolled to 180.
  const int press_y = press_point_.y + press_offset_ - scroll_offset_;
  // The drag may go in any direction, so the corners are sorted into a proper rectangle.
  const RECT band = {std::min<LONG>(mouse_point_.x, press_point_.x),
                     std::min<LONG>(mouse_point_.y, press_y),
                     std::max<LONG>(mouse_point_.x, press_point_.x),
                     std::max<LONG>(mouse_point_.y, press_y)};
  canvas->FillRect(band, selection_fill_);
  // The first corner is repeated at the end so that four lines close the outline.
  const POINT outline[5] = {{band.left, band.top},
                            {band.right, band.top},
                            {band.right, band.bottom},
                            {band.left, band.bottom},
                            {band.left, band.top}};
  for (int i = 0; i < 4; ++i)
    canvas->DrawLine(outline[i].x, outline[i].y, outline[i + 1].x,
                     outline[i + 1].y, selection_border_);
}

// The canvas arrives in wparam, and each row's node gets it on in a WM_PAINT of its own.
void ExtTreeView::PaintRows(UINT, WPARAM wparam, LPARAM, LRESULT*) {
  Canvas* canvas = reinterpret_cast<Canvas*>(wparam);
  if (!canvas)
    return;
  int y = 0;
  const int height = GetHeight();
  const TreeRowIndex& rows = Rows();
  for (int position = FirstVisiblePosition(&y);
       position >= 0 && position < rows.size() && y < height; ++position) {
    ExtTreeNode* node = rows.row(position);
    // This sum only decides where the walk stops; the row is drawn at its node's own bounds.
    y += node->row_height_;
    // Paired with the Restore below, which also runs for a rejected row; otherwise one row's shift
    // and clip would carry over to the next.
    canvas->Save();
    canvas->Translate(node->GetLeft(), node->GetTop());
    const RECT local = node->GetLocalRect();
    if (node->ClipsToBounds())
      canvas->ClipRect(local);
    // Tested after the shift, since the rectangle is in the row's own coordinates.
    if (!canvas->QuickReject(local))
      node->SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(canvas), 0);
    canvas->Restore();
  }
}

}  // namespace velk_ui
