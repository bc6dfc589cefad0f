// The search-history box: its rows carry a delete button, and it fits its
// height to its rows, down to its bottom margin alone.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_
#define APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_

#include <functional>

#include "AppUI/TopPanel/SearchPanel/base_search_drop_box.h"

class HistoryEditDropBox : public BaseSearchDropBox {
 public:
  typedef std::function<void(BaseSearchDropBox*, int row)> DeleteHandler;

  HistoryEditDropBox();
  ~HistoryEditDropBox() override;

  void SetDropRect(const RECT& rect) override;
  // Re-fits the height; the owner is not told.
  void OnListChanged() override;

  void SetDeleteHandler(DeleteHandler handler);
  // A row's delete button was clicked.
  void OnDeleteRow(int row);

  int bottom_margin() const { return bottom_margin_; }

 private:
  int bottom_margin_ = 5;
  DeleteHandler delete_handler_;
};

BaseSearchDropBox* CreateHistoryEditDropBox();

#endif  // APPUI_TOPPANEL_SEARCHPANEL_HISTORY_EDIT_DROP_BOX_H_
