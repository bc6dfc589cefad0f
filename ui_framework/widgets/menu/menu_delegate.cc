/*
 * Supplies the default answers, so a concrete menu overrides just the questions it cares about.
 * Item views ask while they are built, measured and painted, and the menu host asks when it opens
 * a level.
 */
#include "ui_framework/widgets/menu/menu_delegate.h"

#include "ui_framework/core/input/event_flags.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/widgets/menu/menu_item_view.h"

namespace velk_ui {

MenuDelegate::MenuDelegate() = default;

MenuDelegate::~MenuDelegate() {
  records_.clear();
}

// AppendItem builds its non-separator items through this call, so an override can supply a
// subclass of MenuItemView.
MenuItemView* MenuDelegate::CreateItemView(MenuItemView* parent,
                                           int command_id,
                                           MenuItemKind kind) {
  return new MenuItemView(parent, command_id, kind);
}

bool MenuDelegate::IsItemChecked(int) {
  return false;
}

// On false the caller, MenuItemView::GetMinorText, discards whatever was written to the string.
bool MenuDelegate::GetMinorText(int, std::wstring*) {
  return false;
}

// AppendItem asks for this text when it was given an empty label.
std::wstring MenuDelegate::GetLabel(int) {
  return std::wstring();
}

bool MenuDelegate::IsCommandEnabled(int) {
  return true;
}

// The flags are dropped here; a menu that needs them overrides this method instead of
// ExecuteCommand.
void MenuDelegate::ExecuteCommandWithFlags(int command_id, int) {
  ExecuteCommand(command_id);
}

void MenuDelegate::ExecuteCommand(int) {}

bool MenuDelegate::ClosesAllMenusOnExecute(int) {
  return true;
}

// One matching bit is enough, so both buttons held together also count, while an event with
// neither bit is refused.
bool MenuDelegate::IsTriggerableEvent(MenuItemView*, const MouseEvent& event) {
  return (event.flags() & (kEventFlagLeftButton | kEventFlagRightButton)) != 0;
}

void MenuDelegate::WillShowMenu(MenuItemView*) {}

void MenuDelegate::WillHideMenu(MenuItemView*) {}

void MenuDelegate::ReservedNotification() {}

int MenuDelegate::GetMaxWidthForMenu(MenuItemView*) {
  return 1000;
}

bool MenuDelegate::ClosesMenuOnExecute(int) {
  return true;
}

WindowContainer* MenuDelegate::GetMouseForwardWindow() {
  return nullptr;
}

bool MenuDelegate::HostUsesMenuName() {
  return false;
}

}  // namespace velk_ui
