// The program as a person starts it: `Qirvo` on a virtual X display with a
// window manager shows its main window with the skin's look, and closing
// that window ends the program with its database whole. The window seen is
// kept as a picture (QIRVO_SCREENSHOT_DIR).

#include <stdlib.h>

#include <string>
#include <vector>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/screenshot.h"
#include "support/session_bus_daemon.h"
#include "support/tray_menu.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/keysym.h>

namespace {

using test_support::HeardSound;
using test_support::ProgramOnDisplay;
using test_support::WriteTone;
using test_support::XWindowId;

// The skin's surface, as the top bar shows it between the program's name
// and the search box (the middle of the window is the library's page).
const uint32_t kTopBarColor = 0x1C1F26;
const POINT kTopBarPoint = {250, 20};

std::string IntegrityOf(const std::wstring& path) {
  return test_support::DatabaseIntegrity(std::string(path.begin(), path.end()));
}

TEST(ProgramScreenTest, ShowsItsMainWindowAndEndsWhenClosedWithNoTray) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window) << "no window of class qirvo_wnd_main";
  EXPECT_EQ("Qirvo", screen.WindowName(window));

  RECT area;
  std::vector<uint32_t> pixels =
      screen.Look(window, kTopBarColor, &area, &kTopBarPoint);
  ASSERT_EQ(1000, area.right - area.left);
  ASSERT_EQ(680, area.bottom - area.top);
  EXPECT_EQ(kTopBarColor, pixels[kTopBarPoint.y * 1000 + kTopBarPoint.x]);
  test_support::KeepScreenshot(area, pixels, "program_main_window.png");

  // Nothing shows a tray icon here, so closing cannot hide to the tray:
  // the program ends, its database whole.
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

TEST(ProgramScreenTest, ASecondStartHandsItsFileToTheFirst) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string capture = folder + "/capture.wav";
  ASSERT_TRUE(WriteTone(tone));
  screen.Start({}, "wav:" + capture);
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);

  // Both ways a person writes the switch.
  EXPECT_EQ(0, screen.RunAnother({"--open", tone}));
  EXPECT_TRUE(test_support::PollUntil([&] { return HeardSound(capture); }))
      << "the first instance never played the file";
  EXPECT_EQ(0, screen.RunAnother({"--open=" + tone}));

  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

TEST(ProgramScreenTest, AKillWhilePlayingLeavesTheDatabaseWhole) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string capture = folder + "/capture.wav";
  ASSERT_TRUE(WriteTone(tone));
  screen.Start({"--open", tone}, "wav:" + capture);
  ASSERT_NE(0u, screen.AwaitMainWindow());
  ASSERT_TRUE(test_support::PollUntil([&] { return HeardSound(capture); }));
  screen.Kill();
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

// Where the play button sits in the main window (the skin's play bar at
// the bottom, its button the second from the left).
const int kPlayButtonX = 87;
const int kPlayButtonY = 643;

// A person's session: a song plays, the window closes to the tray and comes
// back from it, the tray ends the program; the next start shows the same
// song at the same place and plays it at a click.
TEST(ProgramScreenTest, ASessionComesBackAfterTheTrayAndAQuit) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  auto bus = test_support::SessionBusDaemon::Start(&why);
  if (!bus)
    GTEST_SKIP() << why;
  test_support::FakeStatusNotifierWatcher watcher;
  ASSERT_TRUE(watcher.Start());
  const std::string folder = getenv("HOME");
  const std::string tone = folder + "/tone.wav";
  const std::string first_capture = folder + "/first.wav";
  const std::string second_capture = folder + "/second.wav";
  // Long enough to be playing still when the hot key comes.
  ASSERT_TRUE(WriteTone(tone, 60));

  screen.Start({"--open", tone}, "wav:" + first_capture);
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return HeardSound(first_capture);
  })) << "the opened file never played";
  std::string title;
  ASSERT_TRUE(test_support::PollUntil([&] {
    title = screen.WindowName(window);
    return title != "Qirvo";
  })) << "the title never followed the song";
  const RECT place = screen.Place(window);

  // Closing hides the window to the tray; the icon's click brings it back.
  ASSERT_TRUE(
      test_support::PollUntil([&] { return !watcher.items().empty(); }));
  const std::string item = watcher.items()[0];
  screen.Close(window);
  ASSERT_TRUE(
      test_support::PollUntil([&] { return !screen.Viewable(window); }));
  EXPECT_TRUE(screen.running());
  ASSERT_TRUE(watcher.Click(item, "Activate", 900, 5));
  ASSERT_TRUE(test_support::PollUntil([&] { return screen.Viewable(window); }))
      << "the tray's click did not show the window";

  ASSERT_TRUE(test_support::QuitFromTray(&screen, &watcher, item))
      << "the tray menu never showed";
  ASSERT_EQ(0, screen.AwaitExit()) << "the tray menu's exit did not end it";
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));

  // The next start: the same song, the same place, nothing playing until
  // the person clicks play.
  screen.Start({}, "wav:" + second_capture);
  const XWindowId again = screen.AwaitMainWindow();
  ASSERT_NE(0u, again);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen.WindowName(again) == title;
  })) << "the last song was not restored: "
      << title;
  const RECT second_place = screen.Place(again);
  EXPECT_EQ(place.left, second_place.left);
  EXPECT_EQ(place.top, second_place.top);
  EXPECT_FALSE(HeardSound(second_capture));
  // The button's look is read with the pointer off it, where only the play
  // state changes it.
  const int button_x = second_place.left + kPlayButtonX;
  const int button_y = second_place.top + kPlayButtonY;
  const int away_x = (second_place.left + second_place.right) / 2;
  const int away_y = (second_place.top + second_place.bottom) / 2;
  screen.MoveTo(away_x, away_y);
  RECT area;
  screen.Look(again, kTopBarColor, &area, &kTopBarPoint);
  const uint32_t paused_look = screen.PixelAt(button_x, button_y);
  screen.Click(button_x, button_y);
  EXPECT_TRUE(test_support::PollUntil([&] {
    return HeardSound(second_capture);
  })) << "the play button did not play the restored song";
  screen.MoveTo(away_x, away_y);
  // Sound comes from the player's thread; the window shows the play once
  // the player's event reached it. A person presses the key after that.
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen.PixelAt(button_x, button_y) != paused_look;
  })) << "the play button never took its pause look";
  std::vector<uint32_t> pixels =
      screen.Look(again, kTopBarColor, &area, &kTopBarPoint);
  test_support::KeepScreenshot(area, pixels, "program_session_restored.png");

  // The global play/pause key (Ctrl+Alt+P unless set otherwise) reaches
  // the program wherever the keyboard is: the button takes its play look.
  screen.Chord({XK_Control_L, XK_Alt_L, XK_p});
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen.PixelAt(button_x, button_y) == paused_look;
  })) << "the hot key did not pause";

  ASSERT_TRUE(test_support::QuitFromTray(
      &screen, &watcher, item.empty() ? item : watcher.items().back()))
      << "the tray menu never showed";
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", IntegrityOf(GetAppDataFolder() + L"qirvo.db"));
}

TEST(ProgramScreenTest, InstallAloneEndsWithoutAWindow) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({"--install"});
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ(0u, screen.FindWindow("qirvo_wnd_main"));
}

}  // namespace
