// One row of a list: its child controls are placed by the row itself
// (LayoutCells), not by their anchors, after every bounds notification and
// skin. A row is mouse-transparent, so presses where no child lies reach
// the list beneath, and it reads no skin attributes of its own.

#ifndef UI_FRAMEWORK_WIDGETS_LIST_LIST_ITEM_CONTAINER_H_
#define UI_FRAMEWORK_WIDGETS_LIST_LIST_ITEM_CONTAINER_H_

#include "ui_framework/widgets/list/trigger_container.h"

namespace velk_ui {

class ListItemContainer : public TriggerContainer {
 public:
  ListItemContainer();

  void OnBoundsChanged(const RECT* old_bounds, bool force) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void ApplySkin(bool layout, SkinItem* item) override;
  // A child that has no skin element yet is skinned at once; a cell handed
  // over by unique pointer is skinned the same way, and the row owns it.
  using Container::AddChild;
  int AddChild(Control* child) override;

  // Places the row's child controls.
  virtual void LayoutCells() = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LIST_LIST_ITEM_CONTAINER_H_
