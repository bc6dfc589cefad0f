#include "AppUI/TopPanel/SearchPanel/history_edit_drop_box.h"

#include <new>

HistoryEditDropBox::HistoryEditDropBox() {
  set_element_name("HistoryEditDropBox");
}

HistoryEditDropBox::~HistoryEditDropBox() = default;

void HistoryEditDropBox::SetDropRect(const RECT& rect) {
  FitHeight(rect, bottom_margin_, true);
}

void HistoryEditDropBox::OnListChanged() {
  SetDropRect(GetBounds());
}

void HistoryEditDropBox::SetDeleteHandler(DeleteHandler handler) {
  delete_handler_ = std::move(handler);
}

void HistoryEditDropBox::OnDeleteRow(int row) {
  if (delete_handler_)
    delete_handler_(this, row);
}

BaseSearchDropBox* CreateHistoryEditDropBox() {
  return new (std::nothrow) HistoryEditDropBox();
}
