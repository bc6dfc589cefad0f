// A person's day with the program, one action at a time, on the desktop of
// a ProgramWorld: import a library of generated songs, search it, play from
// the local list, the playing list and a playlist, pause, seek, change the
// play order, drag songs to a playlist, show the desktop lyric, go to the
// mini player and back, look through the settings, log in and out, quit.
// Each action checks what the person would see or hear (the screen, the
// capture output, the database, the counts the program mirrors to the
// statistics monitor). The CI test runs the actions once in order; the
// long form (tools/day_of_use) runs them at random for hours.

#ifndef TESTS_DAY_OF_USE_DAY_OF_USE_H_
#define TESTS_DAY_OF_USE_DAY_OF_USE_H_

#include <stdint.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/generated_songs.h"
#include "support/program_world.h"

namespace day_of_use {

struct Outcome {
  enum Kind { kDone, kFailed, kSkipped };
  Kind kind = kDone;
  std::string detail;

  static Outcome Done() { return Outcome(); }
  static Outcome Failed(const std::string& why) { return {kFailed, why}; }
  static Outcome Skipped(const std::string& why) { return {kSkipped, why}; }
  bool ok() const { return kind != kFailed; }
};

class DayOfUse {
 public:
  // What drew holds still this long before it counts as drawn.
  static constexpr std::chrono::milliseconds kStillFor{300};

  // Screenshots of failed steps go to |shots| (empty: none kept).
  DayOfUse(test_support::ProgramWorld* world,
           const std::string& folder,
           const std::string& shots);

  // Writes the songs into the folder's "music", and has the stand-in serve
  // an online song of its library page; false when it cannot.
  bool MakeLibrary(int count, int long_count, double long_seconds);
  // A failed step logs the program's threads' stacks and windows before
  // anything else is done (the long form; gdb on a sanitized program takes
  // minutes of a CI test's time).
  void set_log_stacks(bool log) { log_stacks_ = log; }
  // Starts the program (again) with its sound captured in a file of this
  // session; waits for its window.
  Outcome Start();

  Outcome ImportLibrary();
  // The import begun, and a click on the favourites while the songs still
  // arrive: the window shows them within |bound_ms| (or four times the
  // same click's answer before the import, on a slower machine), in
  // |answered_ms| (also when it failed). The import goes on.
  Outcome ClickDuringImport(int bound_ms, double* answered_ms);
  // The long songs opened by a second start of the program, as a file
  // manager opens them: the first plays.
  Outcome OpenFromTheCommandLine(int count);
  // A restarted program has the library a session before imported.
  void MarkImported() { imported_ = true; }
  // The local list filtered as the person types |word| into its quick
  // search; the first row found is played.
  Outcome SearchAndPlay(const std::string& word);
  Outcome PauseAndResume();
  // Seeks to |fraction| of the playing song: the song ends sooner.
  Outcome SeekNearTheEnd();
  Outcome ChangePlayOrder();
  Outcome PlayFromPlayingList(int row);
  Outcome DragToFavourites(int row);
  Outcome PlayFromFavourites(int row);
  Outcome ShowDesktopLyric();
  Outcome MiniModeAndBack();
  Outcome OpenEverySettingsPage();
  Outcome LogInAndOut();
  // The online song played from the library's page and downloaded from
  // the current song strip: the file in the download folder is the song.
  Outcome DownloadFromTheService();
  // The same download while the download folder's small file system is
  // full: it ends failed (nothing counted finished, no file of the song's
  // name); with room again the download page's start-all finishes it,
  // whole. Skipped unless the folder is a small file system of its own.
  Outcome DownloadOntoAFullDisk();
  // The playing song's file is moved away while it plays (renamed, as a
  // person's file manager or a removed disc would take it) and the person
  // seeks near its end: the next song follows. The file comes back after.
  Outcome VanishPlayingSong();
  // Closes the window: the program ends with 0 and a whole database.
  Outcome Quit();
  // Ends the program as a crash or a power cut would.
  void Kill() { screen_.Kill(); }

  // "" when the play events the monitor saw came in order: each opened song
  // counted once, one after the other, and the usage report at the end
  // holds the same count.
  std::string PlayEventsInOrder();

  // Songs in a list as the database holds them (1 the local music, 3 the
  // favourites); -1 when it cannot be read.
  int64_t ListSize(int list_id);
  // Download tasks the database holds; -1 when it cannot be read.
  int64_t DownloadTasks();
  // A number the settings file holds under |key|; -1 when it holds none,
  // -2 when the file is torn (a line neither a section, a key nor empty).
  int64_t StoredSetting(const std::string& key);
  // "ok" when the database passes its integrity check.
  std::string Integrity();

  int plays_asked() const { return plays_asked_; }
  int64_t songs_opened();
  // Of every session's capture.
  double seconds_heard();
  const std::string& capture() const { return capture_; }
  size_t songs_in_library() const { return songs_.size(); }

 private:
  // Clicks the favourites' node; the milliseconds until the window shows
  // them, or -1.
  double AnswerToFavouritesClick();
  POINT At(int x, int y);
  // The online song's play button on the library's page, below the
  // catalogue's songs.
  POINT OnlinePlayButton();
  void Shot(const std::string& name);
  // A failed step: first of all (when set_log_stacks), the program's
  // threads' stacks go to the log beside |why|, so that a UI thread that
  // hangs can be told from an event that was lost (nothing is done to the
  // program before they are read).
  Outcome Failed(const std::string& why);
  void LogStacks(const std::string& why);
  // The library's song the window is titled after; null when none.
  const test_support::GeneratedSong* PlayingSong();
  // Loud samples in the capture so far.
  int64_t LoudSamples();
  // Waits until the capture holds |more| loud samples past what it held.
  bool AwaitSound(int64_t more);
  bool ShowLocalMusic();
  // The local list shown and its quick search box holding |word| alone
  // (empty: the whole list); failed when no row shows.
  Outcome FilterLocalList(const std::string& word);
  // The folder chooser asked from the local music's guide, answered with
  // the library's folder.
  Outcome BeginImport();
  // Waits until the local list holds every song of the library.
  Outcome AwaitImported();
  // The mini player when it is shown; 0 when it is not.
  test_support::XWindowId ShownMini();
  // A window of the program that is not among |before|; 0 when none came.
  test_support::XWindowId AwaitNewWindow(
      const std::vector<test_support::XWindowId>& before);
  // Closes the login form a failed step left open.
  Outcome LoginFailed(test_support::XWindowId form, const std::string& why);
  // Logins the stand-in answered; |refusal| says why the service refused
  // the last one (empty when it logged in).
  int LoginsAnswered(std::string* refusal);
  // The latest total the monitor was shown for |type| since this session's
  // start (0 when none): each start of the program counts from its own
  // beginning, below what an earlier session reached.
  int64_t SessionStat(int type);
  // Waits until SessionStat(|type|) is at least |total|; false after
  // kNoHangMs.
  bool AwaitSessionStat(int type, int64_t total);
  int64_t QueryNumber(const std::string& sql);
  // Waits until |sql|'s number satisfies |done|, reading the database only
  // when its files changed; false after |bound_ms| without a change.
  bool AwaitNumber(const std::string& sql,
                   const std::function<bool(int64_t)>& done,
                   int bound_ms,
                   int64_t* last);
  // Waits until |area| of the screen differs from |before| (any picture
  // when empty) and then holds still for a moment: the window drew what was
  // asked. False when it never did.
  bool AwaitDrawn(const RECT& area,
                  const std::vector<uint32_t>& before,
                  std::chrono::milliseconds still = kStillFor);
  // Waits until the capture output took no more sound for a moment; false
  // after |bound_ms|.
  bool AwaitCaptureStill(int bound_ms);
  // Waits until the song table shows a first row.
  bool AwaitFirstRow();
  // Waits until the keyboard's keys go to |window|.
  bool AwaitKeyboard(test_support::XWindowId window);
  Outcome AwaitNextOpen(int64_t before, const std::string& what);
  // Where the online song's download ends.
  std::string DownloadedFile() const;
  // The library's page shown and its online song played: done once the
  // window is titled after it; skipped when the service spoiled the page,
  // also once reloaded.
  Outcome PlayOnlineSongFromTheLibrary();
  // The online song's row played from the library's page shown: done once
  // the window is titled after it, skipped when the page offers no online
  // song.
  Outcome PlayOnlineSong();
  // Waits until the library's page shows the online song's row.
  bool AwaitOnlineSongOffered();
  // The stand-in's last answer of the library's page was spoiled by a fault.
  bool LibraryPageSpoiled();
  // The download of the playing online song asked from the current song
  // strip: added.
  Outcome AskDownloadFromTheStrip();
  // Bytes free for a user's file in |folder|'s file system; -1 when unknown.
  int64_t FreeBytes(const std::string& folder);
  // Fills the file system with |filler| until not a byte more fits; the
  // bytes free after (-1 when the filler cannot be made).
  int64_t FillUp(const std::string& filler);
  // The downloaded file is the song served, and no partial file is left.
  Outcome AwaitDownloadedWhole();
  // Downloads the program logged as ended.
  int DownloadsEnded();

  test_support::ProgramWorld* const world_;
  test_support::ProgramOnDisplay& screen_;
  const std::string folder_;
  const std::string shots_;
  std::string music_;
  std::string capture_;
  // The loud samples of |path| up to |offset|.
  struct LoudCount {
    std::string path;
    off_t offset = 0;
    int64_t loud = 0;
    ino_t inode = 0;
  } loud_;
  std::vector<test_support::GeneratedSong> songs_;
  std::string online_bytes_;
  test_support::XWindowId window_ = 0;
  RECT place_ = {};
  int plays_asked_ = 0;
  int sessions_ = 0;
  // Where this session's counts begin in the monitor's records, and the
  // songs opened the stand-in had been told of before it.
  size_t stats_from_ = 0;
  int64_t reported_before_ = 0;
  int shot_count_ = 0;
  bool imported_ = false;
  bool log_stacks_ = false;
  bool logged_in_ = false;
};

}  // namespace day_of_use

#endif  // TESTS_DAY_OF_USE_DAY_OF_USE_H_
