// The search-history box: the row under the mouse shows a delete button in
// its last column, and the box fits its height to its rows, down to its
// bottom margin alone.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_
#define APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_

#include <functional>

#include "AppUI/TopPanel/SearchPanel/base_search_drop_box.h"

namespace velk_ui {
class Button;
}

class HistoryEditDropBox : public BaseSearchDropBox {
 public:
  typedef std::function<void(BaseSearchDropBox*, int row)> DeleteHandler;

  // The delete button's column at the right of each row.
  static constexpr int kCloseColumnWidth = 20;
  // The button's size when the skin gives it no picture.
  static constexpr int kCloseButtonSize = 10;

  HistoryEditDropBox();
  ~HistoryEditDropBox() override;

  // The class node of the box's looks.
  const char* GetTypeName() const override;

  void SetDropRect(const RECT& rect) override;
  // Re-fits the height; the owner is not told. The delete button leaves
  // the rows until the mouse enters one again.
  void OnListChanged() override;

  void SetDeleteHandler(DeleteHandler handler);
  // A row's delete button was clicked.
  void OnDeleteRow(int row);

  int bottom_margin() const { return bottom_margin_; }
  // Owned by the box; shown only in the row under the mouse.
  velk_ui::Button* close_button() const { return close_button_; }
  // The row the delete button stands in; -1 while it is hidden.
  int close_row() const { return close_row_; }

 protected:
  void OnHotRowChanged(int row) override;
  bool IsOverRowControl(POINT point) override;

 private:
  void PlaceCloseButton(int row);

  int bottom_margin_ = 5;
  velk_ui::Button* close_button_;
  int close_row_ = -1;
  DeleteHandler delete_handler_;
};

BaseSearchDropBox* CreateHistoryEditDropBox();

#endif  // APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_
