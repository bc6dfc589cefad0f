// The kinds of menu item views. Separator exists only as an argument of
// MenuItemView::AppendItem, which makes a MenuSeparator for it.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_ITEM_KIND_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_ITEM_KIND_H_

namespace velk_ui {

enum class MenuItemKind {
  Normal = 0,
  Submenu = 1,
  Checkbox = 2,
  Radio = 3,
  Separator = 4,
};

// Control::GetKindId of the menu views.
const int kMenuItemViewKindId = 1001;
const int kMenuSeparatorKindId = 1002;

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_ITEM_KIND_H_
