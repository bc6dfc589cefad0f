// The navigation's row menus under a person's hands in the whole program on
// a virtual display: a right click on the local music or on a list of the
// person's own opens the row's menu over the main window.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/poll.h"
#include "support/program_on_display.h"

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The skin's 1000 x 680 main window: the rows of the playlists section.
const POINT kNavMenuLocalMusicNode = {110, 218};
const POINT kNavMenuRoadTripNode = {110, 326};
const char kNavMenuMenu[] = "qirvo_wnd_menu";

std::string NavMenuDatabase() {
  const std::wstring folder = GetAppDataFolder();
  return std::string(folder.begin(), folder.end()) + "qirvo.db";
}

TEST(NavigationMenuScreenTest, ARightClickOnAListRowOpensItsMenu) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  // A first start makes the database; a list of the person's own is put in
  // it for the second.
  screen.Start({});
  const XWindowId first = screen.AwaitMainWindow();
  ASSERT_NE(0u, first);
  screen.Close(first);
  ASSERT_EQ(0, screen.AwaitExit());
  ASSERT_TRUE(test_support::DatabaseExecute(
      NavMenuDatabase(),
      "INSERT INTO Playlist(ListId, SongListId, ListName, ListType) "
      "VALUES(40, 0, 'Road Trip', 0)"));
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  const RECT place = screen.Place(window);

  for (const POINT& node : {kNavMenuLocalMusicNode, kNavMenuRoadTripNode}) {
    SCOPED_TRACE(node.y);
    ASSERT_TRUE(screen.AwaitNavigationRow(window, node))
        << "the navigation never showed the row";
    screen.RightClick(place.left + node.x, place.top + node.y);
    const XWindowId menu = screen.AwaitWindow(kNavMenuMenu);
    ASSERT_NE(0u, menu) << "the row's menu never showed";
    // Over the main window, which owns it.
    Window owner = 0;
    XGetTransientForHint(screen.display(), menu, &owner);
    EXPECT_EQ(window, owner);
    screen.Chord({XK_Escape});
    EXPECT_TRUE(test_support::PollUntil([&] { return !screen.Viewable(menu); }))
        << "Escape left the menu open";
  }
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

}  // namespace
