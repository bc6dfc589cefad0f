/*
 * Turns bounds notices into updates of the visible rows, and paint messages into row painting.
 * Both end in virtual hooks that are empty here and that a subclass fills in. Messages other than
 * WM_PAINT go on to TriggerContainer.
 */
#include "ui_framework/widgets/list/list_container.h"

namespace velk_ui {

ListContainer::ListContainer() {
  // The base constructor has already switched this off, so it has to be set here, afterwards.
  set_capture_on_press(true);
}

void ListContainer::OnBoundsChanged(const RECT* old_bounds, bool force) {
  RECT old = old_bounds ? *old_bounds : RECT{0, 0, 0, 0};
  const RECT now = GetBounds();
  const bool changed = force || old.left != now.left || old.top != now.top ||
                       old.right != now.right || old.bottom != now.bottom;
  // The bounds function hears unchanged notices too, and runs before the rows are updated.
  if (bounds_function())
    bounds_function()(this, old, changed);
  if (changed)
    UpdateVisibleRows();
}

bool ListContainer::HandleMessage(UINT message,
                                  WPARAM wparam,
                                  LPARAM lparam,
                                  LRESULT* result) {
  if (message == WM_PAINT) {
    // Without a canvas, or while hidden, the message is reported unhandled and the base class does
    // not see it.
    if (!wparam || !IsVisible())
      return false;
    // The container's own painting comes first, so the rows land on top of it.
    Paint(reinterpret_cast<Canvas*>(wparam));
    PaintRows(message, wparam, lparam, result);
    return true;
  }
  return TriggerContainer::HandleMessage(message, wparam, lparam, result);
}

void ListContainer::PaintRows(UINT, WPARAM, LPARAM, LRESULT*) {}

void ListContainer::UpdateVisibleRows() {}

}  // namespace velk_ui
