// The search-history box: the row under the mouse shows a delete button in
// its last column, and the box fits its height to its rows, down to its
// bottom margin alone.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_
#define APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_

#include <functional>

#include "AppUI/TopPanel/SearchPanel/base_search_drop_box.h"

class ModeledListWithCloseButton;

namespace velk_ui {
class Button;
class Control;
}  // namespace velk_ui

class HistoryEditDropBox : public BaseSearchDropBox {
 public:
  typedef std::function<void(BaseSearchDropBox*, int row)> DeleteHandler;

  // The delete button's column at the right of each row.
  static constexpr int kCloseColumnWidth = 20;

  HistoryEditDropBox();
  ~HistoryEditDropBox() override;

  // The class node of the box's looks.
  const char* GetTypeName() const override;

  void SetDropRect(const RECT& rect) override;
  // Re-fits the height; the owner is not told.
  void OnListChanged() override;

  void SetDeleteHandler(DeleteHandler handler);
  // A row's delete button was clicked.
  void OnCloseButtonClicked(velk_ui::Control* button,
                            velk_ui::ExtTreeNode* row);

  int bottom_margin() const { return bottom_margin_; }
  // Owned by the list; shown only in the row under the mouse.
  velk_ui::Button* close_button() const;
  // The row the delete button stands in; -1 while it is in none.
  int close_row() const;

 private:
  ModeledListWithCloseButton* history_list() const;

  int bottom_margin_ = kBottomMargin;
  DeleteHandler delete_handler_;
};

BaseSearchDropBox* CreateHistoryEditDropBox();

#endif  // APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_
