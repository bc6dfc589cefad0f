// A person's day with the program, in a few minutes: under a window
// manager on a virtual display, with the web services' stand-in and the
// desktop's file chooser, the person imports a library of a few thousand
// songs, searches it and plays from the local list, the playing list and the
// favourites, pauses, seeks, changes the play order, drags a song to the
// favourites, shows the desktop lyric, goes to the mini player and back,
// looks through every settings page and quits. What was played is heard in
// the capture output and counted in order, and the database is whole at the
// end; the sanitizers watch the program all day.

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "day_of_use/day_of_use.h"
#include "gtest/gtest.h"

namespace {

// Skips the test, naming the steps skipped, once its checks passed.
#define SKIP_NAMING(skipped)                       \
  do {                                             \
    if (!(skipped).empty()) {                      \
      std::string reasons;                         \
      for (const std::string& reason : (skipped))  \
        reasons += "\n  " + reason;                \
      GTEST_SKIP() << "steps skipped:" << reasons; \
    }                                              \
  } while (0)

// The day's steps in order; each skip is kept with its reason, each other
// outcome must be done.
class DayOfUseSteps {
 public:
  bool Run(const char* name, const day_of_use::Outcome& outcome) {
    // Each step's end, from the test's start: a day that runs long on a
    // loaded machine says where its time went.
    const auto now = std::chrono::steady_clock::now();
    printf("step %s: %s at %.1f s\n", name,
           outcome.kind == day_of_use::Outcome::kDone ? "done" : "not done",
           std::chrono::duration<double>(now - begun_).count());
    if (outcome.kind == day_of_use::Outcome::kSkipped)
      skipped.push_back(std::string(name) + ": " + outcome.detail);
    else
      EXPECT_EQ(day_of_use::Outcome::kDone, outcome.kind)
          << name << ": " << outcome.detail;
    return outcome.kind == day_of_use::Outcome::kDone;
  }
  std::vector<std::string> skipped;

 private:
  const std::chrono::steady_clock::time_point begun_ =
      std::chrono::steady_clock::now();
};

// A click is answered within this while an import runs (a sanitized
// program on a loaded machine).
const int kDayClickBoundMs = 3000;

void PrintDayLog(test_support::ProgramWorld* world) {
  for (const auto& line : world->log())
    printf("log %d %s\n", line.level, line.text.c_str());
}

// The program started in a world of its own for the day; its log is
// printed when a check failed.
class DayOfUseScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!world_.Start("", &why))
      GTEST_SKIP() << why;
    const char* shots = getenv("QIRVO_SCREENSHOT_DIR");
    day_ = std::make_unique<day_of_use::DayOfUse>(&world_, getenv("HOME"),
                                                  shots ? shots : "");
  }
  void TearDown() override {
    if (HasFailure())
      PrintDayLog(&world_);
  }

  test_support::ProgramWorld world_;
  std::unique_ptr<day_of_use::DayOfUse> day_;
};

// Songs opened from a file manager, played, paused, sought, the play
// order changed, the desktop lyric shown, the mini player and back.
TEST_F(DayOfUseScreenTest, APersonsDayEndsWithEverythingPlayedAndKept) {
  day_of_use::DayOfUse& day = *day_;
  ASSERT_TRUE(day.MakeLibrary(0, 3, 40));
  DayOfUseSteps steps;
  ASSERT_TRUE(steps.Run("start", day.Start()));
  steps.Run("open from the command line", day.OpenFromTheCommandLine(1));
  steps.Run("pause and resume", day.PauseAndResume());
  steps.Run("seek", day.SeekNearTheEnd());
  steps.Run("play order", day.ChangePlayOrder());
  steps.Run("desktop lyric", day.ShowDesktopLyric());
  steps.Run("mini player", day.MiniModeAndBack());
  ASSERT_TRUE(steps.Run("quit", day.Quit()));
  EXPECT_EQ("", day.PlayEventsInOrder());
  SKIP_NAMING(steps.skipped);
}

// The rest of the day: every settings page, an account logged in and out,
// an online song downloaded, a song played from the playing list. (Two
// tests, so that each ends well within its time on a loaded machine.)
TEST_F(DayOfUseScreenTest, SettingsAnAccountADownloadAndThePlayingList) {
  day_of_use::DayOfUse& day = *day_;
  ASSERT_TRUE(day.MakeLibrary(0, 3, 40));
  DayOfUseSteps steps;
  ASSERT_TRUE(steps.Run("start", day.Start()));
  steps.Run("open from the command line", day.OpenFromTheCommandLine(1));
  steps.Run("settings", day.OpenEverySettingsPage());
  steps.Run("log in and out", day.LogInAndOut());
  steps.Run("download", day.DownloadFromTheService());
  // Last: the pop-up may stay over everything once it played a song.
  steps.Run("playing list", day.PlayFromPlayingList(0));
  ASSERT_TRUE(steps.Run("quit", day.Quit()));
  EXPECT_EQ("", day.PlayEventsInOrder());
  SKIP_NAMING(steps.skipped);
}

// A downloaded song whose file the person deleted is downloaded again
// from the current song strip: the second download is added, finishes,
// and leaves the song's file whole.
TEST_F(DayOfUseScreenTest, ADownloadDeletedIsDownloadedAgain) {
  day_of_use::DayOfUse& day = *day_;
  ASSERT_TRUE(day.MakeLibrary(0, 1, 40));
  DayOfUseSteps steps;
  ASSERT_TRUE(steps.Run("start", day.Start()));
  if (steps.Run("download", day.DownloadFromTheService()))
    steps.Run("download again", day.DownloadFromTheService());
  ASSERT_TRUE(steps.Run("quit", day.Quit()));
  SKIP_NAMING(steps.skipped);
}

// A library of a few thousand songs imported through the desktop's folder
// chooser, searched, played, and a song dragged to the favourites.
TEST_F(DayOfUseScreenTest, ALibraryOfThousandsIsImportedSearchedAndKept) {
  day_of_use::DayOfUse& day = *day_;
  ASSERT_TRUE(day.MakeLibrary(2000, 6, 40));
  DayOfUseSteps steps;
  ASSERT_TRUE(steps.Run("start", day.Start()));
  if (steps.Run("import", day.ImportLibrary())) {
    if (steps.Run("drag to the favourites", day.DragToFavourites(0)))
      steps.Run("play the favourites", day.PlayFromFavourites(0));
    steps.Run("search and play", day.SearchAndPlay("Daybreak"));
  }
  ASSERT_TRUE(steps.Run("quit", day.Quit()));
  EXPECT_EQ("", day.PlayEventsInOrder());
  SKIP_NAMING(steps.skipped);
}

// While a few thousand songs come in through the folder chooser, a click
// on the favourites is answered within a person's patience: the import's
// work never keeps the window from the person's input. The person then
// quits amid the import: the program ends cleanly, its database whole.
TEST_F(DayOfUseScreenTest, AClickDuringABigImportIsAnsweredAtOnce) {
  day_of_use::DayOfUse& day = *day_;
  ASSERT_TRUE(day.MakeLibrary(3000, 0, 0));
  DayOfUseSteps steps;
  ASSERT_TRUE(steps.Run("start", day.Start()));
  double answered_ms = -1;
  steps.Run("click during the import",
            day.ClickDuringImport(kDayClickBoundMs, &answered_ms));
  printf("the click was answered in %.0f ms\n", answered_ms);
  ASSERT_TRUE(steps.Run("quit", day.Quit()));
  SKIP_NAMING(steps.skipped);
}

}  // namespace
