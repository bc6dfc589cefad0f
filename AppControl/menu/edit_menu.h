// The cut, copy and paste menu of an edit box: its items are enabled by
// bits read from the box when the menu is made, and the chosen id goes to
// the menu's own command function.

#ifndef APPCONTROL_MENU_EDIT_MENU_H_
#define APPCONTROL_MENU_EDIT_MENU_H_

#include <functional>
#include <memory>

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"

class EditMenu : public Menu {
 public:
  // The command ids, which are also the bits of |enable_bits|.
  enum Command {
    kCut = 0,
    kCopy = 1,
    kPaste = 2,
    kDelete = 3,
    kSelectAll = 4,
  };

  class MainModel : public FixedMenuModel {
   public:
    MainModel();
  };

  EditMenu(std::function<void(int)> command, int enable_bits);
  ~EditMenu() override;

  // Bit n of the enable bits for command n; false for any other id.
  bool IsCommandEnabled(int command_id) override;
  void ExecuteCommand(int command_id) override;

 private:
  std::unique_ptr<MainModel> model_;
  std::function<void(int)> command_;
  int enable_bits_;
};

#endif  // APPCONTROL_MENU_EDIT_MENU_H_
