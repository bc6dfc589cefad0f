// A combo box's drop list: rows of 20 pixels of a model's item texts, the
// current row highlighted, a scroll bar when a maximum height cuts the list,
// and optionally a close button on the row under the mouse. A release over
// a row chooses it and closes the window; Up and Down move the current row,
// Return chooses it.

#ifndef UI_FRAMEWORK_WIDGETS_COMBOBOX_SIMPLE_DROPBOX_H_
#define UI_FRAMEWORK_WIDGETS_COMBOBOX_SIMPLE_DROPBOX_H_

#include <memory>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/list/table_model.h"

namespace velk_ui {

class Button;
class DropboxDelegate;
class ScrollBarControl;

class SimpleDropbox : public Container, public TableModelObserver {
 public:
  static constexpr int kRowHeight = 20;
  // Space above the first row.
  static constexpr int kTopMargin = 3;
  static constexpr uint32_t kCurrentRowColor = 0xFF43B1E0;

  SimpleDropbox();
  ~SimpleDropbox() override;

  // Not owned; observed while set.
  void SetModel(TableModel* model);
  void SetMaxSize(const SIZE& size);
  SIZE GetPreferredSize();
  void CreateCloseButton();
  void SelectRow(int row);
  void set_delegate(DropboxDelegate* delegate) { delegate_ = delegate; }
  int current_row() const { return current_row_; }
  void set_current_row(int row) { current_row_ = row; }
  int offset() const { return offset_; }
  ScrollBarControl* scroll_bar() const { return scroll_bar_.get(); }
  Button* close_button() const { return close_button_.get(); }

  void SetBounds(const RECT* rect) override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  bool OnMouseWheel(const MouseEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  void OnMouseLeave() override;
  void ApplySkin(bool layout, SkinItem* item) override;

  void OnModelChanged() override;
  void OnItemsChanged(int start, int count) override;
  void OnItemsAdded(int start, int count) override;
  void OnItemsRemoved(int start, int count) override;

 private:
  int Count() const;
  // count x 20 + 3: the height of every row.
  int ContentHeight() const;
  void OnScroll();
  void RemoveScrollBar();

  TableModel* model_ = nullptr;
  DropboxDelegate* delegate_ = nullptr;
  int current_row_ = -1;
  std::unique_ptr<SIZE> max_size_;
  std::unique_ptr<ScrollBarControl> scroll_bar_;
  std::unique_ptr<Button> close_button_;
  int offset_ = 0;
  int close_width_ = 10;
  int close_height_ = 10;
  int scroll_bar_width_ = 10;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_COMBOBOX_SIMPLE_DROPBOX_H_
