// The program under faults a person meets: a song file that vanishes while
// the program plays its list, a damaged skin package beside the program.
// Each time the person gets a skipped song or a clear message, never a hang
// or a crash, and nothing confirmed is lost.

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/temp_folder.h"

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

// The program's folder again in |folder|: the program itself linked (its
// folder is where it looks for its modules and skin), every other file a
// link to the built one, and |skin| as its skin package.
bool FaultsProgramFolderWithSkin(const std::string& folder,
                                 const std::string& skin) {
  const std::string bin = FaultsBinFolder();
  DIR* dir = opendir(bin.c_str());
  if (!dir)
    return false;
  bool ok = true;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "qirvo.bin")
      continue;
    const std::string from = bin + "/" + name, to = folder + "/" + name;
    // The program finds its folder through its own path: a hard link, or a
    // copy on another file system.
    if (name == "Qirvo") {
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

}  // namespace
