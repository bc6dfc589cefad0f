// Online songs in the whole program under a person's hands while the
// services and the disk fail: a song played from the library's page whose
// service breaks off mid-song, and a download started from the current
// song's strip onto a disk that is full. The person gets a clear message
// or a skipped song, never a hang, no download counted finished that is
// not whole, and the download resumes once the disk has room again.

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "day_of_use/day_of_use.h"
#include "gtest/gtest.h"
#include "service_standin/all_services.h"
#include "service_standin/service_standin.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/program_world.h"
#include "support/screenshot.h"
#include "support/tone_file.h"

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// Where things stand in the main window (the skin's 1000 x 680 layout):
// the library page and its song rows (48 pixels down, 41 apart, the play
// button at the left end), its play-all button, the navigation's nodes,
// the current song strip's margin and its download button (shown while the
// pointer is over the strip), and the download page's tab of running
// downloads and its start-all button.
const RECT kOnlinePageRect = {220, 104, 999, 608};
const POINT kOnlinePageFirstPlay = {260, 172};
const int kOnlinePageRowStep = 41;
const POINT kOnlinePagePlayAll = {254, 245};
const POINT kOnlineDownloadsNode = {110, 253};
const POINT kOnlineStripMargin = {40, 560};
const POINT kOnlineStripDownload = {174, 585};
const POINT kOnlineRunningTab = {368, 80};
const POINT kOnlineStartAll = {444, 80};
// The online songs the tests add after the catalogue's.
const int64_t kFarMusicId = 5001;
const int64_t kNearMusicId = 5002;
// The statistics' counts of downloads added and completed.
const int kOnlineStatDownloadAdded = 0xE2;
const int kOnlineStatDownloadDone = 0xE3;

// The stand-in serves |name| as online song |music_id|, its bytes at
// "/files/<file>"; the library page lists it after the catalogue's songs.
std::string ServeOnlineSong(test_support::ProgramWorld* world,
                            int64_t music_id,
                            const std::string& name,
                            const std::string& file) {
  const std::string bytes =
      test_support::Mp3ToneBytes(getenv("HOME"), file, 30);
  service_standin::Song song;
  song.music_id = music_id;
  song.name = name;
  song.singer = "Online Singer";
  service_standin::SongUrl url;
  url.file = file + ".mp3";
  url.duration = "00:30";
  song.url_list = {url};
  song.audition_list = {url};
  world->standin().AddSong(song);
  world->standin().AddFile("/files/" + file + ".mp3", bytes);
  return bytes;
}

void OnlineShot(ProgramOnDisplay* screen, const std::string& name) {
  const RECT area = {0, 0, 1280, 800};
  test_support::KeepScreenshot(area, screen->Pixels(area),
                               "program_online_" + name + ".png");
}

// The library page drew its rows: many colours, not one blank area. The
// first page loads the web engine and starts its processes: a program's
// start, not a wait, on a loaded machine.
bool AwaitOnlinePage(ProgramOnDisplay* screen, XWindowId window) {
  return test_support::PollUntil(
      [&] {
        const RECT place = screen->Place(window);
        const RECT page = {place.left + kOnlinePageRect.left,
                           place.top + kOnlinePageRect.top,
                           place.left + kOnlinePageRect.right,
                           place.top + kOnlinePageRect.bottom};
        const std::vector<uint32_t> pixels = screen->Pixels(page);
        return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 8;
      },
      test_support::kProgramNoHangMs);
}

bool AwaitTitleNames(ProgramOnDisplay* screen,
                     XWindowId window,
                     const std::string& song) {
  return test_support::PollUntil([&] {
    return screen->WindowName(window).find(song) != std::string::npos;
  });
}

// Waits until the program's log, as the log viewer got it, holds |text|.
bool AwaitLogged(test_support::ProgramWorld* world, const std::string& text) {
  return test_support::PollUntil([&] {
    for (const auto& line : world->log()) {
      if (line.text.find(text) != std::string::npos)
        return true;
    }
    return false;
  });
}

// Prints the program's log when the test failed, however it ended.
class OnlineLogOnFailure {
 public:
  explicit OnlineLogOnFailure(test_support::ProgramWorld* world)
      : world_(world) {}
  ~OnlineLogOnFailure() {
    if (!::testing::Test::HasFailure())
      return;
    for (const auto& line : world_->log())
      printf("log %d %s\n", line.level, line.text.c_str());
  }

 private:
  test_support::ProgramWorld* const world_;
};

// Clicks |at| of the main window and waits until |area| of it changed:
// the page or tab asked for is drawn.
bool ClickAndAwaitChange(ProgramOnDisplay* screen,
                         XWindowId window,
                         const POINT& at,
                         const RECT& area) {
  const RECT place = screen->Place(window);
  const RECT watched = {place.left + area.left, place.top + area.top,
                        place.left + area.right, place.top + area.bottom};
  const std::vector<uint32_t> before = screen->Pixels(watched);
  screen->Click(place.left + at.x, place.top + at.y);
  return test_support::PollUntil(
      [&] { return screen->Pixels(watched) != before; });
}

// The person downloads the playing song from the current song strip while
// the disk is full (the download's file takes no byte: ENOSPC). The
// download page shows it failed among the running ones; nothing is counted
// finished and no file of the song's name is left. With room again, the
// page's start-all finishes it, whole.
TEST(ProgramDownloadsScreenTest, ADownloadOntoAFullDiskFailsThenResumesWhole) {
  test_support::ProgramWorld world;
  std::string why;
  if (!world.Start("", &why))
    GTEST_SKIP() << why;
  const std::string home = getenv("HOME");
  const std::string bytes =
      ServeOnlineSong(&world, kFarMusicId, "Faraway", "far");
  ASSERT_GT(bytes.size(), 100000u);
  const std::string folder = home + "/Qirvo";
  const std::string partial = folder + "/5001.qirvo.dl!";
  const std::string finished = folder + "/Online Singer - Faraway.mp3";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ASSERT_EQ(0, symlink("/dev/full", partial.c_str()));

  OnlineLogOnFailure log(&world);
  day_of_use::DayOfUse day(&world, home, "");
  ASSERT_TRUE(day.Start().ok());
  ProgramOnDisplay& screen = world.screen();
  const XWindowId window = screen.FindWindow("qirvo_wnd_main");
  ASSERT_NE(0u, window);
  ASSERT_TRUE(AwaitOnlinePage(&screen, window));
  const RECT place = screen.Place(window);
  auto click = [&](const POINT& at) {
    screen.Click(place.left + at.x, place.top + at.y);
  };
  click({kOnlinePageFirstPlay.x,
         kOnlinePageFirstPlay.y +
             kOnlinePageRowStep * world.standin().SongRow(kFarMusicId)});
  ASSERT_TRUE(AwaitTitleNames(&screen, window, "Faraway"));
  // The strip's buttons come with the pointer.
  screen.MoveTo(place.left + kOnlineStripMargin.x,
                place.top + kOnlineStripMargin.y);
  const RECT button = {place.left + kOnlineStripDownload.x - 8,
                       place.top + kOnlineStripDownload.y - 8,
                       place.left + kOnlineStripDownload.x + 8,
                       place.top + kOnlineStripDownload.y + 8};
  const std::vector<uint32_t> hidden = screen.Pixels(button);
  screen.MoveTo(place.left + kOnlineStripDownload.x,
                place.top + kOnlineStripDownload.y);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return screen.Pixels(button) != hidden;
  })) << "the strip's download button never showed";
  click(kOnlineStripDownload);
  ASSERT_TRUE(world.AwaitStat(kOnlineStatDownloadAdded, 1));
  ASSERT_TRUE(AwaitLogged(&world, "下载结束"));
  ASSERT_TRUE(ClickAndAwaitChange(&screen, window, kOnlineDownloadsNode,
                                  kOnlinePageRect))
      << "the download page never showed";
  // The running tab's tools come with it.
  ASSERT_TRUE(
      ClickAndAwaitChange(&screen, window, kOnlineRunningTab,
                          {kOnlineStartAll.x - 10, kOnlineStartAll.y - 10,
                           kOnlineStartAll.x + 10, kOnlineStartAll.y + 10}))
      << "the running downloads never showed";
  OnlineShot(&screen, "download_failed");
  EXPECT_EQ(0, world.StatTotal(kOnlineStatDownloadDone));
  struct stat info;
  EXPECT_NE(0, stat(finished.c_str(), &info)) << "a file of the song's name";

  // Room again: start all.
  ASSERT_EQ(0, unlink(partial.c_str()));
  click(kOnlineStartAll);
  ASSERT_TRUE(world.AwaitStat(kOnlineStatDownloadDone, 1))
      << "the download never finished once the disk had room";
  EXPECT_TRUE(bytes == test_support::ReadFileString(finished))
      << "the finished file is not the song";
  EXPECT_NE(0, lstat(partial.c_str(), &info)) << "the partial file stayed";
  OnlineShot(&screen, "download_resumed");
  ASSERT_TRUE(day.Quit().ok());
}

// The service breaks off the song being played a third of the way and
// then answers every retry with an error: the person hears the first part,
// then the program leaves the song for the next of the playing list
// instead of waiting on it; nothing hangs and the program quits cleanly.
TEST(ProgramDownloadsScreenTest, AServiceFailingMidSongSkipsToTheNextSong) {
  test_support::ProgramWorld world;
  std::string why;
  if (!world.Start("", &why))
    GTEST_SKIP() << why;
  const std::string home = getenv("HOME");
  const std::string cut =
      ServeOnlineSong(&world, kFarMusicId, "Faraway", "far");
  ServeOnlineSong(&world, kNearMusicId, "Nearby", "near");
  ASSERT_GT(cut.size(), 100000u);
  // A second of sound takes 16 KB; the song arrives four times as fast.
  world.standin().SetFilePacing(64 * 1024);
  service_standin::Fault broken;
  broken.kind = service_standin::FaultKind::kCutBody;
  broken.cut_at = cut.size() / 3;
  world.standin().AddFault("/files/far.mp3", broken);
  service_standin::Fault error;
  error.kind = service_standin::FaultKind::kStatus500;
  for (int retry = 0; retry < 50; ++retry)
    world.standin().AddFault("/files/far.mp3", error);

  OnlineLogOnFailure log(&world);
  day_of_use::DayOfUse day(&world, home, "");
  ASSERT_TRUE(day.Start().ok());
  ProgramOnDisplay& screen = world.screen();
  const XWindowId window = screen.FindWindow("qirvo_wnd_main");
  ASSERT_NE(0u, window);
  ASSERT_TRUE(AwaitOnlinePage(&screen, window));
  const RECT place = screen.Place(window);
  // Nearby first, then Faraway: both in the playing list.
  auto play_row = [&](int64_t music_id) {
    screen.Click(place.left + kOnlinePageFirstPlay.x,
                 place.top + kOnlinePageFirstPlay.y +
                     kOnlinePageRowStep * world.standin().SongRow(music_id));
  };
  play_row(kNearMusicId);
  ASSERT_TRUE(AwaitTitleNames(&screen, window, "Nearby"));
  play_row(kFarMusicId);
  ASSERT_TRUE(AwaitTitleNames(&screen, window, "Faraway"));
  OnlineShot(&screen, "mid_song_playing");
  ASSERT_TRUE(world.standin().WaitForRequests("/files/far.mp3", 2))
      << "the broken song was never asked for again";
  // Whole, the song would play 30 s; cut, it is left well before for the
  // list's next, which comes round to Nearby.
  EXPECT_TRUE(test_support::PollUntil(
      [&] {
        return screen.WindowName(window).find("Nearby") != std::string::npos;
      },
      25000))
      << "the program stayed on the broken song: " << screen.WindowName(window);
  OnlineShot(&screen, "mid_song_failed");
  ASSERT_TRUE(day.Quit().ok());
}

}  // namespace
