// The program beside a real panel's system tray (XEmbed, no desktop bus):
// its icon is seen and used there as a person uses it, and its windows
// carry their titles as the names window lists and task bars show.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/scoped_environment.h"
#include "support/screenshot.h"
#include "support/tray_menu.h"
#include "support/xembed_tray.h"

// X11's headers after the others (their macros break other headers).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XEmbedTray;
using test_support::XWindowId;

// The window's ICCCM name (WM_NAME), which older window lists read.
std::string IcccmName(ProgramOnDisplay* screen, XWindowId window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(screen->display(), window, XA_WM_NAME, 0, 256, False,
                         AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8) {
    name.assign(reinterpret_cast<char*>(data), count);
  }
  if (data)
    XFree(data);
  return name;
}

// The pixels of |place| that differ from |background|.
int DrawnPixels(const std::vector<uint32_t>& pixels, uint32_t background) {
  int drawn = 0;
  for (uint32_t pixel : pixels)
    drawn += pixel != background;
  return drawn;
}

TEST(XEmbedTrayScreenTest, TheIconFillsThePanelsTrayAndAnswersClicks) {
  // Without a desktop bus the icon goes to the panel's tray.
  test_support::ScopedEnvironment no_bus("DBUS_SESSION_BUS_ADDRESS");
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  std::unique_ptr<XEmbedTray> tray =
      XEmbedTray::Start(screen.display_name(), &why);
  if (!tray)
    GTEST_SKIP() << why;

  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  EXPECT_EQ("Qirvo", screen.WindowName(window));
  EXPECT_EQ("Qirvo", IcccmName(&screen, window));
  const XWindowId icon = tray->AwaitIcon();
  ASSERT_NE(0u, icon) << "the tray never showed the icon";

  // A square as high as the panel's inside, where the tray made room.
  const int room = XEmbedTray::kPanelHeight - 2;
  RECT place = {};
  EXPECT_TRUE(test_support::PollUntil([&] {
    place = tray->Place(icon);
    const RECT socket = tray->Place(tray->Socket(icon));
    return place.left == socket.left && place.top == socket.top &&
           place.right == socket.right && place.bottom == socket.bottom &&
           place.right - place.left == room && place.bottom - place.top == room;
  })) << "the icon is "
      << place.right - place.left << "x" << place.bottom - place.top;
  // The program's icon drawn over most of it, on the panel's background
  // (seen just left of the icon's room).
  const uint32_t background = screen.PixelAt(place.left - 1, place.top + 1);
  std::vector<uint32_t> pixels;
  EXPECT_TRUE(test_support::PollUntil([&] {
    pixels = screen.Pixels(place);
    return DrawnPixels(pixels, background) > room * room / 2;
  })) << "the icon drew "
      << DrawnPixels(pixels, background) << " pixels";
  const RECT panel = {place.left - 40, 0, place.right + 1, 40};
  test_support::KeepScreenshot(panel, screen.Pixels(panel),
                               "xembed_tray_icon.png");
  const POINT centre = {(place.left + place.right) / 2,
                        (place.top + place.bottom) / 2};

  // Closed to the tray, the window comes back at the icon's click.
  screen.Close(window);
  ASSERT_TRUE(
      test_support::PollUntil([&] { return !screen.Viewable(window); }));
  screen.Click(centre.x, centre.y);
  EXPECT_TRUE(test_support::PollUntil([&] { return screen.Viewable(window); }))
      << "the icon's click did not show the window";

  // The context click opens the menu; its settings open a dialog named by
  // its title (the first item below the first separator line).
  test_support::TrayMenuShown shown;
  ASSERT_TRUE(test_support::OpenTrayMenuAt(&screen, centre, &shown))
      << "the icon's context click opened no menu";
  // It comes up beside the icon, where the pointer is.
  EXPECT_LT(shown.place.top, place.bottom + 20);
  EXPECT_GT(shown.place.right, place.left - 20);
  const int settings_y =
      shown.place.top + shown.lines[0] + (shown.lines[1] - shown.lines[0]) / 6;
  const int menu_x = (shown.place.left + shown.place.right) / 2;
  screen.MoveTo(menu_x, settings_y);
  screen.Click(menu_x, settings_y);
  const XWindowId dialog = screen.AwaitWindow("qirvo_wnd_base", "设置");
  EXPECT_NE(0u, dialog) << "no window named as the settings dialog";
  if (dialog) {
    EXPECT_EQ("设置", IcccmName(&screen, dialog));
    screen.Close(dialog);
  }

  ASSERT_TRUE(test_support::OpenTrayMenuAt(&screen, centre, &shown));
  const POINT exit = test_support::TrayMenuExit(shown);
  screen.Click(exit.x, exit.y);
  EXPECT_EQ(0, screen.AwaitExit()) << "the tray menu's exit did not end it";
}

}  // namespace
