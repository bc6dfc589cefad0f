// A list that paints its rows itself (PaintRows) instead of letting the
// container paint its children, and works out its visible rows again when
// its bounds change. A press on it captures the mouse until the release.

#ifndef UI_FRAMEWORK_WIDGETS_LIST_LIST_CONTAINER_H_
#define UI_FRAMEWORK_WIDGETS_LIST_LIST_CONTAINER_H_

#include "ui_framework/widgets/list/trigger_container.h"

namespace velk_ui {

class ListContainer : public TriggerContainer {
 public:
  ListContainer();

  void OnBoundsChanged(const RECT* old_bounds, bool force) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;

  // WM_PAINT's arguments (the canvas in |wparam|); nothing here.
  virtual void PaintRows(UINT message,
                         WPARAM wparam,
                         LPARAM lparam,
                         LRESULT* result);
  // Nothing here.
  virtual void UpdateVisibleRows();
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LIST_LIST_CONTAINER_H_
