// The tray icon's menu as a person uses it: opened by a context click on
// the icon, clicked once it shows. The menu is a layered window, which
// takes no click before its first picture (a click there falls through to
// the desktop and closes the menu), so it counts as shown once it has its
// picture and its two separator lines (it has two in every state) are on
// the screen.

#ifndef TESTS_SUPPORT_TRAY_MENU_H_
#define TESTS_SUPPORT_TRAY_MENU_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "support/program_on_display.h"

namespace test_support {

class FakeStatusNotifierWatcher;

// The menus' separator lines (the skin's line colour).
constexpr uint32_t kTrayMenuLineColor = 0x2C313C;

struct TrayMenuShown {
  RECT place = {};
  // The two rows (from the menu's top) where its separator lines begin,
  // down the menu's middle.
  std::vector<int> lines;
};

// Opens the menu of the tray icon |item| and waits until it shows; false
// when it does not.
bool OpenTrayMenu(ProgramOnDisplay* screen,
                  FakeStatusNotifierWatcher* tray,
                  const std::string& item,
                  TrayMenuShown* shown);

// Opens the menu by a person's right click at |icon| (an icon in a panel's
// system tray, screen coordinates) and waits until it shows; false when it
// does not.
bool OpenTrayMenuAt(ProgramOnDisplay* screen, POINT icon, TrayMenuShown* shown);

// Where the menu's last item, "退出", is.
POINT TrayMenuExit(const TrayMenuShown& shown);

// Clicks the menu's last item, "退出", which ends the program; false when
// the menu did not show.
bool QuitFromTray(ProgramOnDisplay* screen,
                  FakeStatusNotifierWatcher* tray,
                  const std::string& item);

}  // namespace test_support

#endif  // TESTS_SUPPORT_TRAY_MENU_H_
