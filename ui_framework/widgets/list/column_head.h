// The header bar of a multi-column list: titles over skinned backgrounds,
// a hover and pressed look on sortable columns, a sort arrow on the sort
// column, split bars between columns that can resize them, and one optional
// stretch column that takes the width the others leave.

#ifndef UI_FRAMEWORK_WIDGETS_LIST_COLUMN_HEAD_H_
#define UI_FRAMEWORK_WIDGETS_LIST_COLUMN_HEAD_H_

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_framework/core/controls/container.h"

namespace velk_ui {

class ColumnHead : public Container {
 public:
  struct Column {
    int width = 0;
    std::wstring title;
    bool sortable = false;
    int min_width = 0;
    UINT text_format = 0;
    int text_offset = 0;
  };
  typedef std::function<void(ColumnHead*)> SortChangedHandler;
  typedef std::function<void()> LayoutChangedHandler;

  ColumnHead();
  ~ColumnHead() override;

  void SetBounds(const RECT* rect) override;
  const char* GetTypeName() const override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  void OnMouseLeave() override;
  void ApplySkin(bool layout, SkinItem* item) override;

  // Index -1 (or the column count) appends; -1 for another index outside
  // the list. Width -1 makes the stretch column. A null title is empty.
  int InsertColumn(int index,
                   int width,
                   const wchar_t* title,
                   int min_width,
                   int text_offset,
                   UINT text_format);
  void FitStretchColumn(int width);
  void NextSortState();
  // -1 with fewer than two columns or outside the header.
  int ColumnAtPoint(int x, int y) const;
  // The column whose right edge lies within 2 pixels of x; -1 for none.
  int SplitAtPoint(int x, int y) const;

  void SetSortChangedHandler(SortChangedHandler handler) {
    sort_changed_ = std::move(handler);
  }
  void SetLayoutChangedHandler(LayoutChangedHandler handler) {
    layout_changed_ = std::move(handler);
  }
  std::vector<Column>& columns() { return columns_; }
  const std::vector<Column>& columns() const { return columns_; }
  int sort_column() const { return sort_column_; }
  int sort_state() const { return sort_state_; }
  void set_sort(int column, int state) {
    sort_column_ = column;
    sort_state_ = state;
  }
  int hover_column() const { return hover_column_; }
  bool pressed_column() const { return pressed_; }
  // Shows a column's hover (and pressed) look without the mouse (previews).
  void SetHoverLook(int column, bool pressed);
  int stretch_column() const { return stretch_column_; }
  void set_stretch_margin(int margin) { stretch_margin_ = margin; }
  void set_cycle_through_unsorted(bool cycle) { cycle_unsorted_ = cycle; }
  void set_allow_resize(bool allow) { allow_resize_ = allow; }
  bool resizing() const { return resizing_; }
  void set_title_color(uint32_t color) { title_color_ = color; }
  void set_sorted_title_color(uint32_t color) { sorted_title_color_ = color; }
  void set_split_bar_color(uint32_t color) { split_bar_color_ = color; }

 private:
  enum Picture { kNormal, kHover, kSelected, kDown, kAsc, kDesc, kSplitBar };

  void PaintColumn(Canvas* canvas, int index, const RECT& rect);
  void PaintSortArrow(Canvas* canvas,
                      const Column& column,
                      const RECT& rect,
                      const RECT& title);
  bool IsSortable(int column) const;

  SortChangedHandler sort_changed_;
  std::vector<Column> columns_;
  int sort_column_ = -1;
  int hover_column_ = -1;
  bool cycle_unsorted_ = false;
  int sort_state_ = 0;
  int stretch_column_ = -1;
  int stretch_margin_ = 0;
  const Bitmap* pictures_[7] = {};
  bool pressed_ = false;
  int resize_column_ = -1;
  POINT press_point_ = {0, 0};
  int width_at_press_ = 0;
  bool allow_resize_ = false;
  bool resizing_ = false;
  uint32_t title_color_ = 0xFFFFFFFF;
  uint32_t sorted_title_color_ = 0xFF464646;
  uint32_t split_bar_color_ = 0x00FFFFFF;
  LayoutChangedHandler layout_changed_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LIST_COLUMN_HEAD_H_
