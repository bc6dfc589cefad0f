// The tray icon's menu under a person's hands on a virtual display with a
// status notifier host: its items are clicked and do what they say, as the
// screen and the files the program keeps show (the exit is the session
// test's).

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/session_bus_daemon.h"
#include "support/tray_menu.h"

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The play button in the main window, and a point away from every control
// that changes under the pointer.
const POINT kTrayTestPlayButton = {87, 643};
const POINT kTrayTestAway = {600, 30};
// The play glyph's colour.
const uint32_t kTrayTestGlyphColor = 0xFFFFFF;
// The play bar's right-hand group (play order, volume, lyric and list
// switches): only the play order changes it in this test.
const RECT kTrayTestRightGroup = {700, 612, 990, 676};

// The rows of the tray menu, in the order the menu shows them while a song
// plays, the desktop lyric is hidden and nobody is logged in.
enum TrayRow {
  kRowPlayPause = 0,
  kRowPrevious,
  kRowNext,
  kRowPlayOrder,
  kRowLyricShown,
  kRowLyricLocked,
  kRowSettings,
  kRowAutoLaunch,
  kRowLogin,
  kRowExit,
};

// The menu's geometry read off the screen: its two separator lines tell
// the border, the item and the separator heights.
struct TrayMenuRows {
  RECT place = {};
  int border = 0;
  int item = 0;
  int separator = 0;

  POINT Centre(int row) const {
    int y = border + row * item + item / 2;
    if (row >= kRowSettings)
      y += separator;
    if (row >= kRowExit)
      y += separator;
    return {(place.left + place.right) / 2, place.top + y};
  }
};

class TrayMenuScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!screen_.StartDisplay(&why))
      GTEST_SKIP() << why;
    bus_ = test_support::SessionBusDaemon::Start(&why);
    if (!bus_)
      GTEST_SKIP() << why;
    ASSERT_TRUE(watcher_.Start());
  }

  // Opens the tray menu and reads its rows; false when it does not show.
  bool OpenMenu(TrayMenuRows* rows) {
    test_support::TrayMenuShown shown;
    if (!test_support::OpenTrayMenu(&screen_, &watcher_, item_, &shown))
      return false;
    rows->place = shown.place;
    const std::vector<int>& lines = shown.lines;
    const int height = rows->place.bottom - rows->place.top;
    // Lines at border + 6 items + half a separator and 3 items and a
    // separator further; the exit item and half a separator below.
    rows->item = (lines[0] + lines[1] - height) / 5;
    rows->separator = lines[1] - lines[0] - 3 * rows->item;
    rows->border = lines[0] - 6 * rows->item - rows->separator / 2;
    return rows->item > 0;
  }

  // Clicks |row| of the tray menu.
  void Choose(int row) {
    TrayMenuRows rows;
    ASSERT_TRUE(OpenMenu(&rows)) << "the tray menu never showed";
    const POINT at = rows.Centre(row);
    screen_.MoveTo(at.x, at.y);
    screen_.Click(at.x, at.y);
    ASSERT_TRUE(test_support::PollUntil([&] {
      return screen_.Windows("qirvo_wnd_menu").empty();
    })) << "the click at row "
        << row << " left the menu open";
  }

  // Opens the play order's submenu and clicks its |row|th item.
  void ChoosePlayOrder(int row) {
    TrayMenuRows rows;
    ASSERT_TRUE(OpenMenu(&rows)) << "the tray menu never showed";
    const POINT at = rows.Centre(kRowPlayOrder);
    const XWindowId main_menu = screen_.FindWindow("qirvo_wnd_menu");
    screen_.MoveTo(at.x, at.y);
    screen_.Click(at.x, at.y);
    XWindowId submenu = 0;
    ASSERT_TRUE(test_support::PollUntil([&] {
      for (XWindowId menu : screen_.Windows("qirvo_wnd_menu")) {
        if (menu != main_menu)
          submenu = menu;
      }
      // A click before its picture falls through it.
      return submenu != 0 && screen_.HasPicture(submenu);
    })) << "the play order's submenu never showed";
    const RECT place = screen_.Place(submenu);
    // Three items of the main menu's height between two borders.
    const int y = place.top + rows.border + row * rows.item + rows.item / 2;
    const int x = (place.left + place.right) / 2;
    screen_.MoveTo(x, y);
    screen_.Click(x, y);
    ASSERT_TRUE(test_support::PollUntil([&] {
      return screen_.Windows("qirvo_wnd_menu").empty();
    })) << "the play order's click left the menu open";
  }

  // The windows of the program's forms (not the main window nor menus).
  std::vector<XWindowId> Forms() { return screen_.Windows("qirvo_wnd_base"); }

  // Waits for a form not among |before| and closes it. A toast may come and
  // go meanwhile, so the forms are told apart by window, not counted.
  bool AwaitFormAndClose(const std::vector<XWindowId>& before) {
    auto is_new = [&before](XWindowId window) {
      return std::find(before.begin(), before.end(), window) == before.end();
    };
    XWindowId form = 0;
    if (!test_support::PollUntil([&] {
          for (XWindowId window : Forms()) {
            if (is_new(window))
              form = window;
          }
          return form != 0;
        })) {
      return false;
    }
    screen_.Close(form);
    return test_support::PollUntil([&] {
      const std::vector<XWindowId> now = Forms();
      return std::find(now.begin(), now.end(), form) == now.end();
    });
  }

  uint32_t PixelOfWindow(XWindowId window, POINT at) {
    const RECT place = screen_.Place(window);
    return screen_.PixelAt(place.left + at.x, place.top + at.y);
  }
  std::vector<uint32_t> PixelsOfWindow(XWindowId window, RECT area) {
    const RECT place = screen_.Place(window);
    return screen_.Pixels({place.left + area.left, place.top + area.top,
                           place.left + area.right, place.top + area.bottom});
  }
  void PointerAway(XWindowId window) {
    const RECT place = screen_.Place(window);
    screen_.MoveTo(place.left + kTrayTestAway.x, place.top + kTrayTestAway.y);
  }

  ProgramOnDisplay screen_;
  std::unique_ptr<test_support::SessionBusDaemon> bus_;
  test_support::FakeStatusNotifierWatcher watcher_;
  std::string item_;
};

// The text of the program's settings file.
std::string TraySettingsText() {
  const std::wstring path = GetAppDataFolder() + L"qirvo.ini";
  std::ifstream file(std::string(path.begin(), path.end()));
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool HasAutostartEntry() {
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string folder = std::string(config ? config : "") + "/autostart";
  DIR* entries = opendir(folder.c_str());
  if (!entries)
    return false;
  bool found = false;
  while (dirent* entry = readdir(entries))
    found |= entry->d_name[0] != '.';
  closedir(entries);
  return found;
}

TEST_F(TrayMenuScreenTest, EachItemDoesWhatItSays) {
  const std::string home = getenv("HOME");
  const std::string capture = home + "/capture.wav";
  ASSERT_TRUE(test_support::WriteTone(home + "/first.wav", 60));
  ASSERT_TRUE(test_support::WriteTone(home + "/second.wav", 60));
  // Both make the playing list; the first plays.
  screen_.Start({"--open", home + "/first.wav", home + "/second.wav"},
                "wav:" + capture);
  const XWindowId window = screen_.AwaitMainWindow();
  ASSERT_NE(0u, window);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return screen_.WindowName(window).find("first") != std::string::npos;
  })) << "the song never played: "
      << screen_.WindowName(window);
  ASSERT_TRUE(
      test_support::PollUntil([&] { return !watcher_.items().empty(); }));
  item_ = watcher_.items()[0];

  // Pause and play: the play button's look follows (its middle is the play
  // glyph's white while paused, between the pause glyph's bars otherwise).
  auto paused_look = [&] {
    PointerAway(window);
    return PixelOfWindow(window, kTrayTestPlayButton) == kTrayTestGlyphColor;
  };
  ASSERT_TRUE(test_support::PollUntil([&] { return !paused_look(); }))
      << "the play button never showed the play";
  ASSERT_NO_FATAL_FAILURE(Choose(kRowPlayPause));
  EXPECT_TRUE(test_support::PollUntil(paused_look)) << "pause did not pause";
  ASSERT_NO_FATAL_FAILURE(Choose(kRowPlayPause));
  EXPECT_TRUE(test_support::PollUntil([&] { return !paused_look(); }))
      << "play did not play";

  // Next and previous: the title follows the song.
  ASSERT_NO_FATAL_FAILURE(Choose(kRowNext));
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen_.WindowName(window).find("second") != std::string::npos;
  })) << "next did not go on";
  ASSERT_NO_FATAL_FAILURE(Choose(kRowPrevious));
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen_.WindowName(window).find("first") != std::string::npos;
  })) << "previous did not go back";

  // The play order: the play bar's order button changes its look.
  PointerAway(window);
  const std::vector<uint32_t> order_look =
      PixelsOfWindow(window, kTrayTestRightGroup);
  ASSERT_NO_FATAL_FAILURE(ChoosePlayOrder(1));
  PointerAway(window);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return PixelsOfWindow(window, kTrayTestRightGroup) != order_look;
  })) << "the play order did not change";

  // The desktop lyric shows, then is locked (both kept in the settings the
  // exit writes).
  ASSERT_NO_FATAL_FAILURE(Choose(kRowLyricShown));
  // With the lyric shown, its lock is the row below.
  ASSERT_NO_FATAL_FAILURE(Choose(kRowLyricLocked));

  // The settings dialog opens; the auto launch entry is made; the login
  // form opens.
  const std::vector<XWindowId> forms = Forms();
  ASSERT_NO_FATAL_FAILURE(Choose(kRowSettings));
  EXPECT_TRUE(AwaitFormAndClose(forms)) << "no settings dialog";
  ASSERT_NO_FATAL_FAILURE(Choose(kRowAutoLaunch));
  EXPECT_TRUE(test_support::PollUntil(HasAutostartEntry))
      << "no autostart entry";
  ASSERT_NO_FATAL_FAILURE(Choose(kRowLogin));
  EXPECT_TRUE(AwaitFormAndClose(forms)) << "no login form";

  ASSERT_NO_FATAL_FAILURE(Choose(kRowExit));
  ASSERT_EQ(0, screen_.AwaitExit());
  const std::string settings = TraySettingsText();
  EXPECT_NE(std::string::npos, settings.find("DesktopLyricLock=1")) << settings;
  EXPECT_NE(std::string::npos, settings.find("AutoLaunch=1")) << settings;
}

}  // namespace
