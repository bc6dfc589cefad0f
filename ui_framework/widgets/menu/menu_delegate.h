// The questions a running menu asks about its items by command id, and the
// way the chosen command is carried out. The base answers for a menu whose
// items are all plain, enabled commands that do nothing.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_DELEGATE_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_DELEGATE_H_

#include <stdint.h>

#include <map>
#include <string>

#include "ui_framework/widgets/menu/menu_item_kind.h"

namespace velk_ui {

class Bitmap;
class WindowContainer;
class MenuItemView;
class MouseEvent;

struct MenuCommandRecord {
  int value = 0;
  std::wstring text;
};

// How items are drawn. The pictures come from the host window's skin; the
// colours default to the menu's own and a skin may give its own (a dark
// skin needs light text).
struct MenuLook {
  const Bitmap* check_normal = nullptr;
  const Bitmap* check_hover = nullptr;
  const Bitmap* arrow_normal = nullptr;
  const Bitmap* arrow_hover = nullptr;
  uint32_t text_color = 0xFF555555;
  uint32_t selected_text_color = 0xFFFFFFFF;
  uint32_t disabled_text_color = 0xFFAAAAAA;
  uint32_t selected_back = 0xFF43B1E0;
  uint32_t disabled_selected_back = 0x11000000;
  uint32_t minor_text_color = 0xFF000000;
  uint32_t separator_color = 0xFFA3A3A3;
};

class MenuDelegate {
 public:
  MenuDelegate();
  virtual ~MenuDelegate();
  MenuDelegate(const MenuDelegate&) = delete;
  MenuDelegate& operator=(const MenuDelegate&) = delete;

  virtual MenuItemView* CreateItemView(MenuItemView* parent,
                                       int command_id,
                                       MenuItemKind kind);
  virtual bool IsItemChecked(int command_id);
  // A right-aligned second text; false when the item has none.
  virtual bool GetMinorText(int command_id, std::wstring* out);
  virtual std::wstring GetLabel(int command_id);
  virtual bool IsCommandEnabled(int command_id);
  // Calls ExecuteCommand.
  virtual void ExecuteCommandWithFlags(int command_id, int event_flags);
  virtual void ExecuteCommand(int command_id);
  // Asked only while menus are nested.
  virtual bool ClosesAllMenusOnExecute(int command_id);
  // True for the left or the right button.
  virtual bool IsTriggerableEvent(MenuItemView* item, const MouseEvent& event);
  virtual void WillShowMenu(MenuItemView* item);
  virtual void WillHideMenu(MenuItemView* item);
  virtual void ReservedNotification();
  virtual int GetMaxWidthForMenu(MenuItemView* item);
  virtual bool ClosesMenuOnExecute(int command_id);
  // A window container that receives mouse moves outside every menu.
  virtual WindowContainer* GetMouseForwardWindow();
  virtual bool HostUsesMenuName();

  // The menu's name in command records; null by default.
  const char* name() const { return name_; }
  void set_name(const char* name) { name_ = name; }
  std::map<int, MenuCommandRecord>& records() { return records_; }
  MenuLook& look() { return look_; }

 private:
  const char* name_ = nullptr;
  std::map<int, MenuCommandRecord> records_;
  MenuLook look_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_DELEGATE_H_
