/*
 * Hosts the drop list in a pop-up window and carries the list's requests to the combo box. The
 * list stores its chosen row here and asks for size changes, which return to it through SetBounds.
 * Key messages reach it through ForwardToBox.
 */
#include "ui_framework/widgets/combobox/dropbox_wnd.h"

#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/combobox/combobox_edit.h"
#include "ui_framework/widgets/combobox/simple_dropbox.h"

namespace velk_ui {

DropboxWnd::DropboxWnd(SimpleDropbox* list, HWND owner, Combobox* combobox)
    : combobox_(combobox), list_(list) {
  set_element_name("CommonDropWnd");
  set_position_from_skin(false);
  SetLayered(true);
  // The names and position flags must be in place before Create, which applies the skin.
  list_->set_element_name("_0");
  list_->set_position_from_skin(false);
  AddChild(list_);
  // Creating the window skins it and its list.
  Create(owner);
}

DropboxWnd::~DropboxWnd() = default;

const char* DropboxWnd::GetTypeName() const {
  return "DropboxWnd";
}

void DropboxWnd::SetBounds(const RECT* rect) {
  WindowContainer::SetBounds(rect);
  // A 200 by 100 window gives its list the rectangle 1, 1, 195, 93.
  RECT list = {1, 1, GetWidth() - 5, GetHeight() - 7};
  list_->SetBounds(&list);
}

void DropboxWnd::OnShow() {
  WindowContainer::OnShow();
  if (shown_)
    shown_(this, true);
}

void DropboxWnd::OnClose() {
  WindowContainer::OnClose();
  if (shown_)
    shown_(this, false);
}

bool DropboxWnd::ForwardToBox(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  return list_->HandleMessage(message, wparam, lparam, &result);
}

int DropboxWnd::GetChosenIndex() {
  return chosen_index_;
}

void DropboxWnd::SetChosenIndex(int index) {
  chosen_index_ = index;
}

void DropboxWnd::ResizeBy(bool has_items, int dx, int dy) {
  combobox_->edit()->button()->SetEnabled(has_items);
  // Two zero deltas update only the button; otherwise the top left corner stays and SetBounds lays
  // the list out again.
  if (dx == 0 && dy == 0)
    return;
  RECT bounds = GetBounds();
  bounds.right += dx;
  bounds.bottom += dy;
  SetBounds(&bounds);
}

void DropboxWnd::OnRowClose(int row) {
  if (row_close_)
    row_close_(combobox_, row);
}

}  // namespace velk_ui
