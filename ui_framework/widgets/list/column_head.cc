/*
 * Draws a row of column heads and turns the mouse into width drags and sort changes. Columns have
 * no stored positions: painting and both hit tests add up the widths from the left, so a changed
 * width moves everything behind it. A press near a column's right edge starts a drag that lasts
 * until the release, while a release over a sortable column updates the sort. The owner hears of
 * new bounds and dragged widths through one callback and of sort changes through another.
 */
#include "ui_framework/widgets/list/column_head.h"

#include <algorithm>

#include "ui_framework/core/base/rect_util.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"

namespace velk_ui {

namespace {

// The position in this array is the index into pictures_, which the painting code reads by named
// constants, so the order here and the count of 7 in ApplySkin must change together with them.
const char* const kHeadPictureNames[] = {
    "HeadNormal", "HeadHover", "HeadSelected", "HeadDown",
    "HeadAsc",    "HeadDesc",  "HeadSplitBar"};
const int kHeadArrowCursor = 0x7F00;  // IDC_ARROW
const int kSizeWECursor = 0x7F84;     // IDC_SIZEWE
// Half the width of the zone around a column's right edge that resizes it.
const int kSplitZone = 2;

}  // namespace

ColumnHead::ColumnHead() {
  set_no_focus(true);
  SetMouseTransparent(false);
}

ColumnHead::~ColumnHead() {
  sort_changed_ = nullptr;
  layout_changed_ = nullptr;
  columns_.clear();
}

const char* ColumnHead::GetTypeName() const {
  return "ColumnHead";
}

// An index of -1 appends, and one outside the row returns -1 with nothing inserted. A width of -1
// makes this the stretch column, replacing an earlier one, which keeps the width it last had.
int ColumnHead::InsertColumn(int index,
                             int width,
                             const wchar_t* title,
                             int min_width,
                             int text_offset,
                             UINT text_format) {
  const int count = static_cast<int>(columns_.size());
  if (index == -1)
    index = count;
  if (index < 0 || index > count)
    return -1;
  Column column;
  column.width = width;
  column.title = title ? title : L"";
  column.min_width = min_width;
  column.text_offset = text_offset;
  column.text_format = text_format;
  columns_.insert(columns_.begin() + index, column);
  // Indexes behind the new column keep naming the same columns.
  for (int* tracked : {&sort_column_, &stretch_column_, &hover_column_}) {
    // The column that stood at index moves up too, hence >=: with the sort on column 2, inserting
    // at 1 or 2 makes it 3, and inserting at 3 leaves it. A value of -1, for no column, is never
    // reached.
    if (*tracked >= index)
      ++*tracked;
  }
  if (width == -1)
    stretch_column_ = index;
  FitStretchColumn(GetWidth());
  return index;
}

// Gives the stretch column what the others leave: in a width of 300 with others of 100 and 80 and
// a margin of 5, it gets 115. It may shrink to 0, as min_width is not looked at here.
void ColumnHead::FitStretchColumn(int width) {
  if (stretch_column_ < 0 ||
      stretch_column_ >= static_cast<int>(columns_.size())) {
    return;
  }
  int remaining = width;
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    if (i != stretch_column_)
      remaining = std::max(remaining, 0) - columns_[i].width;
  }
  columns_[stretch_column_].width = std::max(0, remaining - stretch_margin_);
  Invalidate(nullptr);
}

// Goes 0, 1, 2 and then back to 0, or to 1 when the unsorted state is left out of the cycle. State
// 0 draws no arrow.
void ColumnHead::NextSortState() {
  if (sort_state_ == 0)
    sort_state_ = 1;
  else if (sort_state_ == 1)
    sort_state_ = 2;
  else
    sort_state_ = cycle_unsorted_ ? 0 : 1;
}

void ColumnHead::SetBounds(const RECT* rect) {
  // Uses the width from rect because GetWidth still gives the old one before Container::SetBounds.
  // The callback comes last, when both the bounds and the columns are up to date.
  FitStretchColumn(rect ? rect->right - rect->left : 0);
  Container::SetBounds(rect);
  if (layout_changed_)
    layout_changed_();
}

int ColumnHead::ColumnAtPoint(int x, int y) const {
  // A head with a single column answers -1, so that column neither reacts to hovering nor sorts.
  if (columns_.size() < 2 || !RectContains(GetLocalRect(), x, y))
    return -1;
  int left = 0;
  for (int i = 0; i < static_cast<int>(columns_.size()) && left <= GetWidth();
       ++i) {
    const int right = left + columns_[i].width;
    if (x >= left && x < right)
      return i;
    left = right;
  }
  return -1;
}

int ColumnHead::SplitAtPoint(int x, int y) const {
  if (!RectContains(GetLocalRect(), x, y))
    return -1;
  int right = 0;
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
    right += columns_[i].width;
    // A column ending at 100 is caught from 98 to 101. Where two zones overlap, the left column
    // wins.
    if (x >= right - kSplitZone && x < right + kSplitZone)
      return i;
  }
  return -1;
}

bool ColumnHead::IsSortable(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size()) &&
         columns_[column].sortable;
}

void ColumnHead::SetHoverLook(int column, bool pressed) {
  hover_column_ = column;
  pressed_ = pressed;
  Invalidate(nullptr);
}

void ColumnHead::PaintSortArrow(Canvas* canvas,
                                const Column& column,
                                const RECT& rect,
                                const RECT& title) {
  const Bitmap* arrow = sort_state_ == 1   ? pictures_[kDesc]
                        : sort_state_ == 2 ? pictures_[kAsc]
                                           : nullptr;
  if (!arrow)
    return;
  // The arrow follows the title but stays inside the column: in a column from 0 to 100 with an
  // arrow 10 wide, a title ending at 40 puts it at 40, and one ending at 95 puts it at 90. The
  // text offset is added after that.
  int x = std::min<int>(title.right, rect.right - arrow->width());
  x = std::max<int>(x, rect.left) + column.text_offset;
  const int y = std::max(0, (GetHeight() - arrow->height()) / 2);
  DrawNatural(canvas, arrow, x, y);
}

void ColumnHead::PaintColumn(Canvas* canvas, int index, const RECT& rect) {
  const Column& column = columns_[index];
  const Bitmap* back = pictures_[kNormal];
  if (index == hover_column_)
    back = pressed_ ? pictures_[kDown] : pictures_[kHover];
  DrawStretchedHorizontally(canvas, back, rect);
  const bool sorted = index == sort_column_ && sort_state_ != 0;
  const uint32_t color = sorted ? sorted_title_color_ : title_color_;
  RECT title = {0, 0, 0, 0};
  // Measured in the unshifted rectangle, because PaintSortArrow adds the text offset itself; a
  // shifted one would count it twice.
  DrawTextEx(rect, column.title, std::wstring(), canvas, column.text_format,
             color, &title, 12, 0);
  RECT shifted = OffsetRectBy(rect, column.text_offset, 0);
  DrawTextEx(shifted, column.title, std::wstring(), canvas, column.text_format,
             color, nullptr, 12, 0);
  if (index == sort_column_)
    PaintSortArrow(canvas, column, rect, title);
  // The picture sits over the column's left edge and takes precedence. Without it, a line is drawn
  // at the right edge, but only if the color's alpha byte is not 0.
  if (const Bitmap* bar = pictures_[kSplitBar]) {
    RECT place = {rect.left - 1, 0, rect.left - 1 + bar->width(), GetHeight()};
    DrawStretchedVertically(canvas, bar, place);
  } else if (split_bar_color_ >> 24) {
    canvas->DrawLine(rect.right - 1, 4, rect.right - 1, GetHeight() - 4,
                     split_bar_color_);
  }
}

void ColumnHead::Paint(Canvas* canvas) {
  const int width = GetWidth();
  int x = 0;
  for (int i = 0; i < static_cast<int>(columns_.size()) && x <= width; ++i) {
    RECT rect = {x, 0, x + columns_[i].width, GetHeight()};
    PaintColumn(canvas, i, rect);
    x = rect.right;
  }
  // Fills the space behind the last column with the normal look, so the head has no gap when the
  // columns are narrower than it.
  if (x < width) {
    DrawStretchedHorizontally(canvas, pictures_[kNormal],
                              RECT{x, 0, width, GetHeight()});
  }
}

bool ColumnHead::OnMouseDown(const MouseEvent& event) {
  const int x = event.x();
  const int y = event.y();
  // The split test comes first, so a press close to an edge starts a drag instead of pressing the
  // column.
  const int split = allow_resize_ ? SplitAtPoint(x, y) : -1;
  if (split >= 0) {
    resize_column_ = split;
    press_point_ = POINT{x, y};
    width_at_press_ = columns_[split].width;
    resizing_ = true;
    if (!mouse_transparent()) {
      // With the capture, moves and the release still arrive when the mouse leaves the head during
      // the drag.
      if (WindowContainer* window = GetWindowContainer())
        window->SetCaptureControl(this);
    }
    return true;
  }
  if (IsSortable(ColumnAtPoint(x, y))) {
    pressed_ = true;
    Invalidate(nullptr);
  }
  return true;
}

bool ColumnHead::OnMouseMove(const MouseEvent& event) {
  const int x = event.x();
  const int y = event.y();
  if (resizing_) {
    Column& column = columns_[resize_column_];
    // Counted from the press and not from the last move, so a drag past the minimum does not lose
    // its place: pressed at 100 with width 100 and minimum 40, moving to 20 gives 40, and back to
    // 70 gives 70.
    const int width =
        std::max(width_at_press_ + (x - press_point_.x), column.min_width);
    if (width != column.width) {
      column.width = width;
      Invalidate(nullptr);
      if (layout_changed_)
        layout_changed_();
    }
    return true;
  }
  const int column = ColumnAtPoint(x, y);
  if (column < 0)
    return true;
  const int cursor = allow_resize_ && SplitAtPoint(x, y) >= 0
                         ? kSizeWECursor
                         : kHeadArrowCursor;
  if (cursor != cursor_id()) {
    set_cursor_id(cursor);
    ::SetCursor(CursorFor(cursor));
  }
  if (IsSortable(column) && column != hover_column_) {
    hover_column_ = column;
    Invalidate(nullptr);
  }
  return true;
}

bool ColumnHead::OnMouseUp(const MouseEvent& event) {
  if (resizing_) {
    if (!mouse_transparent()) {
      WindowContainer* window = GetWindowContainer();
      // The capture is given up only if this head still holds it, so another control's capture is
      // left alone.
      if (window && window->capture_control() == this)
        window->SetCaptureControl(nullptr);
    }
    resize_column_ = -1;
    resizing_ = false;
    press_point_ = POINT{0, 0};
    width_at_press_ = 0;
  }
  const int column = ColumnAtPoint(event.x(), event.y());
  if (pressed_ && !IsSortable(column)) {
    // Released elsewhere: the column does not stay pressed.
    pressed_ = false;
    Invalidate(nullptr);
  }
  if (IsSortable(column)) {
    // Another click on the sorted column steps its state, while a different column starts at 1.
    // The callback runs after the new column and state are set, so it can read both.
    if (column == sort_column_) {
      NextSortState();
    } else {
      sort_column_ = column;
      sort_state_ = 1;
    }
    pressed_ = false;
    Invalidate(nullptr);
    if (sort_changed_)
      sort_changed_(this);
  }
  return true;
}

void ColumnHead::OnMouseLeave() {
  // This also hides a pressed look, since PaintColumn checks pressed_ only for the hovered column.
  hover_column_ = -1;
  Invalidate(nullptr);
  Container::OnMouseLeave();
}

void ColumnHead::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    for (int i = 0; i < 7; ++i)
      pictures_[i] = item->GetPicture(kHeadPictureNames[i]);
    // A skin without this color leaves the current one in place.
    if (const uint32_t* color = item->GetColor("HeadSplitBarColor"))
      split_bar_color_ = *color;
  }
  Container::ApplySkin(layout, item);
}

}  // namespace velk_ui
