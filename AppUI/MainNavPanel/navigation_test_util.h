// What the navigation panel's tests share: its elements in a test skin.

#ifndef APPUI_MAINNAVPANEL_NAVIGATION_TEST_UTIL_H_
#define APPUI_MAINNAVPANEL_NAVIGATION_TEST_UTIL_H_

#include <string>

namespace nav_test {

// The panel at the left of the test window, 220 pixels wide; chosen rows
// draw "down.png", the others "normal.png".
std::string NavigationPanelSkin();

}  // namespace nav_test

#endif  // APPUI_MAINNAVPANEL_NAVIGATION_TEST_UTIL_H_
