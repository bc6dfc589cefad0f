// One item of a menu, and also the invisible root item of a whole menu
// (the root holds the delegate and, while a run is active, the controller).
// An item with a submenu owns the SubmenuView with the submenu's items.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_ITEM_VIEW_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_ITEM_VIEW_H_

#include <memory>
#include <string>

#include "ui_framework/widgets/menu/menu_item_kind.h"
#include "ui_framework/widgets/menu/menu_model.h"
#include "ui_framework/widgets/menu/pseudo_view.h"

namespace velk_ui {

class MenuController;
class MenuDelegate;
class SubmenuView;

class MenuItemView : public internal::PseudoView {
 public:
  // The root item of a menu.
  explicit MenuItemView(MenuDelegate* delegate);
  // An item under |parent|; its enabled state is read once, here.
  MenuItemView(MenuItemView* parent, int command_id, MenuItemKind kind);
  ~MenuItemView() override;

  // Null for a separator or when the root has no delegate.
  MenuItemView* AppendItem(int command_id,
                           MenuItemKind kind,
                           const std::wstring& label,
                           const MenuIcons& icons);
  virtual SubmenuView* CreateSubmenu();
  MenuDelegate* GetDelegate();
  MenuItemView* GetRootMenuItem();
  std::wstring GetMinorText();
  // The width of |text| in the menu's font.
  static int MeasureTitle(const std::wstring& text);
  // The height of one item, measured on a throw-away item.
  static void ComputeItemHeight();
  static int item_height();
  void DestroySubmenuHosts();

  int GetKindId() const override;
  SIZE GetPreferredSize() override;
  void Paint(Canvas* canvas) override;
  Control* GetEventHandlerForPoint(POINT point) override;

  MenuController* controller() const { return controller_; }
  void set_controller(MenuController* controller) { controller_ = controller; }
  void set_delegate(MenuDelegate* delegate) { delegate_ = delegate; }
  MenuItemView* parent_item() const { return parent_item_; }
  MenuItemKind kind() const { return kind_; }
  SubmenuView* submenu() const { return submenu_.get(); }
  bool HasSubmenu() const { return submenu_ != nullptr; }
  bool selected() const { return selected_; }
  void SetSelected(bool selected);
  int command_id() const { return command_id_; }
  const std::wstring& title() const { return title_; }
  const MenuIcons& icons() const { return icons_; }
  int text_left() const { return text_left_; }
  int right_margin() const { return right_margin_; }

 private:
  void SetTitle(const std::wstring& title);
  void PaintPicture(Canvas* canvas, const Bitmap* picture, int x);

  MenuDelegate* delegate_ = nullptr;
  MenuController* controller_ = nullptr;
  MenuItemView* parent_item_ = nullptr;
  MenuItemKind kind_ = MenuItemKind::Submenu;
  std::unique_ptr<SubmenuView> submenu_;
  bool selected_ = false;
  int command_id_ = 0;
  std::wstring title_;
  MenuIcons icons_;
  int text_left_ = 0;
  int right_margin_ = 0;
  int title_width_ = 0;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_ITEM_VIEW_H_
