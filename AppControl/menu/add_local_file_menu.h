// Shown below the local music panel's add button.

#ifndef APPCONTROL_MENU_ADD_LOCAL_FILE_MENU_H_
#define APPCONTROL_MENU_ADD_LOCAL_FILE_MENU_H_

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"

class AddLocalFileMenu : public Menu {
 public:
  enum Command { kAddFiles = 0, kAddFolder = 1, kScan = 2 };

  AddLocalFileMenu();
  ~AddLocalFileMenu() override;

 private:
  FixedMenuModel model_;
};

#endif  // APPCONTROL_MENU_ADD_LOCAL_FILE_MENU_H_
