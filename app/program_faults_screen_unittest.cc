// The program under faults a person meets: a song file that vanishes while
// the program plays its list, a damaged skin package beside the program, or
// one whose pictures are damaged.
// Each time the person gets a skipped song or a clear message, never a hang
// or a crash, and nothing confirmed is lost.

#include <dirent.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/code_page_util.h"
#include "common/path_util.h"
#include "gtest/gtest.h"
#include "service_standin/all_services.h"
#include "service_standin/service_standin.h"
#include "service_standin/standin_json.h"
#include "support/file_bytes.h"
#include "support/folder_watch.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/screenshot.h"
#include "support/temp_folder.h"
#include "ui_framework/core/skin/skin_package.h"
#include "ui_framework/core/skin/skin_package_writer.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

std::string FaultsDatabaseIntegrity() {
  const std::wstring path = GetAppDataFolder() + L"qirvo.db";
  return test_support::DatabaseIntegrity(std::string(path.begin(), path.end()));
}

// Waits until the main window's title names |song| (the program titles its
// window after the playing song).
bool FaultsTitleNames(ProgramOnDisplay* screen,
                      XWindowId window,
                      const std::string& song) {
  return test_support::PollUntil([&] {
    return screen->WindowName(window).find(song) != std::string::npos;
  });
}

// The playing list is [vanishing, after, playing]; while "playing" plays,
// "vanishing" is deleted and a file of garbage takes its name. The list
// loops on to it: it is skipped and "after" plays; the list keeps every
// song and the database stays whole.
TEST(ProgramFaultsScreenTest, ASongWhoseFileVanishedIsSkippedAndTheNextPlays) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  const std::string vanishing = folder + "/vanishing.wav";
  const std::string after = folder + "/after.wav";
  const std::string playing = folder + "/playing.wav";
  ASSERT_TRUE(test_support::WriteTone(vanishing, 1));
  ASSERT_TRUE(test_support::WriteTone(after, 30));
  ASSERT_TRUE(test_support::WriteTone(playing, 2));

  screen.Start({"--open", vanishing}, "wav:" + folder + "/capture.wav");
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  ASSERT_TRUE(FaultsTitleNames(&screen, window, "vanishing"))
      << screen.WindowName(window);
  ASSERT_EQ(0, screen.RunAnother({"--open", after}));
  ASSERT_TRUE(FaultsTitleNames(&screen, window, "after"));
  ASSERT_EQ(0, screen.RunAnother({"--open", playing}));
  ASSERT_TRUE(FaultsTitleNames(&screen, window, "playing"));

  ASSERT_EQ(0, unlink(vanishing.c_str()));
  ASSERT_TRUE(test_support::WriteFileBytes(
      vanishing, std::string(4096, '\x5A') + "not a song at all"));

  EXPECT_TRUE(FaultsTitleNames(&screen, window, "after"))
      << "the vanished song was not skipped; the title says "
      << screen.WindowName(window);
  EXPECT_TRUE(screen.running());
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", FaultsDatabaseIntegrity());
}

// The folder of the test binary, where the program was built beside it.
std::string FaultsBinFolder() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0)
    return std::string();
  const std::string path(self, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// The program's folder again in |folder|: the program and the layer
// linked (their folders are where modules and the skin are looked for),
// every other file but |left_out| a link to the built one, and |skin| as
// its skin package.
bool FaultsProgramFolderWithSkin(const std::string& folder,
                                 const std::string& skin,
                                 const std::set<std::string>& left_out = {}) {
  const std::string bin = FaultsBinFolder();
  DIR* dir = opendir(bin.c_str());
  if (!dir)
    return false;
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "qirvo.bin" ||
        left_out.count(name))
      continue;
    const std::string from = bin + "/" + name, to = folder + "/" + name;
    // The program finds its folder through its own path: a hard link, or a
    // copy on another file system.
    if (name == "Qirvo" || name == "libplatform.so") {
      ok = ok && (link(from.c_str(), to.c_str()) == 0 ||
                  test_support::WriteFileBytes(
                      to, test_support::ReadFileBytes(from)));
      ok = ok && chmod(to.c_str(), 0755) == 0;
    } else {
      ok = ok && symlink(from.c_str(), to.c_str()) == 0;
    }
  }
  closedir(dir);
  return ok && test_support::WriteFileBytes(folder + "/qirvo.bin", skin);
}

struct DamagedSkinCase {
  const char* name;
  // The damaged package made from the built one.
  std::string (*damage)(const std::string& package);
};

const DamagedSkinCase kDamagedSkins[] = {
    {"truncated",
     [](const std::string& p) { return p.substr(0, p.size() / 2); }},
    {"empty", [](const std::string&) { return std::string(); }},
    {"garbage index",
     [](const std::string& p) {
       std::string damaged = p;
       for (size_t i = 0; i < 8; ++i)
         damaged[i] = '\x7F';
       return damaged;
     }},
    {"garbage body",
     [](const std::string& p) {
       std::string damaged = p;
       for (size_t i = 8; i < damaged.size() / 2; ++i)
         damaged[i] = static_cast<char>(i * 131);
       return damaged;
     }},
};

// A package that describes no main window cannot be shown: the program
// ends at once, cleanly, without a window, its database whole.
TEST(ProgramFaultsScreenTest, ADamagedSkinPackageEndsTheProgramCleanly) {
  const std::string package =
      test_support::ReadFileString(FaultsBinFolder() + "/qirvo.bin");
  ASSERT_GT(package.size(), 1000u);
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  for (const DamagedSkinCase& skin : kDamagedSkins) {
    SCOPED_TRACE(skin.name);
    test_support::TempFolder folder;
    ASSERT_TRUE(
        FaultsProgramFolderWithSkin(folder.path(), skin.damage(package)));
    screen.set_program(folder.Path("Qirvo"));
    screen.Start({});
    EXPECT_EQ(0, screen.AwaitExit());
    EXPECT_EQ(0u, screen.FindWindow("qirvo_wnd_main"));
    EXPECT_EQ("ok", FaultsDatabaseIntegrity());
  }
}

// The toast over the main window (an unnamed window of the program's
// inside it, one line high); 0 while there is none.
XWindowId FaultsToastOver(ProgramOnDisplay* screen, const RECT& main) {
  for (XWindowId window : screen->Windows("qirvo_wnd_base")) {
    const RECT at = screen->Place(window);
    if (screen->WindowName(window).empty() && at.left > main.left &&
        at.right < main.right && at.top > main.top && at.bottom < main.bottom &&
        at.bottom - at.top < 100) {
      return window;
    }
  }
  return 0;
}

// Started without its browser module, the program says so in a toast over
// its window that stays over it when the window is raised and activated
// (the manager raises its frame), and the page's place says so too instead
// of staying black.
TEST(ProgramFaultsScreenTest, AMissingBrowserModuleIsSaidOverTheRaisedWindow) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  test_support::TempFolder folder;
  ASSERT_TRUE(FaultsProgramFolderWithSkin(
      folder.path(),
      test_support::ReadFileString(FaultsBinFolder() + "/qirvo.bin"),
      {"webbrowser.so"}));
  screen.set_program(folder.Path("Qirvo"));
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  const RECT main = screen.Place(window);
  XWindowId toast = 0;
  ASSERT_TRUE(test_support::PollUntil(
      [&] { return (toast = FaultsToastOver(&screen, main)) != 0; }));
  // A click on the top bar, then the manager asked to activate the window:
  // both raise its frame.
  screen.Click(main.left + 250, main.top + 30);
  Display* display = screen.display();
  XEvent activate = {};
  activate.xclient.type = ClientMessage;
  activate.xclient.window = window;
  activate.xclient.message_type =
      XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  activate.xclient.format = 32;
  activate.xclient.data.l[0] = 2;  // As a pager asks: obeyed at once.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &activate);
  XSync(display, False);
  const RECT at = screen.Place(toast);
  const int x = (at.left + at.right) / 2, y = (at.top + at.bottom) / 2;
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen.TakesClickAt(toast, x, y);
  })) << "the toast went under the raised window";
  // The page's place: text on the panel, not a black rectangle.
  const RECT page = {main.left + 260, main.top + 300, main.right - 40,
                     main.top + 420};
  int bright = 0, black = 0;
  EXPECT_TRUE(test_support::PollUntil([&] {
    bright = black = 0;
    for (uint32_t pixel : screen.Pixels(page)) {
      black += pixel == 0;
      bright += (pixel & 0xFF) > 0x90 && ((pixel >> 8) & 0xFF) > 0x90 &&
                (pixel >> 16) > 0x90;
    }
    return bright > 20 && black == 0;
  })) << bright
      << " bright and " << black << " black pixels";
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

// The built package again with its definition whole and its pictures
// damaged: every other picture cut to half its bytes, the others replaced
// by bytes of no picture format. Empty when the package cannot be read.
std::string FaultsPackageWithDamagedPictures(const std::string& path) {
  velk_ui::SkinPackage package(Utf8ToWide(path));
  velk_ui::SkinPackageWriter writer;
  int pictures = 0;
  for (const std::wstring& name : package.GetEntryNames()) {
    std::vector<uint8_t> bytes;
    if (!package.ReadEntry(name, &bytes))
      return std::string();
    if (name == velk_ui::SkinPackage::kDefinitionName) {
      bytes = velk_ui::DefinitionAsPackaged(bytes);
    } else if (++pictures % 2) {
      bytes.resize(bytes.size() / 2);
    } else {
      for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    if (!writer.AddEntry(WideToAnsi(name), std::move(bytes)))
      return std::string();
  }
  const std::vector<uint8_t> built = writer.Build();
  return pictures > 0 ? std::string(built.begin(), built.end()) : std::string();
}

// A package whose definition is whole but whose pictures are damaged still
// shows the main window (a picture that cannot be read is drawn without),
// the song a person opens plays, and the program ends cleanly.
TEST(ProgramFaultsScreenTest,
     DamagedPicturesInTheSkinStillShowAWindowThatPlays) {
  const std::string damaged =
      FaultsPackageWithDamagedPictures(FaultsBinFolder() + "/qirvo.bin");
  ASSERT_FALSE(damaged.empty());
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  test_support::TempFolder folder;
  ASSERT_TRUE(FaultsProgramFolderWithSkin(folder.path(), damaged));
  const std::string home = getenv("HOME");
  ASSERT_TRUE(test_support::WriteTone(home + "/patched.wav", 60));
  screen.set_program(folder.Path("Qirvo"));
  screen.Start({"--open", home + "/patched.wav"});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window) << screen.State();
  EXPECT_TRUE(FaultsTitleNames(&screen, window, "patched"));
  const RECT place = screen.Place(window);
  test_support::KeepScreenshot(place, screen.Pixels(place),
                               "program_damaged_pictures.png");
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", FaultsDatabaseIntegrity());
}

// The file names of the songs in list |list_id|, as the database holds
// them; empty when it cannot be read.
std::set<std::string> FaultsSongsOfList(int list_id) {
  const std::wstring wide = GetAppDataFolder() + L"qirvo.db";
  const std::string path(wide.begin(), wide.end());
  std::set<std::string> names;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    // A read that meets the program's commit waits for it: it would
    // otherwise see no songs at all.
    sqlite3_busy_timeout(db, test_support::kNoHangMs);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT s.FileName FROM PlaylistItem i JOIN "
                           "SongItem s ON s.SongId = i.SongId WHERE "
                           "i.ListId = ?",
                           -1, &query, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(query, 1, list_id);
      while (sqlite3_step(query) == SQLITE_ROW) {
        names.insert(
            reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
      }
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return names;
}

// A file manager's open of several files names them all after one --open,
// at the program's start and to the running program: the first plays, the
// others join the playing list after it and wait their turn.
TEST(ProgramFaultsScreenTest, SeveralFilesOpenedAtOnceAreAllAddedAndOnePlays) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  std::vector<std::string> songs;
  for (const char* name : {"first", "second", "third", "fourth", "fifth"}) {
    songs.push_back(folder + "/" + name + ".wav");
    ASSERT_TRUE(test_support::WriteTone(songs.back(), 60));
  }
  screen.Start({"--open", songs[0], songs[1], songs[2]});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  EXPECT_TRUE(FaultsTitleNames(&screen, window, "first"));
  std::set<std::string> listed;
  EXPECT_TRUE(test_support::PollUntil([&] {
    listed = FaultsSongsOfList(0);
    return listed.size() == 3;
  })) << listed.size()
      << " songs on the playing list";
  EXPECT_TRUE(FaultsTitleNames(&screen, window, "first"))
      << "a later file took the play: " << screen.WindowName(window);

  ASSERT_EQ(0, screen.RunAnother({"--open", songs[3], songs[4]}));
  EXPECT_TRUE(FaultsTitleNames(&screen, window, "fourth"));
  EXPECT_TRUE(test_support::PollUntil([&] {
    listed = FaultsSongsOfList(0);
    return listed.size() == 5;
  })) << listed.size()
      << " songs on the playing list";
  EXPECT_EQ(std::set<std::string>(songs.begin(), songs.end()), listed);
  EXPECT_TRUE(FaultsTitleNames(&screen, window, "fourth"))
      << screen.WindowName(window);
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", FaultsDatabaseIntegrity());
}

// The settings file's text (UTF-16LE or the code page's, both ASCII here);
// "unreadable" when a line is neither a section, a key or empty: a torn
// write.
std::string FaultsSettingsText() {
  const std::wstring wide = GetAppDataFolder() + L"qirvo.ini";
  std::string bytes =
      test_support::ReadFileString(std::string(wide.begin(), wide.end()));
  std::string text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    if (bytes.size() % 2)
      return "unreadable";
    for (size_t i = 2; i < bytes.size(); i += 2)
      text.push_back(bytes[i + 1] ? '?' : bytes[i]);
  } else {
    text = bytes;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && line[0] != '[' && line.find('=') == std::string::npos)
      return "unreadable";
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return text;
}

// The stored volume; -1 when the file does not hold one.
int FaultsStoredVolume(const std::string& settings) {
  const size_t at = settings.find("\nSoundVolume=");
  return at == std::string::npos ? -1 : atoi(settings.c_str() + at + 13);
}

// The stored play order; -1 when the file does not hold one.
int FaultsStoredPlayOrder(const std::string& settings) {
  const size_t at = settings.find("\nPlayMode=");
  return at == std::string::npos ? -1 : atoi(settings.c_str() + at + 10);
}

// Where the play bar's play order button and volume slider sit in the main
// window.
const int kFaultsPlayButtonX = 87;
const int kFaultsPlayOrderX = 705;
const int kFaultsPlayBarY = 643;
// The play button's ring, drawn in the skin's accent colour.
const int kFaultsPlayRingX = 75;
const uint32_t kFaultsAccentColor = 0x1DB9A0;
const int kFaultsVolumeLeft = 760;
const int kFaultsVolumeRight = 844;

// The first rounds' steps, one of each: a song added, the play order and
// the volume changed. Later rounds pick theirs.
const int kFaultsFirstSteps[] = {0, 2, 3};

// How many kill rounds: the first steps in CI, QIRVO_KILL_ROUNDS for the
// long form (20 or more).
int FaultsKillRounds() {
  const char* asked = getenv("QIRVO_KILL_ROUNDS");
  const int rounds = asked ? atoi(asked) : 0;
  return rounds > 0 ? rounds : static_cast<int>(std::size(kFaultsFirstSteps));
}

// Where on the volume slider a click moves the volume from |volume|: a
// seeded place at least 10 pixels from the knob, which a click would only
// take hold of.
int FaultsVolumeClickX(int volume, uint32_t seed) {
  const int width = kFaultsVolumeRight - kFaultsVolumeLeft;
  const int knob = kFaultsVolumeLeft + volume * width / 100;
  int x = kFaultsVolumeLeft + static_cast<int>(seed % 80);
  if (x > knob - 10 && x < knob + 10)
    x = kFaultsVolumeLeft + (x - kFaultsVolumeLeft + 40) % 80;
  return x;
}

// Starts, each ended by SIGKILL at a moment a seeded generator picks while
// a person adds songs, changes the play order and sets the volume: whatever
// the program had shown and stored before the kill is there after it (the
// song in the local music and the playing list, the settings in their
// file; the database commits and the settings file is saved a second after
// a change, so a kill inside that second may take the newest change, and
// only that), the database passes its integrity check and the settings file
// is whole. The first rounds take each step once and see each setting
// stored before the power goes; later ones (the long form) pick their steps
// and may cut a save short.
TEST(ProgramFaultsScreenTest, KillsAtRandomMomentsLoseNothingConfirmed) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  const std::string folder = getenv("HOME");
  // A first start and close leaves the settings with their defaults.
  screen.Start({});
  const XWindowId first = screen.AwaitMainWindow();
  ASSERT_NE(0u, first) << screen.State();
  screen.Close(first);
  ASSERT_EQ(0, screen.AwaitExit());
  int volume = FaultsStoredVolume(FaultsSettingsText());
  int order = FaultsStoredPlayOrder(FaultsSettingsText());
  ASSERT_EQ(100, volume);
  ASSERT_EQ(0, order);

  std::mt19937 random(54);
  std::set<std::string> confirmed_songs;
  int song_count = 0, settings_stored = 0;
  const int rounds = FaultsKillRounds();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The person's next step, and how long after it the power goes.
    const bool first_steps =
        round < static_cast<int>(std::size(kFaultsFirstSteps));
    const int action =
        first_steps ? kFaultsFirstSteps[round] : static_cast<int>(random() % 4);
    const int delay_ms = static_cast<int>(random() % 3000);
    const uint32_t volume_seed = random();
    const bool await_save = first_steps || random() % 2 == 0;
    std::string song;
    if (action <= 1) {
      // A file opened from a file manager starts the program with it.
      song = folder + "/song" + std::to_string(song_count++) + ".wav";
      ASSERT_TRUE(test_support::WriteTone(song, 20));
      screen.Start({"--open", song});
    } else {
      screen.Start({"--open", folder + "/song0.wav"});
    }
    const XWindowId window = screen.AwaitMainWindow();
    ASSERT_NE(0u, window) << "the program " << screen.State()
                          << " before it showed its window";
    if (action <= 1) {
      // The power goes a random while after the person saw the song.
      ASSERT_TRUE(FaultsTitleNames(&screen, window,
                                   "song" + std::to_string(song_count - 1)));
      if (await_save) {
        ASSERT_TRUE(test_support::PollUntil([&] {
          return FaultsSongsOfList(0).count(song) &&
                 FaultsSongsOfList(1).count(song);
        })) << song
            << " never reached the stored lists";
      }
    } else {
      // The play bar takes clicks once the song plays and a person sees the
      // bar drawn (a window just shown may still be starting).
      ASSERT_TRUE(FaultsTitleNames(&screen, window, "song0"));
      const RECT place = screen.Place(window);
      ASSERT_TRUE(test_support::PollUntil([&] {
        return screen.PixelAt(place.left + kFaultsPlayRingX,
                              place.top + kFaultsPlayBarY) ==
               kFaultsAccentColor;
      })) << "the play bar was never drawn";
      screen.Click(
          place.left + (action == 2 ? kFaultsPlayOrderX
                                    : FaultsVolumeClickX(volume, volume_seed)),
          place.top + kFaultsPlayBarY);
      if (await_save) {
        // The change is in the settings file before the power goes.
        ASSERT_TRUE(test_support::PollUntil([&] {
          const std::string stored = FaultsSettingsText();
          return action == 2 ? FaultsStoredPlayOrder(stored) != order
                             : FaultsStoredVolume(stored) != volume;
        })) << "the click never changed the stored "
            << (action == 2 ? "play order" : "volume");
        ++settings_stored;
      }
    }
    usleep(delay_ms * 1000);
    const std::string before = FaultsSettingsText();
    if (action <= 1) {
      const std::string name = song.substr(song.rfind('/') + 1);
      const std::string title = name.substr(0, name.size() - 4);
      if (screen.WindowName(window).find(title) != std::string::npos &&
          FaultsSongsOfList(0).count(song) &&
          FaultsSongsOfList(1).count(song)) {
        confirmed_songs.insert(song);
      }
    }
    screen.Kill();

    ASSERT_EQ("ok", FaultsDatabaseIntegrity());
    const std::string settings = FaultsSettingsText();
    ASSERT_NE("unreadable", settings);
    // A setting stored before the kill stays; a change of this round's
    // step may have been stored after the look; nothing else changes.
    const int volume_before = FaultsStoredVolume(before);
    const int order_before = FaultsStoredPlayOrder(before);
    const int volume_after = FaultsStoredVolume(settings);
    const int order_after = FaultsStoredPlayOrder(settings);
    if (volume_before != volume) {
      EXPECT_EQ(volume_before, volume_after);
    }
    if (order_before != order) {
      EXPECT_EQ(order_before, order_after);
    }
    if (action != 3) {
      EXPECT_EQ(volume, volume_after);
    }
    if (action != 2) {
      EXPECT_EQ(order, order_after);
    }
    volume = volume_after;
    order = order_after;
    const std::set<std::string> local = FaultsSongsOfList(1);
    const std::set<std::string> playing = FaultsSongsOfList(0);
    for (const std::string& kept : confirmed_songs) {
      EXPECT_EQ(1u, local.count(kept)) << kept << " left the local music";
      EXPECT_EQ(1u, playing.count(kept)) << kept << " left the playing list";
    }
  }
  fprintf(stderr,
          "%d kills: %zu songs of %d confirmed before a kill, %d settings "
          "stored; volume %d, play order %d\n",
          rounds, confirmed_songs.size(), song_count, settings_stored, volume,
          order);
  EXPECT_FALSE(confirmed_songs.empty());
}

// Finds a file whose name ends in |suffix| below |folder|; empty when none.
std::string FaultsFindFile(const std::string& folder,
                           const std::string& suffix) {
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return std::string();
  std::string found;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    const std::string path = folder + "/" + name;
    if (entry->d_type == DT_DIR) {
      found = FaultsFindFile(path, suffix);
    } else if (name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(),
                            suffix) == 0) {
      found = path;
    }
    if (!found.empty())
      break;
  }
  closedir(dir);
  return found;
}

// The lyric service answers garbage, then never, then slowly, then a lyric
// of a million lines: each song still plays, the next one the person opens
// follows at once, and the long lyric is kept and shown without a hang.
TEST(ProgramFaultsScreenTest, LyricServiceFaultsAndAMillionLineLyric) {
  service_standin::ServiceStandin standin;
  service_standin::AllServices services(&standin);
  ASSERT_TRUE(standin.Start());
  std::string lyric;
  for (int line = 0; line < 1000000; ++line) {
    char text[64];
    snprintf(text, sizeof(text), "[%02d:%02d.%02d]第%d行 line\n",
             line / 6000 % 100, line / 100 % 60, line % 100, line);
    lyric += text;
  }
  services.media.AddLyric({77, "million", "", false, lyric});
  service_standin::Fault garbage;
  garbage.kind = service_standin::FaultKind::kGarbage;
  service_standin::Fault never;
  never.kind = service_standin::FaultKind::kNeverAnswer;
  service_standin::Fault slow;
  slow.kind = service_standin::FaultKind::kDelay;
  slow.delay_ms = 5000;
  for (const service_standin::Fault& fault : {garbage, never, slow})
    standin.AddFault("/lrc/search.do", fault);

  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.SetEnvironment("QIRVO_CONNECT_TO", standin.ConnectTo());
  const std::string folder = getenv("HOME");
  const char* const kSongs[] = {"garbage", "never", "slow", "million"};
  for (const char* song : kSongs)
    ASSERT_TRUE(test_support::WriteTone(folder + "/" + song + ".wav", 60));
  screen.Start({"--open", folder + "/garbage.wav"});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  ASSERT_TRUE(FaultsTitleNames(&screen, window, "garbage"));
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kSongs[i]);
    // The song's lyric search arrived and met its fault; the next song
    // follows the person's open.
    ASSERT_TRUE(standin.WaitForRequests("/lrc/search.do", i + 1));
    ASSERT_EQ(0, screen.RunAnother(
                     {"--open", folder + "/" + kSongs[i + 1] + ".wav"}));
    EXPECT_TRUE(FaultsTitleNames(&screen, window, kSongs[i + 1]));
  }
  // The million lines arrive and are kept whole in the lyric folder, as
  // UTF-16 text. A sanitized program beside a second whole suite takes a
  // minute for them (20 s at half that load).
  ASSERT_TRUE(standin.WaitForRequests("/down", 1));
  std::string kept;
  size_t lines = 0, looked_at = 0;
  EXPECT_TRUE(test_support::PollUntil(
      [&] {
        // Read again only once the file grew: the poll must not take the
        // program's time reading tens of megabytes every few milliseconds.
        kept = FaultsFindFile(folder, ".lrc");
        struct stat status;
        if (kept.empty() || stat(kept.c_str(), &status) != 0 ||
            static_cast<size_t>(status.st_size) == looked_at) {
          return false;
        }
        const std::string stored = test_support::ReadFileString(kept);
        looked_at = stored.size();
        lines = 0;
        for (size_t i = 0; i + 1 < stored.size(); i += 2)
          lines += stored[i] == '\n' && stored[i + 1] == 0;
        return lines == 1000000;
      },
      3 * test_support::kNoHangMs))
      << kept << " holds " << lines << " lines; "
      << test_support::CommandOutput("find " + folder + " -name '*lrc*'");
  // Then the window answers the person at once: the play button pauses.
  const RECT place = screen.Place(window);
  const int button_x = place.left + kFaultsPlayButtonX;
  const int button_y = place.top + kFaultsPlayBarY;
  const uint32_t playing_look = screen.PixelAt(button_x, button_y);
  const auto clicked = std::chrono::steady_clock::now();
  screen.Click(button_x, button_y);
  EXPECT_TRUE(test_support::PollUntil(
      [&] { return screen.PixelAt(button_x, button_y) != playing_look; }));
  fprintf(stderr, "a million-line lyric: the window answered in %lld ms\n",
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - clicked)
                  .count()));
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", FaultsDatabaseIntegrity());
}

// The search box's edit in the main window: in the top bar's middle.
const int kFaultsSearchEditX = 380;
const int kFaultsSearchEditY = 28;
// Its border's top row, lit in the accent colour while it has the keyboard.
const int kFaultsSearchBorderY = 12;

// The stand-in's suggestion service answers garbage, 500, never and slowly
// while a person types, and the search page itself never comes: the box
// takes every key, Return searches the whole text, and the window closed
// then ends the program at once, its database whole.
TEST(ProgramFaultsScreenTest, AServiceFailingDuringASearchLeavesTheBoxWorking) {
  service_standin::ServiceStandin standin;
  service_standin::AllServices services(&standin);
  ASSERT_TRUE(standin.Start() && standin.StartWebProxy());
  const service_standin::FaultKind kinds[] = {
      service_standin::FaultKind::kGarbage,
      service_standin::FaultKind::kStatus500,
      service_standin::FaultKind::kNeverAnswer,
      service_standin::FaultKind::kDelay};
  for (service_standin::FaultKind kind : kinds) {
    service_standin::Fault fault;
    fault.kind = kind;
    fault.delay_ms = 5000;
    standin.AddFault("/search/associate", fault);
  }
  service_standin::Fault never;
  never.kind = service_standin::FaultKind::kNeverAnswer;
  standin.AddFault("/search_single.html", never);

  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.SetEnvironment("QIRVO_CONNECT_TO", standin.ConnectTo());
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window) << screen.State();
  const RECT place = screen.Place(window);
  screen.Click(place.left + kFaultsSearchEditX, place.top + kFaultsSearchEditY);
  // A person types once the box shows it has the keyboard (its border lit):
  // a window just shown may still be starting, and a key sent before the
  // click was handled goes elsewhere.
  ASSERT_TRUE(test_support::PollUntil([&] {
    return screen.PixelAt(place.left + kFaultsSearchEditX,
                          place.top + kFaultsSearchBorderY) ==
           kFaultsAccentColor;
  })) << "the search box never took the keyboard";
  // A key at a time, each after the suggestions asked for the text so far
  // met their fault.
  const std::string typed = "abcd";
  for (size_t i = 0; i < typed.size(); ++i) {
    screen.Type(typed.substr(i, 1));
    ASSERT_TRUE(standin.WaitForRequests("/search/associate", i + 1))
        << "no suggestions asked for after key " << i;
  }
  screen.Chord({XK_Return});
  if (!standin.WaitForRequests("/search_single.html", 1)) {
    // What the window showed tells whether Return reached the box.
    test_support::KeepScreenshot(place, screen.Pixels(place),
                                 "program_faults_search_not_sent.png");
    FAIL() << "no search after Return";
  }
  std::string asked;
  for (const service_standin::RecordedRequest& request : standin.requests()) {
    if (request.path == "/search_single.html")
      asked = service_standin::Param(request.params, "q");
  }
  EXPECT_EQ(typed, asked);
  const auto closed = std::chrono::steady_clock::now();
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  fprintf(stderr,
          "closed during a search that never answers: ended in %lld ms\n",
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - closed)
                  .count()));
  EXPECT_EQ("ok", FaultsDatabaseIntegrity());
}

// A lyric of a million lines (some 48 MB as the program stores it) arrives
// while the program may write no file beyond 16 MB, as on a disk that fills:
// the program goes on, the lyric already kept under that name stays whole,
// no half file is left, and nothing else is lost.
TEST(ProgramFaultsScreenTest, ADiskThatFillsWhileALyricIsSavedKeepsTheOldOne) {
  service_standin::ServiceStandin standin;
  service_standin::AllServices services(&standin);
  ASSERT_TRUE(standin.Start());
  std::string lyric;
  for (int line = 0; line < 1000000; ++line)
    lyric += "[00:01.00]一行 line " + std::to_string(line) + "\n";
  services.media.AddLyric({77, "million", "", false, lyric});

  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.SetEnvironment("QIRVO_CONNECT_TO", standin.ConnectTo());
  screen.set_file_size_limit(16 << 20);
  const std::string folder = getenv("HOME");
  const std::string lyrics = folder + "/Qirvo/Temp/Lyric";
  ASSERT_EQ(0, system(("mkdir -p '" + lyrics + "'").c_str()));
  const std::string old_lyric = std::string(
      "\xFF\xFE[\0"
      "0\0",
      6);
  ASSERT_TRUE(
      test_support::WriteFileBytes(lyrics + "/-million-77.lrc", old_lyric));
  ASSERT_TRUE(test_support::WriteTone(folder + "/million.wav", 60));
  ASSERT_TRUE(test_support::WriteTone(folder + "/after.wav", 60));
  test_support::FolderWatch lyric_folder(lyrics);

  screen.Start({"--open", folder + "/million.wav"});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  ASSERT_TRUE(standin.WaitForRequests("/down", 1));
  // The program goes on: the next song a person opens plays.
  ASSERT_EQ(0, screen.RunAnother({"--open", folder + "/after.wav"}));
  EXPECT_TRUE(FaultsTitleNames(&screen, window, "after"));
  EXPECT_TRUE(screen.running());
  // The files tell only once the save gave up: the request's arrival and
  // the next song's title come first on a loaded machine, while the save
  // may still be writing its temporary file (a minute for the sanitized
  // program beside a second suite).
  EXPECT_TRUE(lyric_folder.AwaitGone("-million-77.lrc.tmp",
                                     3 * test_support::kNoHangMs))
      << "the lyric's save never ended";
  EXPECT_EQ(old_lyric,
            test_support::ReadFileString(lyrics + "/-million-77.lrc"));
  EXPECT_EQ("", FaultsFindFile(lyrics, ".tmp"));
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
  EXPECT_EQ("ok", FaultsDatabaseIntegrity());
}

}  // namespace
