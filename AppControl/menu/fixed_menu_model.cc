/*
 * Keeps the items in a vector and answers the menu framework's questions about them by index. The
 * Add calls append, so the order of the calls is the display order and the index of each item.
 * Labels and enabled states are set while the list is filled; the show, highlight, activate and
 * close notifications do nothing here.
 */
#include "AppControl/menu/fixed_menu_model.h"

FixedMenuModel::FixedMenuModel() = default;

FixedMenuModel::~FixedMenuModel() = default;

void FixedMenuModel::AddItem(int command_id,
                             const std::wstring& label,
                             bool enabled) {
  Item item;
  item.command_id = command_id;
  item.label = label;
  item.enabled = enabled;
  items_.push_back(item);
}

void FixedMenuModel::AddCheckItem(int command_id, const std::wstring& label) {
  Item item;
  item.command_id = command_id;
  item.label = label;
  // There is no enabled argument, so the item keeps the default of true.
  item.item_type = Check;
  items_.push_back(item);
}

void FixedMenuModel::AddRadioItem(int command_id, const std::wstring& label) {
  Item item;
  item.command_id = command_id;
  item.label = label;
  item.item_type = Radio;
  // Radio items all get group 0, so one model holds a single radio group.
  item.group_id = 0;
  items_.push_back(item);
}

void FixedMenuModel::AddSeparator() {
  Item item;
  // The command id stays -1 and the label empty, but a separator still takes up an index.
  item.item_type = Separator;
  items_.push_back(item);
}

void FixedMenuModel::AddSubMenu(int command_id,
                                const std::wstring& label,
                                velk_ui::MenuModel* submodel,
                                bool enabled) {
  Item item;
  item.command_id = command_id;
  item.label = label;
  item.item_type = Submenu;
  // Only the pointer is kept: the submodel must stay alive while a menu can still read it.
  item.submenu_model = submodel;
  item.enabled = enabled;
  items_.push_back(item);
}

void FixedMenuModel::InsertItemAt(int index,
                                  int command_id,
                                  const std::wstring& label) {
  Item item;
  item.command_id = command_id;
  item.label = label;
  // The index must be from 0 to the item count; the count itself appends. With three items, index
  // 1 puts the new one second and moves the last two to 2 and 3.
  items_.insert(items_.begin() + index, item);
}

bool FixedMenuModel::HasIcons() const {
  return true;
}

int FixedMenuModel::GetItemCount() const {
  return static_cast<int>(items_.size());
}

velk_ui::MenuModel::ItemType FixedMenuModel::GetTypeAt(int index) const {
  // Throws std::out_of_range for an index outside the list; a negative one becomes a huge unsigned
  // value and throws too.
  return items_.at(index).item_type;
}

int FixedMenuModel::GetCommandIdAt(int index) const {
  return items_.at(index).command_id;
}

std::wstring FixedMenuModel::GetLabelAt(int index) const {
  return items_.at(index).label;
}

int FixedMenuModel::GetReservedValueAt(int) const {
  return 0;
}

bool FixedMenuModel::GetReservedFlagAt(int) const {
  return false;
}

bool FixedMenuModel::IsItemCheckedAt(int) const {
  return false;
}

int FixedMenuModel::GetGroupIdAt(int index) const {
  return items_.at(index).group_id;
}

velk_ui::MenuIcons FixedMenuModel::GetIconsAt(int index) const {
  return items_.at(index).icons;
}

bool FixedMenuModel::IsEnabledAt(int index) const {
  // This check is what allows the unchecked operator[] below.
  if (index < 0 || index >= GetItemCount())
    return false;
  return items_[index].enabled;
}

bool FixedMenuModel::IsVisibleAt(int) const {
  return true;
}

velk_ui::MenuModel* FixedMenuModel::GetSubmenuModelAt(int index) const {
  return items_.at(index).submenu_model;
}

void FixedMenuModel::HighlightChangedTo(int) {}

void FixedMenuModel::ActivatedAt(int) {}

void FixedMenuModel::MenuWillShow() {}

void FixedMenuModel::MenuClosed() {}
