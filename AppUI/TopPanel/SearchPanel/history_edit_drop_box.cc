#include "AppUI/TopPanel/SearchPanel/history_edit_drop_box.h"

#include <new>

#include "ui_framework/widgets/buttons/button.h"

HistoryEditDropBox::HistoryEditDropBox()
    : close_button_(new velk_ui::Button()) {
  set_element_name("HistoryEditDropBox");
  close_button_->set_element_name("CloseBtn");
  close_button_->set_no_focus(true);
  close_button_->SetVisible(false);
  close_button_->SetClickHandler([this](velk_ui::Control*) {
    // The row is read before the handler: deleting it moves the button.
    const int row = close_row_;
    if (row >= 0)
      OnDeleteRow(row);
  });
  AddChild(close_button_);
}

HistoryEditDropBox::~HistoryEditDropBox() = default;

const char* HistoryEditDropBox::GetTypeName() const {
  return "HistoryEditDropBox";
}

void HistoryEditDropBox::SetDropRect(const RECT& rect) {
  FitHeight(rect, bottom_margin_, true);
}

void HistoryEditDropBox::OnListChanged() {
  BaseSearchDropBox::OnListChanged();
  // The rows moved under the mouse: its next move finds its row anew.
  SetHotRow(-1);
  SetDropRect(GetBounds());
}

void HistoryEditDropBox::SetDeleteHandler(DeleteHandler handler) {
  delete_handler_ = std::move(handler);
}

void HistoryEditDropBox::OnDeleteRow(int row) {
  if (delete_handler_)
    delete_handler_(this, row);
}

void HistoryEditDropBox::OnHotRowChanged(int row) {
  PlaceCloseButton(row);
}

bool HistoryEditDropBox::IsOverRowControl(POINT point) {
  if (close_row_ < 0)
    return false;
  const RECT bounds = close_button_->GetBounds();
  return PtInRect(&bounds, point);
}

void HistoryEditDropBox::PlaceCloseButton(int row) {
  close_row_ = row;
  if (row < 0) {
    close_button_->SetVisible(false);
    return;
  }
  // Centred in the row's last column, at its picture's size.
  SIZE size = close_button_->GetImageSize();
  if (size.cx <= 0 || size.cy <= 0)
    size = SIZE{kCloseButtonSize, kCloseButtonSize};
  const int cell_left = GetWidth() - kCloseColumnWidth;
  const int left = cell_left + (kCloseColumnWidth - size.cx) / 2;
  const int top = row * kRowHeight + (kRowHeight - size.cy) / 2;
  const RECT bounds = {left, top, left + size.cx, top + size.cy};
  close_button_->SetBounds(&bounds);
  close_button_->SetVisible(true);
}

BaseSearchDropBox* CreateHistoryEditDropBox() {
  return new (std::nothrow) HistoryEditDropBox();
}
