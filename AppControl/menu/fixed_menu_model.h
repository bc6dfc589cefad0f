// The menu model every application menu fills in its constructor: a plain
// list of items in display order.

#ifndef APPCONTROL_MENU_FIXED_MENU_MODEL_H_
#define APPCONTROL_MENU_FIXED_MENU_MODEL_H_

#include <string>
#include <vector>

#include "ui_framework/widgets/menu/menu_model.h"

class FixedMenuModel : public velk_ui::MenuModel {
 public:
  struct Item {
    // -1 for separators.
    int command_id = -1;
    std::wstring label;
    velk_ui::MenuIcons icons;
    ItemType item_type = Command;
    // -1; 0 for radio items.
    int group_id = -1;
    // Not owned: the menu that built it owns it.
    velk_ui::MenuModel* submenu_model = nullptr;
    bool enabled = true;
  };

  FixedMenuModel();
  ~FixedMenuModel() override;

  void AddItem(int command_id, const std::wstring& label, bool enabled);
  void AddCheckItem(int command_id, const std::wstring& label);
  void AddRadioItem(int command_id, const std::wstring& label);
  void AddSeparator();
  void AddSubMenu(int command_id,
                  const std::wstring& label,
                  velk_ui::MenuModel* submodel,
                  bool enabled);
  // Before position |index|.
  void InsertItemAt(int index, int command_id, const std::wstring& label);

  bool HasIcons() const override;
  int GetItemCount() const override;
  ItemType GetTypeAt(int index) const override;
  int GetCommandIdAt(int index) const override;
  std::wstring GetLabelAt(int index) const override;
  int GetReservedValueAt(int index) const override;
  bool GetReservedFlagAt(int index) const override;
  bool IsItemCheckedAt(int index) const override;
  int GetGroupIdAt(int index) const override;
  velk_ui::MenuIcons GetIconsAt(int index) const override;
  // False for an index outside the list.
  bool IsEnabledAt(int index) const override;
  bool IsVisibleAt(int index) const override;
  velk_ui::MenuModel* GetSubmenuModelAt(int index) const override;
  void HighlightChangedTo(int index) override;
  void ActivatedAt(int index) override;
  void MenuWillShow() override;
  void MenuClosed() override;

  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

#endif  // APPCONTROL_MENU_FIXED_MENU_MODEL_H_
