/*
 * Keeps a row's cells skinned and placed. AddChild skins a new cell when it needs it, and both
 * bounds notices and the skin message end in LayoutCells, which the concrete row supplies.
 */
#include "ui_framework/widgets/list/list_item_container.h"

#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/skin/skin_manager.h"

namespace velk_ui {

ListItemContainer::ListItemContainer() {
  // Overrides the false that the TriggerContainer constructor has just set.
  SetMouseTransparent(true);
}

int ListItemContainer::AddChild(Control* child) {
  const int index = Container::AddChild(child);
  SkinManager* manager = SkinManager::global();
  // A child that is already in a window and has a bound node is left alone; lacking either one is
  // enough to have it skinned.
  if (child && manager &&
      (!child->GetWindowContainer() || !manager->BoundNode(child))) {
    manager->ApplySkinToControl(child, true);
  }
  return index;
}

void ListItemContainer::OnBoundsChanged(const RECT* old_bounds, bool force) {
  if (bounds_function()) {
    RECT old = old_bounds ? *old_bounds : RECT{0, 0, 0, 0};
    const RECT now = GetBounds();
    const bool changed = old.left != now.left || old.top != now.top ||
                         old.right != now.right || old.bottom != now.bottom;
    bounds_function()(this, old, changed || force);
  }
  LayoutCells();
}

bool ListItemContainer::HandleMessage(UINT message,
                                      WPARAM wparam,
                                      LPARAM lparam,
                                      LRESULT* result) {
  // The base handles the skin message first, so LayoutCells has the last word on where the cells
  // stand.
  const bool handled =
      TriggerContainer::HandleMessage(message, wparam, lparam, result);
  if (message == UIM_APPLYSKIN)
    LayoutCells();
  return handled;
}

void ListItemContainer::ApplySkin(bool, SkinItem*) {}

}  // namespace velk_ui
