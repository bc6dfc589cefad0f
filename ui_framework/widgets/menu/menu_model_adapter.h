// The delegate that turns a tree of menu models into item views and answers
// every question by finding the command id in the models. Owns neither the
// models (the menu deriving from it does) nor the views (the runner does).

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_MODEL_ADAPTER_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_MODEL_ADAPTER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui_framework/widgets/menu/menu_delegate.h"

namespace velk_ui {

class Control;
class MenuModel;

class MenuModelAdapter : public MenuDelegate {
 public:
  MenuModelAdapter();
  ~MenuModelAdapter() override;

  bool IsItemChecked(int command_id) override;
  std::wstring GetLabel(int command_id) override;
  bool IsCommandEnabled(int command_id) override;
  void ExecuteCommand(int command_id) override;
  void ExecuteCommandWithFlags(int command_id, int event_flags) override;
  void WillShowMenu(MenuItemView* item) override;
  void WillHideMenu(MenuItemView* item) override;

  // (Re)fills |item|'s submenu from |model|.
  void BuildMenu(MenuItemView* item, MenuModel* model);
  void FillMenu(MenuItemView* item, MenuModel* model);
  MenuItemView* AppendItemFromModel(MenuModel* model,
                                    MenuItemView* parent,
                                    int index);
  // Depth first from the root model; an item inside a submenu wins over the
  // submenu's own item of the same id.
  bool FindCommand(int id, MenuModel** model, int* index);

  MenuModel* root_model() const { return root_model_; }
  void set_root_model(MenuModel* model) { root_model_ = model; }
  const std::map<MenuItemView*, MenuModel*>& view_models() const {
    return view_models_;
  }

 private:
  static bool FindIn(MenuModel* model, int id, MenuModel** found, int* index);

  MenuModel* root_model_ = nullptr;
  std::map<MenuItemView*, MenuModel*> view_models_;
  // Item views a rebuild took out of a running menu.
  std::vector<std::unique_ptr<Control>> retired_views_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_MODEL_ADAPTER_H_
