// The column of items of one submenu. It lives in the viewport of a scroll
// frame inside its own host window while it shows; the controller drives
// it. Owned by its item, never deleted by its parent.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_SUBMENU_VIEW_H_
#define UI_FRAMEWORK_WIDGETS_MENU_SUBMENU_VIEW_H_

#include <memory>

#include "ui_framework/widgets/menu/pseudo_view.h"

namespace velk_ui {

class MenuHost;
class MenuItemView;
class MenuScrollViewContainer;
class Window;

class SubmenuView : public internal::PseudoView {
 public:
  explicit SubmenuView(MenuItemView* parent_item);
  ~SubmenuView() override;

  int GetMenuItemCount() const;
  // Null past the end.
  MenuItemView* GetMenuItemAt(int index) const;
  void ShowAt(Window* owner, const RECT& bounds, bool take_capture);
  MenuScrollViewContainer* GetScrollViewContainer();
  bool IsShowing() const;
  RECT GetVisibleBounds() const;
  // The host window went without being asked to.
  void MenuHostDestroyed();
  // Destroys the host window and forgets it.
  void DestroyHost();

  SIZE GetPreferredSize() override;
  void Layout(const RECT& bounds) override;
  bool OnMouseWheel(const MouseEvent& event) override;

  MenuItemView* parent_item() const { return parent_item_; }
  MenuHost* host() const { return host_; }
  int minor_column_width() const { return minor_column_width_; }
  bool has_check_column() const { return has_check_column_; }
  bool has_arrow_column() const { return has_arrow_column_; }

 private:
  void ScrollOneNotch(bool up, int* top_index);

  MenuItemView* parent_item_;
  // Deletes itself once its window is gone.
  MenuHost* host_ = nullptr;
  std::unique_ptr<MenuScrollViewContainer> scroll_container_;
  int minor_column_width_ = 0;
  bool has_check_column_ = false;
  bool has_arrow_column_ = false;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_SUBMENU_VIEW_H_
