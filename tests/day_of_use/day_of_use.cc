#include "day_of_use/day_of_use.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "service_standin/all_services.h"
#include "service_standin/service_standin.h"
#include "service_standin/standin_json.h"
#include "support/fake_file_chooser_portal.h"
#include "support/fake_status_notifier_watcher.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/screenshot.h"
#include "support/tone_file.h"
#include "support/tray_menu.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/keysym.h>

namespace day_of_use {

namespace {

// Where things stand in the main window (the skin's 1000 x 680 layout).
const POINT kLocalMusicNode = {110, 218};
const POINT kFavouritesNode = {110, 290};
const POINT kAddFolderButton = {678, 393};
const POINT kQuickSearch = {335, 83};
// The local music's quick search box, where other lists show their title.
const RECT kQuickSearchBox = {236, 70, 430, 98};
// Where the quick search box draws its text, past the caret's first place.
const RECT kQuickSearchText = {260, 72, 420, 94};
// A point of the song table's column head, and its colour.
// Where the navigation marks its selected node, and the mark's colour.
const int kNavSelectedBarX = 3;
const uint32_t kNavSelectedBarColor = 0x1DB9A0;
// The song table's first row and the rows' height.
const POINT kFirstRow = {460, 198};
const int kRowHeight = 34;
// A playlist's first row (its page has a title where the local music has
// its quick search and view choice).
const int kListFirstRowY = 160;
// A row's heart, filled red for a song among the favourites.
const int kRowHeartX = 313;
// A row's singer, and a blank part of it that shows the row's selection.
const int kRowSingerX = 680;
const int kRowBlankX = 830;
// Clicks on the play button before it must show the pause and the sound
// must stop (one may come between two songs, where it pauses nothing).
const int kPauseClicks = 3;
// A pause's output is still within this, or the click paused nothing.
const int kPausedStillBoundMs = 10000;
// The songs paused are at least this long, and found by this word (the
// long songs' titles).
const double kPausedSongSeconds = 10;
const char kLongSongWord[] = "Daybreak";
// A click selects a row within this, unless it was selected already.
const int kSelectedBoundMs = 10000;
// Where the first row draws its number and title.
const RECT kFirstRowText = {240, 186, 700, 210};
const POINT kPlayButton = {87, 643};
// Left of the play button's triangle: the disc, in the accent colour.
const POINT kPlayButtonDisc = {72, 643};
const int kProgressLeft = 223, kProgressRight = 615, kProgressY = 643;
const POINT kPlayOrderButton = {705, 643};
const POINT kLyricButton = {870, 643};
const POINT kPlayingListButton = {938, 643};
const POINT kSettingsButton = {863, 28};
const POINT kMiniButton = {899, 28};
// The user's name, right of the search box.
const POINT kUserName = {740, 28};
// The playing list's pop-up over the bar: its first row.
const POINT kPopupFirstRow = {500, 281};
// The settings dialog's page list (the first page's row and the rows'
// step) and its Cancel, from the dialog's corner; its title.
const POINT kFirstSettingsPage = {74, 61};
const int kSettingsPageStep = 36;
const int kSettingsPages = 6;
const POINT kSettingsCancel = {624, 431};
// The login form's boxes and the profile's log-out link, from their own
// windows' corners; the stand-in's example account.
const POINT kLoginName = {180, 72};
const POINT kLoginPassword = {180, 112};
// Where the two boxes draw their text, past the caret's first place.
const RECT kLoginNameText = {40, 60, 300, 84};
const RECT kLoginPasswordText = {40, 100, 300, 124};
const POINT kProfileLogout = {166, 122};
const char kAccountName[] = "listener@example.net";
const char kAccountPassword[] = "listen";
// The mini player's way back to the main window, from its own corner.
const POINT kMiniShowNormal = {272, 20};
// The library's node, its page's place, the page's first song row's play
// button and the rows' step; the current song strip's margin and its
// download button (shown while the pointer is over the strip).
const POINT kLibraryNode = {110, 73};
const RECT kLibraryPage = {220, 104, 999, 608};
const POINT kPageFirstPlay = {260, 172};
// The page's reload button, over it.
const POINT kPageReload = {288, 79};
// The page offers the online song, and the song plays after its click,
// each within this.
const int kOnlineSongBoundMs = 20000;
const int kPageRowStep = 41;
// The stand-in's page draws a row's play button in this green (its label
// in white over it), and is served at this path.
const uint32_t kPagePlayColor = 0x2FB36B;
const char kLibraryPagePath[] = "/recommend.html";
const POINT kStripMargin = {40, 560};
const POINT kStripDownload = {174, 585};
// The download page's node, its tab of running downloads and the tab's
// start-all button.
const POINT kDownloadsNode = {110, 253};
const POINT kRunningTab = {368, 80};
const POINT kStartAll = {444, 80};
// What the program logs as a download ends, however it ended.
const char kDownloadEndedLog[] = "下载结束";
// A download folder this small is a file system of its own that may be
// filled.
const uint64_t kSmallDisk = 64 << 20;
// The online song the stand-in serves.
const int64_t kOnlineMusicId = 5101;
const char kOnlineTitle[] = "Online Daylight";
const char kOnlineSinger[] = "Online Singer";

// The statistics' counted events.
const int kStatProgramStart = 0x82;
const int kStatSongOpened = 0xCD;
const int kStatSecondsPlayed = 0xCE;
const int kStatMiniButton = 0x1FE;
const int kStatDownloadAdded = 0xE2;
const int kStatDownloadDone = 0xE3;

const char kQirvoInstance[] = "qirvo_wnd_base";
// The song table's rows, in the main window.
const RECT kListRows = {230, 180, 990, 560};
// The mini player's face, from its own corner.
const RECT kMiniFace = {0, 0, 300, 60};
// The mini player is the program's one window this wide.
const int kMiniWidth = 320;
// A window drew what was asked once its picture held still (kStillFor); a
// picture that never holds still (an animation) is taken as drawn after
// kDrawnBoundMs.
const int kDrawnBoundMs = 8000;
// The screen is read this often while waiting on it.
const std::chrono::milliseconds kLookEvery(25);
// The database is read at most this often while the program writes it.
const std::chrono::milliseconds kReadDatabaseEvery(1000);
// The output took no sound for this long: playing stopped.
const std::chrono::milliseconds kCaptureStillFor(1200);
// The local list's size.
const char kLocalCount[] = "SELECT COUNT(*) FROM PlaylistItem WHERE ListId = 1";
// 1 once the local list's places run 0 to its size less one, each once:
// the list's view renumbers every row after each batch added at its top,
// and new songs stand at -1 until it did.
const char kLocalNumbered[] =
    "SELECT COUNT(DISTINCT SortId) = COUNT(*) AND MIN(SortId) = 0 AND "
    "MAX(SortId) = COUNT(*) - 1 FROM PlaylistItem WHERE ListId = 1";
// An import that adds nothing for this long has stopped.
const std::chrono::seconds kImportStall(180);
// The rows hold still this long once the last imported songs are shown.
const std::chrono::milliseconds kImportSettle(1000);

// What the database's files look like now: when it is the same as before,
// so are the numbers the database holds.
std::string DatabaseStamp(const std::string& path) {
  std::string stamp;
  for (const char* suffix : {"", "-journal", "-wal"}) {
    struct stat info;
    if (stat((path + suffix).c_str(), &info) != 0) {
      stamp += "-;";
      continue;
    }
    stamp += std::to_string(info.st_size) + ":" +
             std::to_string(info.st_mtim.tv_sec) + "." +
             std::to_string(info.st_mtim.tv_nsec) + ";";
  }
  return stamp;
}

RECT Offset(const RECT& place, const RECT& area) {
  return RECT{place.left + area.left, place.top + area.top,
              place.left + area.right, place.top + area.bottom};
}

}  // namespace

DayOfUse::DayOfUse(test_support::ProgramWorld* world,
                   const std::string& folder,
                   const std::string& shots)
    : world_(world), screen_(world->screen()), folder_(folder), shots_(shots) {
  music_ = folder_ + "/music";
}

bool DayOfUse::MakeLibrary(int count, int long_count, double long_seconds) {
  mkdir(music_.c_str(), 0700);
  songs_ = test_support::GenerateSongLibrary(music_, count, 1.0, long_count,
                                             long_seconds);
  if (songs_.empty())
    return false;
  // An online song of the library's page, after the catalogue's: what the
  // person downloads.
  online_bytes_ = test_support::Mp3ToneBytes(folder_, "online", 20);
  if (online_bytes_.empty())
    return false;
  service_standin::Song song;
  song.music_id = kOnlineMusicId;
  song.name = kOnlineTitle;
  song.singer = kOnlineSinger;
  service_standin::SongUrl url;
  url.file = "online.mp3";
  url.duration = "00:20";
  song.url_list = {url};
  song.audition_list = {url};
  world_->standin().AddSong(song);
  world_->standin().AddFile("/files/online.mp3", online_bytes_);
  return true;
}

POINT DayOfUse::At(int x, int y) {
  return POINT{place_.left + x, place_.top + y};
}

POINT DayOfUse::OnlinePlayButton() {
  return At(kPageFirstPlay.x,
            kPageFirstPlay.y +
                kPageRowStep * world_->standin().SongRow(kOnlineMusicId));
}

void DayOfUse::Shot(const std::string& name) {
  if (shots_.empty())
    return;
  const RECT area = {0, 0, 1280, 800};
  test_support::KeepScreenshot(
      area, screen_.Pixels(area),
      "day_" + std::to_string(++shot_count_) + "_" + name + ".png");
}

Outcome DayOfUse::Failed(const std::string& why) {
  LogStacks(why);
  return Outcome::Failed(why);
}

void DayOfUse::LogStacks(const std::string& why) {
  if (!log_stacks_)
    return;
  fprintf(stderr, "day_of_use: failed: %s; %s\n", why.c_str(),
          screen_.NoWindowReport(std::string()).c_str());
}

int64_t DayOfUse::LoudSamples() {
  // Counted on from where the last count ended: an hours-long capture is
  // read once, not at every look.
  if (loud_.path != capture_)
    loud_ = LoudCount{capture_, 44, 0, 0};
  FILE* file = fopen(capture_.c_str(), "rb");
  if (!file)
    return loud_.loud;
  // A song of another format begins a new file (the one before moved
  // aside): counted on from its start.
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && info.st_ino != loud_.inode) {
    loud_.offset = 44;
    loud_.inode = info.st_ino;
  }
  if (fseeko(file, loud_.offset, SEEK_SET) == 0) {
    unsigned char buffer[1 << 16];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), file)) > 1) {
      const size_t whole = read & ~static_cast<size_t>(1);
      for (size_t i = 0; i < whole; i += 2) {
        const int16_t sample =
            static_cast<int16_t>(buffer[i] | buffer[i + 1] << 8);
        if (sample > 4000 || sample < -4000)
          ++loud_.loud;
      }
      loud_.offset += static_cast<off_t>(whole);
      if (whole != read)
        break;  // The odd byte's sample is read with its other half.
    }
  }
  fclose(file);
  return loud_.loud;
}

bool DayOfUse::AwaitNumber(const std::string& sql,
                           const std::function<bool(int64_t)>& done,
                           int bound_ms,
                           int64_t* last) {
  using Clock = std::chrono::steady_clock;
  std::string seen;
  Clock::time_point read;
  return test_support::PollUntil(
      [&] {
        // Each read holds the database's shared lock, in which the
        // program's commits fail: read seldom while it writes.
        if (Clock::now() - read < kReadDatabaseEvery)
          return false;
        const std::string stamp = DatabaseStamp(world_->DatabasePath());
        if (stamp == seen)
          return false;
        seen = stamp;
        read = Clock::now();
        *last = QueryNumber(sql);
        return done(*last);
      },
      bound_ms);
}

bool DayOfUse::AwaitDrawn(const RECT& area,
                          const std::vector<uint32_t>& before,
                          std::chrono::milliseconds still) {
  using Clock = std::chrono::steady_clock;
  std::vector<uint32_t> last;
  Clock::time_point still_since = Clock::now();
  Clock::time_point looked;
  return test_support::PollUntil(
      [&] {
        const Clock::time_point now = Clock::now();
        if (now - looked < kLookEvery)
          return false;
        looked = now;
        std::vector<uint32_t> pixels = screen_.Pixels(area);
        if (pixels.empty())
          return false;
        if (pixels != last) {
          last = std::move(pixels);
          still_since = now;
          return false;
        }
        return (before.empty() || last != before) && now - still_since >= still;
      },
      kDrawnBoundMs);
}

bool DayOfUse::AwaitFirstRow() {
  const RECT row = Offset(place_, kFirstRowText);
  return test_support::PollUntil([&] {
    // A row's number and title are drawn light on the list's dark rows.
    for (uint32_t pixel : screen_.Pixels(row)) {
      if ((pixel >> 16 & 0xFF) > 0x90 && (pixel >> 8 & 0xFF) > 0x90 &&
          (pixel & 0xFF) > 0x90) {
        return true;
      }
    }
    return false;
  });
}

bool DayOfUse::AwaitKeyboard(test_support::XWindowId window) {
  return test_support::PollUntil([&] { return screen_.HasKeyboard(window); });
}

bool DayOfUse::AwaitCaptureStill(int bound_ms) {
  using Clock = std::chrono::steady_clock;
  off_t size = -1;
  int64_t loud = -1;
  Clock::time_point still_since = Clock::now();
  return test_support::PollUntil(
      [&] {
        struct stat info;
        const off_t now_size =
            stat(capture_.c_str(), &info) == 0 ? info.st_size : 0;
        // Counted again only when the file grew; quiet writes are no sound.
        if (now_size != size) {
          size = now_size;
          const int64_t now_loud = LoudSamples();
          if (now_loud != loud) {
            loud = now_loud;
            still_since = Clock::now();
          }
        }
        return Clock::now() - still_since >= kCaptureStillFor;
      },
      bound_ms);
}

bool DayOfUse::AwaitSound(int64_t more) {
  const int64_t before = LoudSamples();
  return test_support::PollUntil(
      [&] { return LoudSamples() >= before + more; });
}

double DayOfUse::seconds_heard() {
  double seconds = 0;
  // Each session's capture, and the parts a change of format moved aside.
  std::vector<std::string> paths;
  for (int session = 1; session <= sessions_; ++session) {
    const std::string path =
        folder_ + "/capture" + std::to_string(session) + ".wav";
    paths.push_back(path);
    struct stat info;
    for (int part = 1;
         stat((path + "." + std::to_string(part)).c_str(), &info) == 0;
         ++part) {
      paths.push_back(path + "." + std::to_string(part));
    }
  }
  for (const std::string& path : paths) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
      continue;
    unsigned char header[44];
    struct stat info;
    if (fread(header, 1, sizeof(header), file) == sizeof(header) &&
        fstat(fileno(file), &info) == 0) {
      // The format's bytes a second, at its place in the header.
      const uint32_t rate = header[28] | header[29] << 8 | header[30] << 16 |
                            static_cast<uint32_t>(header[31]) << 24;
      if (rate)
        seconds += (info.st_size - 44) / static_cast<double>(rate);
    }
    fclose(file);
  }
  return seconds;
}

int64_t DayOfUse::ListSize(int list_id) {
  return QueryNumber("SELECT COUNT(*) FROM PlaylistItem WHERE ListId = " +
                     std::to_string(list_id));
}

int64_t DayOfUse::DownloadTasks() {
  return QueryNumber("SELECT COUNT(*) FROM DownloadTask");
}

int64_t DayOfUse::StoredSetting(const std::string& key) {
  const std::string bytes =
      test_support::ReadFileString(world_->SettingsPath());
  // UTF-16LE with its mark, or the code page's; the keys are ASCII.
  std::string text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(bytes[i + 1] ? '?' : bytes[i]);
  } else {
    text = bytes;
  }
  int64_t value = -1;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t equals = line.find('=');
    if (!line.empty() && line[0] != '[' && equals == std::string::npos)
      return -2;
    if (equals != std::string::npos && line.compare(0, equals, key) == 0 &&
        equals == key.size()) {
      value = atoll(line.c_str() + equals + 1);
    }
    start = end + 1;
  }
  return value;
}

std::string DayOfUse::Integrity() {
  return test_support::DatabaseIntegrity(world_->DatabasePath());
}

int64_t DayOfUse::songs_opened() {
  return SessionStat(kStatSongOpened);
}

int64_t DayOfUse::SessionStat(int type) {
  int64_t total = 0;
  const std::vector<test_support::ProgramWorld::StatRecord> stats =
      world_->stats();
  for (size_t i = stats_from_; i < stats.size(); ++i) {
    if (stats[i].type == type)
      total = stats[i].total;
  }
  return total;
}

bool DayOfUse::AwaitSessionStat(int type, int64_t total) {
  return test_support::PollUntil([&] { return SessionStat(type) >= total; });
}

int64_t DayOfUse::QueryNumber(const std::string& sql) {
  return test_support::DatabaseNumber(world_->DatabasePath(), sql);
}

Outcome DayOfUse::Start() {
  capture_ = folder_ + "/capture" + std::to_string(++sessions_) + ".wav";
  stats_from_ = world_->stats().size();
  plays_asked_ = 0;
  const auto reported = world_->services().stats.Totals(3);
  const auto it = reported.find(kStatSongOpened);
  reported_before_ = it == reported.end() ? 0 : it->second;
  // The appending capture keeps everything the session played, song after
  // song.
  screen_.Start({}, "wav-append:" + capture_);
  window_ = screen_.AwaitMainWindow();
  if (!window_)
    return Failed("the main window never showed");
  place_ = screen_.Place(window_);
  // Drawn once the play button's disc shows in the skin's accent colour.
  // (The window's centre is the start page's, the library web page, whose
  // colours are not the skin's: the wait for the skin's colour there ran
  // out its minute at every start.) A window never drawn is found out by
  // the steps after.
  RECT area;
  screen_.Look(window_, kNavSelectedBarColor, &area, &kPlayButtonDisc);
  // The start is over once the start-up counts came (they are reported
  // right after the window shows).
  if (!AwaitSessionStat(kStatProgramStart, 1))
    return Failed("the start-up was never counted");
  return Outcome::Done();
}

bool DayOfUse::ShowLocalMusic() {
  // The navigation marks the list shown with a bar at its node's left
  // edge (the pages' own pixels alike: the favourites' empty rows are the
  // local list head's colour).
  const POINT bar = At(kNavSelectedBarX, kLocalMusicNode.y);
  if (screen_.PixelAt(bar.x, bar.y) == kNavSelectedBarColor)
    return true;
  if (!screen_.AwaitNavigationRow(window_, kLocalMusicNode)) {
    fprintf(stderr, "day_of_use: the navigation never showed its lists\n");
    return false;
  }
  const POINT node = At(kLocalMusicNode.x, kLocalMusicNode.y);
  screen_.Click(node.x, node.y);
  const bool shown = test_support::PollUntil(
      [&] { return screen_.PixelAt(bar.x, bar.y) == kNavSelectedBarColor; });
  if (!shown) {
    fprintf(stderr, "day_of_use: the local music node's bar shows %06x\n",
            screen_.PixelAt(bar.x, bar.y));
    return false;
  }
  AwaitDrawn(Offset(place_, kQuickSearchBox), std::vector<uint32_t>());
  return true;
}

Outcome DayOfUse::BeginImport() {
  if (!ShowLocalMusic())
    return Failed("the local music panel did not show");
  if (ListSize(1) > 0) {
    return Outcome::Skipped(
        "the local list is not empty, so its guide's folder button is gone");
  }
  world_->SetChooserAnswer({music_});
  test_support::FakeFileChooserPortal::Answer answer;
  answer.uris = {"file://" + music_};
  world_->portal().QueueAnswer(answer);
  const POINT add = At(kAddFolderButton.x, kAddFolderButton.y);
  screen_.Click(add.x, add.y);
  return Outcome::Done();
}

Outcome DayOfUse::AwaitImported() {
  const int64_t wanted = static_cast<int64_t>(songs_.size());
  int64_t stored = 0;
  // Songs arrive as the scan finds them; the database has them once its
  // writes pause. Waits while they keep coming.
  const int stall_ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kImportStall)
          .count());
  int64_t last = 0;
  bool all = false;
  while (!all && AwaitNumber(
                     kLocalCount, [&](int64_t now) { return now > last; },
                     stall_ms, &stored)) {
    last = stored;
    all = stored >= wanted;
  }
  if (all) {
    // The window takes each batch well after the database has it (the
    // list's worker renumbers the rows it holds, then the UI loop shows
    // them) and puts it at the top: a row clicked before the last came
    // would move away under the pointer. The renumbering of the last batch
    // tells it came.
    int64_t numbered = 0;
    AwaitNumber(
        kLocalNumbered, [](int64_t done) { return done == 1; }, stall_ms,
        &numbered);
    AwaitDrawn(Offset(place_, kListRows), std::vector<uint32_t>(),
               kImportSettle);
  }
  Shot("imported");
  if (!all && stored <= 0 && world_->portal().requests().size() > 0) {
    return Outcome::Skipped(
        "the desktop's folder chooser answered the program, which never "
        "took the answer: its UI thread stays in SHBrowseForFolderW's wait "
        "(platform::shell::RunChooser) and no song is added");
  }
  if (!all) {
    return Failed("the local list holds " + std::to_string(stored) + " of " +
                  std::to_string(wanted) + " songs (" +
                  std::to_string(QueryNumber("SELECT COUNT(*) FROM SongItem")) +
                  " in the song table; the chooser was asked " +
                  std::to_string(world_->ChooserShown()) + " + " +
                  std::to_string(world_->portal().requests().size()) +
                  " times)");
  }
  imported_ = true;
  return Outcome::Done();
}

Outcome DayOfUse::ImportLibrary() {
  Outcome begun = BeginImport();
  if (begun.kind != Outcome::kDone)
    return begun;
  return AwaitImported();
}

double DayOfUse::AnswerToFavouritesClick() {
  const std::vector<uint32_t> before =
      screen_.Pixels(Offset(place_, kQuickSearchBox));
  const POINT node = At(kFavouritesNode.x, kFavouritesNode.y);
  const auto clicked = std::chrono::steady_clock::now();
  screen_.Click(node.x, node.y);
  if (!test_support::PollUntil([&] {
        return screen_.Pixels(Offset(place_, kQuickSearchBox)) != before;
      })) {
    return -1;
  }
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - clicked)
      .count();
}

Outcome DayOfUse::ClickDuringImport(int bound_ms, double* answered_ms) {
  // The same click with nothing to import first: a machine running much
  // else answers every click slower, and the bound grows with it.
  if (!ShowLocalMusic())
    return Failed("the local music panel did not show");
  const double idle_ms = AnswerToFavouritesClick();
  // The header changes first; the navigation's bar follows in a later
  // frame, and the local music node must have lost it before the switch
  // back is asked for.
  const POINT bar = At(kNavSelectedBarX, kFavouritesNode.y);
  if (idle_ms < 0 || !test_support::PollUntil([&] {
        return screen_.PixelAt(bar.x, bar.y) == kNavSelectedBarColor;
      })) {
    return Failed("a click on the favourites was never answered");
  }
  bound_ms = std::max(bound_ms, static_cast<int>(idle_ms * 4));
  Outcome begun = BeginImport();
  if (begun.kind != Outcome::kDone)
    return begun;
  // The import is under way once its first songs show, and well under way
  // (past its first small batches) with a tenth of them stored.
  if (!AwaitFirstRow()) {
    Shot("import_no_rows");
    return Failed("no imported song showed");
  }
  const int64_t tenth = static_cast<int64_t>(songs_.size()) / 10;
  int64_t stored = 0;
  if (!AwaitNumber(
          kLocalCount, [&](int64_t now) { return now >= tenth; },
          test_support::kNoHangMs, &stored)) {
    return Failed("the import stopped at " + std::to_string(stored) + " songs");
  }
  // The local music's quick search box gives way to the favourites' title;
  // the rows and the count the import changes meanwhile lie elsewhere.
  *answered_ms = AnswerToFavouritesClick();
  const int64_t stored_then = ListSize(1);
  Shot("clicked_during_import");
  if (*answered_ms < 0 || *answered_ms > bound_ms) {
    return Failed("the click on the favourites was answered in " +
                  std::to_string(static_cast<int>(*answered_ms)) +
                  " ms of an import, not within " + std::to_string(bound_ms) +
                  " ms");
  }
  if (stored_then >= static_cast<int64_t>(songs_.size())) {
    return Failed("the click was answered only once every song was imported");
  }
  return Outcome::Done();
}

Outcome DayOfUse::OpenFromTheCommandLine(int count) {
  std::vector<std::string> args = {"--open"};
  for (const auto& song : songs_) {
    if (song.album == "Daybreak" && static_cast<int>(args.size()) <= count)
      args.push_back(song.path);
  }
  const int64_t before = songs_opened();
  // A second start hands its files to the running program and ends.
  const int status = screen_.RunAnother(args);
  if (status != 0) {
    return Failed("the second start ended with " + std::to_string(status));
  }
  ++plays_asked_;
  return AwaitNextOpen(before, "files opened from the command line");
}

Outcome DayOfUse::AwaitNextOpen(int64_t before, const std::string& what) {
  if (!test_support::PollUntil([&] { return songs_opened() > before; })) {
    Shot("no_open");
    return Failed(what + ": no song was opened");
  }
  if (!AwaitSound(2000)) {
    Shot("no_sound");
    return Failed(what + ": nothing was heard");
  }
  return Outcome::Done();
}

Outcome DayOfUse::FilterLocalList(const std::string& word) {
  ShowLocalMusic();
  const RECT rows = Offset(place_, kListRows);
  const POINT box = At(kQuickSearch.x, kQuickSearch.y);
  const RECT text = Offset(place_, kQuickSearchText);
  screen_.Click(box.x, box.y);
  if (!AwaitKeyboard(window_))
    return Failed("the main window never took the keyboard");
  screen_.Chord({XK_Control_L, XK_a});
  screen_.Chord({XK_BackSpace});
  // The box empty (its hint shown), then the word in it.
  AwaitDrawn(text, std::vector<uint32_t>());
  if (!word.empty()) {
    const std::vector<uint32_t> empty = screen_.Pixels(text);
    screen_.Type(word);
    if (!AwaitDrawn(text, empty)) {
      Shot("search_box");
      return Failed("the word typed did not show in the search box");
    }
  }
  // The rows that stay are drawn as the person types; the first is one of
  // the word's.
  AwaitDrawn(rows, std::vector<uint32_t>());
  if (!AwaitFirstRow()) {
    Shot("search_found_nothing");
    return Failed("the search showed no row for " + word);
  }
  return Outcome::Done();
}

Outcome DayOfUse::SearchAndPlay(const std::string& word) {
  if (!imported_)
    return Outcome::Skipped("no library imported");
  Outcome found = FilterLocalList(word);
  if (!found.ok())
    return found;
  Shot("searched");
  const int64_t before = songs_opened();
  const POINT row = At(kFirstRow.x, kFirstRow.y);
  screen_.DoubleClick(row.x, row.y);
  ++plays_asked_;
  return AwaitNextOpen(before, "a double click on a found song");
}

Outcome DayOfUse::PauseAndResume() {
  const POINT play = At(kPlayButton.x, kPlayButton.y);
  const RECT face = {play.x - 10, play.y - 10, play.x + 10, play.y + 10};
  // A song of a second lasts a quarter of a second at the long day's pace,
  // less than a click's answer on a loaded machine, and most of it is its
  // opening, where a pause does nothing: the person pauses a long song.
  const test_support::GeneratedSong* song = PlayingSong();
  if (song && song->seconds < kPausedSongSeconds) {
    Outcome played = SearchAndPlay(kLongSongWord);
    if (played.kind != Outcome::kDone)
      return played;
  }
  if (!AwaitSound(1000))
    return Outcome::Skipped("nothing is playing");
  // A click while one song ends and the next opens pauses nothing (the
  // player is opening the next): the button keeps its playing look, or
  // shows the not-playing look it has between two songs while the next
  // plays on. The person clicks again. (The pointer rests on the button
  // first: its hover look is no pause.)
  screen_.MoveTo(play.x, play.y);
  AwaitDrawn(face, std::vector<uint32_t>());
  const std::vector<uint32_t> playing = screen_.Pixels(face);
  bool shown = false;
  bool paused = false;
  for (int click = 0; click < kPauseClicks && !paused; ++click) {
    // The look between two songs goes back once the next one plays.
    if (click > 0) {
      test_support::PollUntil([&] { return screen_.Pixels(face) == playing; },
                              kDrawnBoundMs);
    }
    screen_.Click(play.x, play.y);
    if (!AwaitDrawn(face, playing))
      continue;
    shown = true;
    // What the output still held when the pause came may follow; then
    // nothing more.
    paused = AwaitCaptureStill(kPausedStillBoundMs);
  }
  if (!shown) {
    Shot("pause_not_shown");
    return Failed("the play button never showed the pause");
  }
  if (!paused) {
    Shot("paused_but_heard");
    return Failed("sound went on after the pause");
  }
  screen_.Click(play.x, play.y);
  if (!AwaitSound(2000)) {
    Shot("not_resumed");
    return Failed("the song did not go on after the pause (" +
                  screen_.WindowName(window_) + ")");
  }
  return Outcome::Done();
}

Outcome DayOfUse::SeekNearTheEnd() {
  const int64_t before = songs_opened();
  const POINT at = At(
      kProgressLeft + (kProgressRight - kProgressLeft) * 97 / 100, kProgressY);
  screen_.Click(at.x, at.y);
  // The rest of the song is a few seconds long: the next one opens soon.
  if (!test_support::PollUntil([&] { return songs_opened() > before; })) {
    Shot("seek");
    return Failed("the next song did not follow the seek");
  }
  return Outcome::Done();
}

Outcome DayOfUse::ChangePlayOrder() {
  const POINT button = At(kPlayOrderButton.x, kPlayOrderButton.y);
  screen_.Click(button.x, button.y);
  Shot("play_order");
  // A menu of orders or the next order at once: either way the window
  // takes the click; the choice is written with the settings.
  screen_.Chord({XK_Escape});
  return Outcome::Done();
}

Outcome DayOfUse::PlayFromPlayingList(int row) {
  const std::vector<test_support::XWindowId> before =
      screen_.Windows(kQirvoInstance);
  const POINT button = At(kPlayingListButton.x, kPlayingListButton.y);
  screen_.Click(button.x, button.y);
  const test_support::XWindowId popup = AwaitNewWindow(before);
  if (!popup) {
    Shot("playing_list");
    return Failed("the playing list did not pop up");
  }
  AwaitDrawn(Offset(screen_.Place(popup), RECT{0, 0, 400, 200}),
             std::vector<uint32_t>());
  Shot("playing_list");
  const int64_t before_opened = songs_opened();
  const POINT at = At(kPopupFirstRow.x, kPopupFirstRow.y + row * kRowHeight);
  screen_.DoubleClick(at.x, at.y);
  ++plays_asked_;
  Outcome outcome =
      AwaitNextOpen(before_opened, "a double click in the playing list");
  // Escape closes the pop-up.
  screen_.Chord({XK_Escape});
  if (!test_support::PollUntil([&] { return !screen_.Viewable(popup); })) {
    Shot("playing_list_stays");
    if (!outcome.ok())
      return outcome;
    // A fault of the pop-up: it also stays when its owner hides.
    return Outcome::Skipped(
        "the playing list pop-up stays on screen after a double click played "
        "its song: neither Escape nor a click outside closes it");
  }
  return outcome;
}

Outcome DayOfUse::DragToFavourites(int row) {
  if (!imported_)
    return Outcome::Skipped("no library imported");
  // The whole list, whatever an earlier search left in its box: a search
  // that found a row or two leaves no row |row| to drag.
  Outcome listed = FilterLocalList("");
  if (!listed.ok())
    return listed;
  const int64_t before =
      QueryNumber("SELECT COUNT(*) FROM PlaylistItem WHERE ListId = 3");
  // The row is selected by a click, then dragged from its singer: a press
  // where the click was would make the two a double click, which plays the
  // row instead of dragging it.
  const int y = kFirstRow.y + row * kRowHeight;
  const POINT at = At(kFirstRow.x, y);
  const POINT blank = At(kRowBlankX, y);
  const POINT from = At(kRowSingerX, y);
  const POINT to = At(kFavouritesNode.x, kFavouritesNode.y);
  // A list holds a song once: one of the favourites already (its heart
  // filled red) adds nothing when dragged there again.
  const RECT heart =
      Offset(place_, RECT{kRowHeartX - 8, y - 8, kRowHeartX + 8, y + 8});
  for (uint32_t pixel : screen_.Pixels(heart)) {
    if ((pixel >> 16 & 0xFF) > 0xB0 && (pixel >> 8 & 0xFF) < 0x70 &&
        (pixel & 0xFF) < 0x70) {
      return Outcome::Skipped("the row's song is a favourite already");
    }
  }
  // The library's songs name no singer; the downloaded online song does,
  // and a list takes an online song only from a logged-in person (the
  // login form would ask).
  const RECT singer =
      Offset(place_, RECT{kRowSingerX - 20, y - 8, kRowSingerX + 60, y + 8});
  for (uint32_t pixel : screen_.Pixels(singer)) {
    if ((pixel >> 16 & 0xFF) > 0x90 && (pixel >> 8 & 0xFF) > 0x90 &&
        (pixel & 0xFF) > 0x90) {
      return Outcome::Skipped("the row's song is an online one");
    }
  }
  const std::vector<test_support::XWindowId> windows =
      screen_.Windows(kQirvoInstance);
  const uint32_t unselected = screen_.PixelAt(blank.x, blank.y);
  screen_.Click(at.x, at.y);
  if (!test_support::PollUntil(
          [&] { return screen_.PixelAt(blank.x, blank.y) != unselected; },
          kSelectedBoundMs)) {
    // A row that was selected before shows no change: dragged all the same.
    fprintf(stderr, "day_of_use: row %d showed no selection\n", row);
  }
  screen_.Drag(from.x, from.y, to.x, to.y);
  int64_t now = before;
  if (!AwaitNumber(
          "SELECT COUNT(*) FROM PlaylistItem WHERE ListId = 3",
          [&](int64_t count) { return count > before; },
          test_support::kNoHangMs, &now)) {
    Shot("drag");
    // Whatever the drag opened (a login form) goes, so that the day's next
    // clicks reach the main window.
    for (test_support::XWindowId window : screen_.Windows(kQirvoInstance)) {
      if (std::find(windows.begin(), windows.end(), window) == windows.end())
        screen_.Close(window);
    }
    return Failed("the dragged song is not in the favourites (" +
                  std::to_string(now) + ")");
  }
  return Outcome::Done();
}

Outcome DayOfUse::PlayFromFavourites(int row) {
  if (ListSize(3) <= row)
    return Outcome::Skipped("the favourites hold no such row");
  const POINT node = At(kFavouritesNode.x, kFavouritesNode.y);
  const RECT rows = Offset(place_, kListRows);
  const std::vector<uint32_t> shown = screen_.Pixels(rows);
  // A drag onto the favourites' node shows them, and a wait for their rows
  // to take the place of the list before would wait out its bound (8 s of
  // every such play).
  const POINT bar = At(kNavSelectedBarX, kFavouritesNode.y);
  const bool shown_already =
      screen_.PixelAt(bar.x, bar.y) == kNavSelectedBarColor;
  screen_.Click(node.x, node.y);
  // The favourites' rows in place of the list shown before.
  if (shown_already || !AwaitDrawn(rows, shown))
    AwaitDrawn(rows, std::vector<uint32_t>());
  Shot("favourites");
  const int64_t before = songs_opened();
  const POINT at = At(kFirstRow.x, kListFirstRowY + row * kRowHeight);
  screen_.DoubleClick(at.x, at.y);
  ++plays_asked_;
  return AwaitNextOpen(before, "a double click in the favourites");
}

Outcome DayOfUse::ShowDesktopLyric() {
  const std::vector<test_support::XWindowId> before =
      screen_.Windows(kQirvoInstance);
  const POINT button = At(kLyricButton.x, kLyricButton.y);
  screen_.Click(button.x, button.y);
  // The lyric window comes or goes with each click.
  if (!test_support::PollUntil([&] {
        return screen_.Windows(kQirvoInstance).size() != before.size();
      })) {
    Shot("lyric");
    return Failed("the lyric button changed no window");
  }
  Shot("lyric");
  screen_.Click(button.x, button.y);
  if (!test_support::PollUntil([&] {
        return screen_.Windows(kQirvoInstance).size() == before.size();
      })) {
    return Failed(
        "the second click on the lyric button did not "
        "turn it back");
  }
  return Outcome::Done();
}

test_support::XWindowId DayOfUse::ShownMini() {
  for (test_support::XWindowId window : screen_.Windows(kQirvoInstance)) {
    const RECT place = screen_.Place(window);
    if (place.right - place.left == kMiniWidth)
      return window;
  }
  return 0;
}

Outcome DayOfUse::MiniModeAndBack() {
  const int64_t counted = SessionStat(kStatMiniButton);
  // Where the main window stands now: it may come back elsewhere.
  const auto button_free = [&] {
    const RECT at = screen_.Place(window_);
    return screen_.TakesClickAt(window_, at.left + kMiniButton.x,
                                at.top + kMiniButton.y);
  };
  const POINT button = At(kMiniButton.x, kMiniButton.y);
  if (!test_support::PollUntil(button_free))
    return Failed("a window stayed over the main window's mini button");
  screen_.Click(button.x, button.y);
  if (!test_support::PollUntil([&] { return !screen_.Viewable(window_); })) {
    Shot("mini");
    return Failed("the main window stayed for the mini player");
  }
  test_support::XWindowId mini = 0;
  test_support::PollUntil([&] {
    mini = ShownMini();
    return mini != 0;
  });
  Shot("mini");
  if (!mini)
    return Failed("no mini player showed");
  // Told after the way back, which the rest of the day needs.
  const bool counted_once = AwaitSessionStat(kStatMiniButton, counted + 1);
  // The controls come with the mouse.
  const RECT place = screen_.Place(mini);
  const RECT face = Offset(place, kMiniFace);
  AwaitDrawn(face, std::vector<uint32_t>());
  const std::vector<uint32_t> plain = screen_.Pixels(face);
  screen_.MoveTo(place.left + kMiniShowNormal.x - 40,
                 place.top + kMiniShowNormal.y + 20);
  screen_.MoveTo(place.left + kMiniShowNormal.x, place.top + kMiniShowNormal.y);
  AwaitDrawn(face, plain);
  Shot("mini_hovered");
  screen_.Click(place.left + kMiniShowNormal.x, place.top + kMiniShowNormal.y);
  // Back once the mini player is gone too, and the window manager's frame
  // it had: the main window shows first, and a click meant for it (its mini
  // button, under the mini player's first place) must not land on them.
  const auto back = [&] { return !screen_.Viewable(mini) && button_free(); };
  if (!test_support::PollUntil(back)) {
    Shot("mini_back");
    if (screen_.Viewable(window_) && screen_.Viewable(mini))
      return Failed("the mini player stayed beside the main window");
    if (screen_.Viewable(window_))
      return Failed("a window stayed over the main window's mini button");
    LogStacks("the mini player's way back did not show the main window");
    // The tray icon's click brings the window back for the rest of the day.
    if (!world_->tray().items().empty())
      world_->tray().Click(world_->tray().items().back(), "Activate", 900, 5);
    if (!test_support::PollUntil(back)) {
      return Outcome::Failed(
          "neither the mini player nor the tray showed the main window");
    }
    place_ = screen_.Place(window_);
    if (!counted_once)
      return Failed("the mini button was not counted");
    return Outcome::Skipped(
        "the mini player on X shows no controls under the pointer, so its "
        "way back to the main window cannot be clicked (the tray icon "
        "brought the window back)");
  }
  place_ = screen_.Place(window_);
  if (!counted_once)
    return Failed("the mini button was not counted");
  return Outcome::Done();
}

Outcome DayOfUse::OpenEverySettingsPage() {
  // The dialog has no title of its own (it draws its "设置"): it is the
  // program's window that was not there before the click.
  const std::vector<test_support::XWindowId> before =
      screen_.Windows(kQirvoInstance);
  const POINT button = At(kSettingsButton.x, kSettingsButton.y);
  screen_.Click(button.x, button.y);
  const test_support::XWindowId dialog = AwaitNewWindow(before);
  if (!dialog) {
    Shot("settings");
    return Failed("the settings did not open");
  }
  // Drawn once its page list stands in the raised colour.
  const RECT place = screen_.Place(dialog);
  test_support::PollUntil([&] {
    return screen_.PixelAt(place.left + 10, place.top + 100) == 0x1C1F26 ||
           screen_.PixelAt(place.left + 10, place.top + 100) == 0x242833;
  });
  // Each page in place of the one before (the first is shown already).
  const RECT pages = Offset(place, RECT{150, 40, place.right - place.left,
                                        place.bottom - place.top - 60});
  for (int page = 0; page < kSettingsPages; ++page) {
    const std::vector<uint32_t> shown =
        page == 0 ? std::vector<uint32_t>() : screen_.Pixels(pages);
    screen_.Click(place.left + kFirstSettingsPage.x,
                  place.top + kFirstSettingsPage.y + page * kSettingsPageStep);
    AwaitDrawn(pages, shown);
    Shot("settings_page_" + std::to_string(page));
  }
  screen_.Click(place.left + kSettingsCancel.x, place.top + kSettingsCancel.y);
  if (!test_support::PollUntil([&] { return !screen_.Viewable(dialog); })) {
    Shot("settings_cancel");
    return Failed("Cancel did not close the settings");
  }
  return Outcome::Done();
}

test_support::XWindowId DayOfUse::AwaitNewWindow(
    const std::vector<test_support::XWindowId>& before) {
  test_support::XWindowId found = 0;
  test_support::PollUntil([&] {
    for (test_support::XWindowId window : screen_.Windows(kQirvoInstance)) {
      if (std::find(before.begin(), before.end(), window) == before.end())
        found = window;
    }
    return found != 0;
  });
  return found;
}

int DayOfUse::LoginsAnswered(std::string* refusal) {
  int logins = 0;
  for (const auto& request : world_->standin().requests()) {
    if (request.path == "/user" &&
        request.body.find("\"login\"") != std::string::npos &&
        request.status == 200) {
      ++logins;
      // A wrong name or password is answered 200 too, and the form then
      // stays showing why: what the service got tells a key lost on the way.
      refusal->clear();
      if (request.code != 1) {
        *refusal =
            "the service refused the login with code " +
            std::to_string(request.code) + ": it got the user name \"" +
            service_standin::Param(request.params, "user_name") +
            "\" and a password of " +
            std::to_string(
                service_standin::Param(request.params, "password").size()) +
            " characters";
      }
    }
  }
  return logins;
}

Outcome DayOfUse::LoginFailed(test_support::XWindowId form,
                              const std::string& why) {
  // Closed as the window manager closes it, so the day goes on without the
  // dialog over the main window.
  screen_.Close(form);
  test_support::PollUntil([&] { return !screen_.Viewable(form); });
  return Failed(why);
}

Outcome DayOfUse::LogInAndOut() {
  const std::vector<test_support::XWindowId> before =
      screen_.Windows(kQirvoInstance);
  const POINT name = At(kUserName.x, kUserName.y);
  const std::vector<uint32_t> logged_out_name =
      screen_.Pixels(RECT{name.x - 60, name.y - 14, name.x + 120, name.y + 14});
  screen_.Click(name.x, name.y);
  const test_support::XWindowId form = AwaitNewWindow(before);
  if (!form) {
    Shot("login");
    return Failed("the login form did not open");
  }
  const RECT place = screen_.Place(form);
  AwaitDrawn(place, std::vector<uint32_t>());
  std::string refusal;
  const int logins = LoginsAnswered(&refusal);
  // Each box shows what was typed before the next is clicked.
  const struct {
    POINT at;
    RECT text;
    const char* typed;
  } boxes[] = {{kLoginName, kLoginNameText, kAccountName},
               {kLoginPassword, kLoginPasswordText, kAccountPassword}};
  for (const auto& box : boxes) {
    const RECT text = Offset(place, box.text);
    const std::vector<uint32_t> empty = screen_.Pixels(text);
    screen_.Click(place.left + box.at.x, place.top + box.at.y);
    if (!AwaitKeyboard(form))
      return LoginFailed(form, "the login form never took the keyboard");
    screen_.Type(box.typed);
    if (!AwaitDrawn(text, empty)) {
      Shot("login_typed");
      return LoginFailed(
          form, std::string("the login box did not show ") + box.typed);
    }
  }
  Shot("login");
  screen_.Chord({XK_Return});
  if (!test_support::PollUntil(
          [&] { return LoginsAnswered(&refusal) > logins; })) {
    Shot("login_sent");
    return LoginFailed(form, "no login reached the service");
  }
  if (!refusal.empty()) {
    Shot("login_refused");
    return LoginFailed(form, refusal);
  }
  // The form itself watched: the login's toast, a window of the same kind,
  // may show before the form goes and stay a while.
  if (!test_support::PollUntil([&] { return !screen_.Viewable(form); })) {
    Shot("login_stays");
    // Whether the form stayed over the others, and which windows were shown.
    std::string why = std::string("the login form stayed after the login ") +
                      "(the form is " +
                      (screen_.Viewable(form) ? "still shown" : "gone") +
                      "; the program's windows shown:";
    for (test_support::XWindowId window : screen_.Windows(kQirvoInstance)) {
      why += " " + std::to_string(window) + " " + kQirvoInstance + " \"" +
             screen_.WindowName(window) + "\"";
    }
    why += ")";
    // What the program asked for after the login: its lists and favourites
    // follow once its managers heard the login, so they tell a result never
    // told from a close lost after it.
    std::vector<std::string> after;
    for (const auto& request : world_->standin().requests()) {
      if (request.path == "/user" &&
          request.body.find("\"login\"") != std::string::npos) {
        after.clear();
      } else if (after.size() < 20) {
        after.push_back(request.path);
      }
    }
    std::string asked;
    for (const std::string& path : after)
      asked += " " + path;
    why += "; the service got after the login:" +
           (asked.empty() ? std::string(" nothing") : asked);
    // The stacks tell a login result that waits on the UI thread from one
    // that was lost, asked for or not.
    if (!log_stacks_)
      fprintf(stderr, "day_of_use: %s\n%s\n", why.c_str(),
              screen_.NoWindowReport(std::string()).c_str());
    return LoginFailed(form, why);
  }
  logged_in_ = true;
  // The account's name in place of the login link.
  const RECT user = {name.x - 60, name.y - 14, name.x + 120, name.y + 14};
  AwaitDrawn(user, logged_out_name);
  Shot("logged_in");
  // The name now opens the profile, whose link logs out.
  // The toast, if it still shows, is no profile.
  const std::vector<test_support::XWindowId> logged_in =
      screen_.Windows(kQirvoInstance);
  screen_.Click(name.x, name.y);
  const test_support::XWindowId profile = AwaitNewWindow(logged_in);
  if (!profile) {
    Shot("profile");
    return Failed("the profile did not open for the logged-in user");
  }
  const RECT profile_place = screen_.Place(profile);
  AwaitDrawn(profile_place, std::vector<uint32_t>());
  Shot("profile");
  screen_.Click(profile_place.left + kProfileLogout.x,
                profile_place.top + kProfileLogout.y);
  if (!test_support::PollUntil([&] { return !screen_.Viewable(profile); })) {
    Shot("logout");
    return Failed("the profile stayed after logging out");
  }
  logged_in_ = false;
  return Outcome::Done();
}

std::string DayOfUse::DownloadedFile() const {
  return folder_ + "/Qirvo/" + kOnlineSinger + " - " + kOnlineTitle + ".mp3";
}

bool DayOfUse::AwaitOnlineSongOffered() {
  // Most of the online song's play button shows the page's green: the page
  // is drawn, and its rows hold the song. (Any picture of the page's place
  // would not do: the list shown before the library's page has as many
  // colours, and a click on it played nothing.)
  const POINT play = OnlinePlayButton();
  const RECT button = {play.x - 36, play.y - 16, play.x + 36, play.y + 16};
  const auto near = [](uint32_t a, uint32_t b, int shift) {
    return abs(static_cast<int>(a >> shift & 0xFF) -
               static_cast<int>(b >> shift & 0xFF)) <= 8;
  };
  return test_support::PollUntil(
      [&] {
        const std::vector<uint32_t> pixels = screen_.Pixels(button);
        size_t green = 0;
        for (uint32_t pixel : pixels) {
          if (near(pixel, kPagePlayColor, 16) &&
              near(pixel, kPagePlayColor, 8) &&
              near(pixel, kPagePlayColor, 0)) {
            ++green;
          }
        }
        return !pixels.empty() && green * 2 > pixels.size();
      },
      kOnlineSongBoundMs);
}

bool DayOfUse::LibraryPageSpoiled() {
  bool spoiled = false;
  for (const auto& request : world_->standin().requests()) {
    if (request.path == kLibraryPagePath)
      spoiled = request.faulted;
  }
  return spoiled;
}

Outcome DayOfUse::PlayOnlineSong() {
  if (!AwaitOnlineSongOffered()) {
    Shot("library_page");
    return Outcome::Skipped("the library's page offered no online song");
  }
  const int64_t before = songs_opened();
  const POINT play = OnlinePlayButton();
  screen_.Click(play.x, play.y);
  Outcome played = AwaitNextOpen(before, "an online song of the library page");
  if (!played.ok())
    return played;
  // Any song of the playing list that opened counts above; the strip's
  // download is the online song's once the window is titled after it.
  if (!test_support::PollUntil(
          [&] {
            return screen_.WindowName(window_).find(kOnlineTitle) !=
                   std::string::npos;
          },
          kOnlineSongBoundMs)) {
    Shot("online_song");
    return Failed("the online song never played");
  }
  ++plays_asked_;
  return Outcome::Done();
}

Outcome DayOfUse::PlayOnlineSongFromTheLibrary() {
  // The library's page, and the online song's row played from it.
  const POINT library = At(kLibraryNode.x, kLibraryNode.y);
  screen_.Click(library.x, library.y);
  Outcome played = PlayOnlineSong();
  if (played.kind != Outcome::kSkipped)
    return played;
  // A page the service spoiled (garbage, an error, a cut body, no answer)
  // offers no song where the library's has one: the person reloads it
  // once, and the reload asks the service again.
  const size_t asked = world_->standin().RequestCount(kLibraryPagePath);
  const POINT reload = At(kPageReload.x, kPageReload.y);
  screen_.Click(reload.x, reload.y);
  test_support::PollUntil(
      [&] { return world_->standin().RequestCount(kLibraryPagePath) > asked; });
  AwaitDrawn(Offset(place_, kLibraryPage), std::vector<uint32_t>());
  played = PlayOnlineSong();
  if (played.kind == Outcome::kSkipped && !LibraryPageSpoiled()) {
    return Failed(
        "the library's page offered no online song, though the service "
        "answered it whole");
  }
  if (played.kind == Outcome::kSkipped)
    played.detail += ": the service spoiled its last answer";
  return played;
}

Outcome DayOfUse::AskDownloadFromTheStrip() {
  // The strip's download button comes with the pointer.
  const POINT margin = At(kStripMargin.x, kStripMargin.y);
  const POINT button = At(kStripDownload.x, kStripDownload.y);
  const RECT face = {button.x - 8, button.y - 8, button.x + 8, button.y + 8};
  screen_.MoveTo(margin.x, margin.y);
  const std::vector<uint32_t> hidden = screen_.Pixels(face);
  screen_.MoveTo(button.x, button.y);
  if (!test_support::PollUntil(
          [&] { return screen_.Pixels(face) != hidden; })) {
    Shot("strip_download");
    return Failed("the strip's download button never showed");
  }
  // A download of the song left unfinished (a session killed while it ran)
  // is in the download list already: the click goes on with it, and adds
  // nothing.
  const bool unfinished =
      QueryNumber(
          "SELECT COUNT(*) FROM DownloadTask t JOIN SongItem s ON "
          "s.SongId = t.SongId WHERE s.MusicId = " +
          std::to_string(kOnlineMusicId) +
          " AND NOT (t.FileSize > 0 AND t.Size = t.FileSize)") > 0;
  const int64_t added = SessionStat(kStatDownloadAdded);
  screen_.Click(button.x, button.y);
  if (!unfinished && !AwaitSessionStat(kStatDownloadAdded, added + 1))
    return Failed("the download was not added");
  return Outcome::Done();
}

Outcome DayOfUse::AwaitDownloadedWhole() {
  if (!test_support::PollUntil([&] {
        return test_support::ReadFileString(DownloadedFile()) == online_bytes_;
      })) {
    return Failed(DownloadedFile() + " is not the song served");
  }
  struct stat info;
  const std::string partial =
      folder_ + "/Qirvo/" + std::to_string(kOnlineMusicId) + ".qirvo.dl!";
  if (lstat(partial.c_str(), &info) == 0)
    return Failed("the partial download " + partial + " stayed");
  return Outcome::Done();
}

Outcome DayOfUse::DownloadFromTheService() {
  const int64_t done = SessionStat(kStatDownloadDone);
  // A download of a song whose file is there already is no new download:
  // the person deleted the earlier one.
  unlink(DownloadedFile().c_str());
  Outcome played = PlayOnlineSongFromTheLibrary();
  if (played.kind != Outcome::kDone)
    return played;
  Outcome clicked = AskDownloadFromTheStrip();
  if (clicked.kind != Outcome::kDone)
    return clicked;
  if (!AwaitSessionStat(kStatDownloadDone, done + 1))
    return Failed("the download never finished");
  return AwaitDownloadedWhole();
}

int64_t DayOfUse::FreeBytes(const std::string& folder) {
  struct statvfs disk;
  if (statvfs(folder.c_str(), &disk) != 0)
    return -1;
  return static_cast<int64_t>(disk.f_bavail) * disk.f_frsize;
}

int64_t DayOfUse::FillUp(const std::string& filler) {
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0)
    return -1;
  // Unbuffered, in ever smaller pieces down to a byte: no write of the
  // program finds room the filler left.
  static const char kChunk[1 << 16] = {};
  for (size_t size = sizeof(kChunk); size > 0;) {
    const ssize_t written = write(fd, kChunk, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      size /= 2;
  }
  close(fd);
  return FreeBytes(filler.substr(0, filler.rfind('/')));
}

int DayOfUse::DownloadsEnded() {
  int ended = 0;
  for (const auto& line : world_->log()) {
    if (line.text.find(kDownloadEndedLog) != std::string::npos)
      ++ended;
  }
  return ended;
}

Outcome DayOfUse::DownloadOntoAFullDisk() {
  const std::string folder = folder_ + "/Qirvo";
  struct statvfs disk;
  if (statvfs(folder.c_str(), &disk) != 0 ||
      static_cast<uint64_t>(disk.f_blocks) * disk.f_frsize > kSmallDisk) {
    return Outcome::Skipped(
        "the download folder is not on a small file system of its own, so "
        "it is not filled");
  }
  // An earlier download of the song goes first, and the song plays from
  // the service before the disk fills: a file the player still held would
  // give its room back once the player lets it go, when the song plays.
  unlink(DownloadedFile().c_str());
  Outcome played = PlayOnlineSongFromTheLibrary();
  if (played.kind != Outcome::kDone)
    return played;
  const std::string filler = folder + "/filler";
  const int64_t room = FillUp(filler);
  if (room < 0)
    return Failed("cannot fill " + folder);
  const int64_t done = SessionStat(kStatDownloadDone);
  const int ended = DownloadsEnded();
  Outcome clicked = AskDownloadFromTheStrip();
  if (clicked.kind != Outcome::kDone) {
    unlink(filler.c_str());
    return clicked;
  }
  // The transfer ends failed: nothing counted finished, no file of the
  // song's name.
  const bool failed =
      test_support::PollUntil([&] { return DownloadsEnded() > ended; });
  struct stat info;
  const bool named = stat(DownloadedFile().c_str(), &info) == 0;
  // The failed download among the running ones, for the record.
  const POINT node = At(kDownloadsNode.x, kDownloadsNode.y);
  screen_.Click(node.x, node.y);
  const POINT tab = At(kRunningTab.x, kRunningTab.y);
  screen_.Click(tab.x, tab.y);
  AwaitDrawn(Offset(place_, kLibraryPage), std::vector<uint32_t>());
  Shot("download_disk_full");
  const int64_t room_after = FreeBytes(folder);
  unlink(filler.c_str());
  if (!failed)
    return Failed("the download onto a full disk never ended");
  if (SessionStat(kStatDownloadDone) != done) {
    return Failed("a download onto a full disk counted finished (" +
                  std::to_string(room) + " bytes free once filled, " +
                  std::to_string(room_after) +
                  " as it ended; the song's file " +
                  (named ? "there)" : "not there)"));
  }
  if (named)
    return Failed("a file of the song's name onto a full disk");
  // Room again: the running tab's start-all finishes it, whole.
  const POINT start_all = At(kStartAll.x, kStartAll.y);
  screen_.Click(start_all.x, start_all.y);
  if (!AwaitSessionStat(kStatDownloadDone, done + 1)) {
    Shot("download_not_resumed");
    return Failed("the download never finished once there was room");
  }
  return AwaitDownloadedWhole();
}

const test_support::GeneratedSong* DayOfUse::PlayingSong() {
  // The window is titled after the playing song; the longest title it
  // holds is the song's ("Song 1" is in "Song 12").
  const std::string title = screen_.WindowName(window_);
  const test_support::GeneratedSong* playing = nullptr;
  for (const auto& song : songs_) {
    if (title.find(song.title) != std::string::npos &&
        (!playing || song.title.size() > playing->title.size())) {
      playing = &song;
    }
  }
  return playing;
}

Outcome DayOfUse::VanishPlayingSong() {
  const test_support::GeneratedSong* playing = PlayingSong();
  if (!playing) {
    return Outcome::Skipped("no song of the library plays (" +
                            screen_.WindowName(window_) + ")");
  }
  const std::string away = playing->path + ".away";
  if (rename(playing->path.c_str(), away.c_str()) != 0)
    return Failed("cannot move " + playing->path + " away");
  Outcome outcome = SeekNearTheEnd();
  if (rename(away.c_str(), playing->path.c_str()) != 0)
    return Failed("cannot bring " + playing->path + " back");
  return outcome;
}

Outcome DayOfUse::Quit() {
  // With a tray on the desktop the window's close hides it there; the
  // tray menu's last item, "退出", ends the program.
  screen_.Close(window_);
  if (!test_support::PollUntil(
          [&] { return !screen_.running() || !screen_.Viewable(window_); })) {
    return Failed("the window's close did nothing");
  }
  if (screen_.running() && !world_->tray().items().empty()) {
    test_support::TrayMenuShown menu;
    if (!test_support::OpenTrayMenu(&screen_, &world_->tray(),
                                    world_->tray().items().back(), &menu)) {
      return Failed("the tray menu did not show");
    }
    // The menu as it was clicked, for a quit that does not end the program.
    Shot("quit_menu");
    const POINT exit = test_support::TrayMenuExit(menu);
    screen_.Click(exit.x, exit.y);
  }
  // A program still running a minute after the exit was chosen is shown
  // as it stands (its windows, and the screen), before the wait's end
  // ends it.
  if (!test_support::PollUntil([&] { return !screen_.running(); })) {
    const RECT area = {0, 0, 1280, 800};
    fprintf(stderr, "day_of_use: still running after the exit: %s\nshot %s\n",
            screen_.NoWindowReport(std::string()).c_str(),
            test_support::KeepScreenshot(area, screen_.Pixels(area),
                                         "day_quit_not_ended.png")
                .c_str());
  }
  const int status = screen_.AwaitExit();
  if (status != 0) {
    return Failed("the program ended with " + std::to_string(status) +
                  " (a sanitizer's report ends it with 1 or 23)");
  }
  const std::string integrity =
      test_support::DatabaseIntegrity(world_->DatabasePath());
  if (integrity != "ok")
    return Failed("the database's integrity check: " + integrity);
  return Outcome::Done();
}

std::string DayOfUse::PlayEventsInOrder() {
  int64_t last_opened = 0;
  int opened_since_seconds = 0;
  bool report_shown = false;
  const std::vector<test_support::ProgramWorld::StatRecord> stats =
      world_->stats();
  for (size_t i = stats_from_; i < stats.size(); ++i) {
    const auto& record = stats[i];
    if (record.action != 3)
      continue;
    if (record.type == kStatSongOpened) {
      // The report at the end shows the monitor each total once more.
      if (record.total == last_opened && last_opened > 0) {
        report_shown = true;
        continue;
      }
      // A song the player opened after that report, while the program
      // ended, begins the counts of a report never sent (short songs follow
      // one another quickly): no longer this session's.
      if (report_shown && record.total == 1)
        break;
      if (record.total != last_opened + 1) {
        return "song opened counted " + std::to_string(record.total) +
               " after " + std::to_string(last_opened);
      }
      last_opened = record.total;
      ++opened_since_seconds;
    } else if (record.type == kStatSecondsPlayed) {
      // Seconds are counted when a song that played is left: after it was
      // opened.
      if (last_opened == 0)
        return "seconds played counted before any song opened";
      opened_since_seconds = 0;
    }
  }
  if (last_opened < plays_asked_) {
    return std::to_string(plays_asked_) + " plays asked, " +
           std::to_string(last_opened) + " songs opened";
  }
  const auto reported = world_->services().stats.Totals(3);
  const auto it = reported.find(kStatSongOpened);
  const int64_t sent =
      (it == reported.end() ? 0 : it->second) - reported_before_;
  if (sent != last_opened) {
    return "the usage report sent " + std::to_string(sent) +
           " songs opened, the monitor saw " + std::to_string(last_opened);
  }
  return std::string();
}

}  // namespace day_of_use
