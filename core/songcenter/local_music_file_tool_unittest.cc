/*
 * Runs the tool against real files in a temporary folder and checks what its notify objects hear.
 * Scans and checks happen on the scan thread, so a test starts one, waits for the notify object's
 * |done| event and then looks at what was recorded. Collector keeps a scan's events in order, and
 * MissingRecorder keeps the songs a file check reports. Found files are compared in sorted order,
 * because the order of a folder's listing is not fixed. The dialogs are scripted, so no window is
 * needed.
 */
#include "core/songcenter/local_music_file_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "core/database/database_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/temp_home.h"

namespace {

using test_support::TempFolder;

// Written to on the scan thread and read on the test's, hence the lock around |events_|; |found_|
// is touched only by the scan's own calls. With |cancel_after| 1, IsCancelled turns true once one
// file has been reported; the default of -1 never cancels.
class Collector : public ScanLocalFileNotify {
 public:
  explicit Collector(int cancel_after = -1) : cancel_after_(cancel_after) {}
  void OnScanBegin() override { Add(L"begin"); }
  void OnScanEnd() override {
    Add(L"end");
    done.Signal();
  }
  void OnScanDirectory(const std::wstring& folder) override {
    Add(L"dir " + folder);
  }
  void OnFileFound(const std::wstring& path) override {
    Add(L"file " + path);
    ++found_;
  }
  bool IsCancelled() override {
    return cancel_after_ >= 0 && found_ >= cancel_after_;
  }

  std::vector<std::wstring> Files() {
    base::AutoLock lock(lock_);
    std::vector<std::wstring> files;
    for (const std::wstring& event : events_) {
      if (event.rfind(L"file ", 0) == 0)
        files.push_back(event.substr(5));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  std::vector<std::wstring> Events() {
    base::AutoLock lock(lock_);
    return events_;
  }

  base::WaitableEvent done{true, false};

 private:
  void Add(const std::wstring& event) {
    base::AutoLock lock(lock_);
    events_.push_back(event);
  }
  base::Lock lock_;
  std::vector<std::wstring> events_;
  int found_ = 0;
  int cancel_after_;
};

class LocalMusicFileToolTest : public testing::Test {
 protected:
  // A file of |size| bytes (sparse, so large ones cost nothing).
  std::wstring File(const std::string& name, off_t size = 10 * 1024) {
    std::string path = folder_.Path(name);
    // Makes each parent in turn: for top/1/a.mp3 first top, then top/1. The result of mkdir is not
    // looked at, since an earlier file may have made the parent already.
    for (size_t slash = path.find('/', folder_.path().size() + 1);
         slash != std::string::npos; slash = path.find('/', slash + 1)) {
      mkdir(path.substr(0, slash).c_str(), 0755);
    }
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(0, ftruncate(fd, size));
    close(fd);
    return folder_.WidePath(name);
  }
  std::wstring Path(const std::string& name) { return folder_.WidePath(name); }

  // An empty |folder| asks for a drive scan, any other for a scan of that folder. Blocks until
  // OnScanEnd, so it suits only scans that do run.
  std::vector<std::wstring> Scan(LocalMusicFileTool* tool,
                                 const std::wstring& folder,
                                 std::shared_ptr<Collector> collector) {
    if (folder.empty())
      tool->ScanAllDrivers(collector);
    else
      tool->ScanDirectories(folder, collector);
    collector->done.Wait();
    return collector->Files();
  }

  base::AtExitManager exit_manager_;
  TempFolder folder_;
};

// The expected files cover an upper-case extension, an empty file and a folder exactly three
// levels down. The others each miss by one rule: a type not scanned for, no dot in the name, a
// fourth level, a hidden folder.
TEST_F(LocalMusicFileToolTest, FolderScanFindsScannedTypesThreeLevelsDeep) {
  std::vector<std::wstring> expected = {
      File("top/a.mp3"), File("top/b.FLAC", 0), File("top/album.cue", 10),
      File("top/1/2/3/deep.m4a")};
  File("top/c.ogg");
  File("top/notes.txt");
  File("top/mp3");
  File("top/1/2/3/4/too_deep.mp3");
  File("top/.hidden/h.mp3");
  LocalMusicFileTool tool({}, nullptr, std::make_shared<ScriptedFileDialogs>());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, Scan(&tool, Path("top"), std::make_shared<Collector>()));

  // The first report brings the count to 1, so the next question to IsCancelled ends the scan; the
  // end is still announced.
  auto cancelled = std::make_shared<Collector>(1);
  EXPECT_EQ(1u, Scan(&tool, Path("top"), cancelled).size());
  EXPECT_EQ(L"end", cancelled->Events().back());

  EXPECT_TRUE(tool.IsSupportedMusicFile(Path("top/a.mp3").c_str(), false));
  // The 10 KiB default is below the smallest size for this type, while the 10 bytes of album.cue
  // are enough for a sheet.
  EXPECT_FALSE(tool.IsSupportedMusicFile(Path("top/a.mp3").c_str(), true));
  EXPECT_FALSE(tool.IsSupportedMusicFile(Path("top/c.ogg").c_str(), false));
  EXPECT_TRUE(tool.IsSupportedMusicFile(Path("top/album.cue").c_str(), true));
}

// An audio file a CUE sheet beside it cuts into tracks is found as the
// sheet: its tracks are its songs.
TEST_F(LocalMusicFileToolTest, ScansFindASheetsImageAsTheSheetOnly) {
  const std::string sheet =
      "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n"
      "    INDEX 01 00:00:00\n";
  File("music/album.flac");
  File("music/single.flac");
  File("music/album.cue");
  // File has made the folder and an empty-handed file of zeros; this puts the sheet's text in it,
  // without which no image would be named.
  ASSERT_TRUE(
      test_support::WriteFileBytes(folder_.Path("music/album.cue"), sheet));
  std::vector<std::wstring> expected = {Path("music/album.cue"),
                                        Path("music/single.flac")};
  LocalMusicFileTool tool({}, nullptr, std::make_shared<ScriptedFileDialogs>());
  EXPECT_EQ(expected,
            Scan(&tool, Path("music"), std::make_shared<Collector>()));
}

// A sheet hides its image in its own folder only, and the scan still
// reports every other file of both folders.
TEST_F(LocalMusicFileToolTest, ASheetHidesItsImageInItsOwnFolderOnly) {
  const std::string sheet =
      "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n"
      "    INDEX 01 00:00:00\n";
  // Both folders hold an album.flac, but only a/ gets a sheet. Images are kept as full paths and
  // cleared with each folder, so b/album.flac must still be reported.
  for (const char* name : {"music/a/album.flac", "music/a/one.mp3",
                           "music/b/album.flac", "music/b/two.mp3"}) {
    File(name);
  }
  File("music/a/album.cue");
  ASSERT_TRUE(
      test_support::WriteFileBytes(folder_.Path("music/a/album.cue"), sheet));
  std::vector<std::wstring> expected = {
      Path("music/a/album.cue"), Path("music/a/one.mp3"),
      Path("music/b/album.flac"), Path("music/b/two.mp3")};
  LocalMusicFileTool tool({}, nullptr, std::make_shared<ScriptedFileDialogs>());
  EXPECT_EQ(expected,
            Scan(&tool, Path("music"), std::make_shared<Collector>()));
}

// The scan thread belongs to the pool, which outlives the tool at exit:
// the tool's end stops a running scan and waits for it, and a scan still
// queued then finds nothing.
TEST_F(LocalMusicFileToolTest, AToolThatEndsStopsItsScanAndWaitsForIt) {
  // At 2 ms or more per file, reporting all 200 takes at least 400 ms, which leaves time for the
  // tool to end in the middle.
  for (int i = 0; i < 200; ++i)
    File("many/" + std::to_string(i) + ".mp3");
  auto running = std::make_shared<Collector>();
  auto queued = std::make_shared<Collector>();
  {
    LocalMusicFileTool tool({}, nullptr,
                            std::make_shared<ScriptedFileDialogs>());
    // Each file found waits for the tool's end to have begun: the scan
    // runs through it.
    struct SlowCollector : Collector {
      void OnFileFound(const std::wstring& path) override {
        Collector::OnFileFound(path);
        began.Signal();
        usleep(2000);
      }
      base::WaitableEvent began{true, false};
    };
    auto slow = std::make_shared<SlowCollector>();
    running = slow;
    tool.ScanDirectories(Path("many"), slow);
    tool.ScanDirectories(Path("many"), queued);
    // All the files lie in one folder, so the first is reported only when the listing is over: the
    // stop is then met inside FolderFiles::Flush.
    slow->began.Wait();
  }
  // Asked without waiting, since the destructor may return only after OnScanEnd. The queued scan's
  // |done| is not looked at: a task that runs after the tool's end makes no calls at all.
  EXPECT_TRUE(running->done.IsSignaled()) << "the scan outlived its tool";
  EXPECT_LT(running->Files().size(), 200u);
  // A queued scan that took its turn before the end finds nothing.
  EXPECT_TRUE(queued->Files().empty());
}

// The program stops the scans before the pool runs out its queued work at
// exit: a scan queued then ends at once, with nothing found.
TEST_F(LocalMusicFileToolTest, StoppedScansEndAtOnce) {
  // A file that a scan would report, so the empty result comes from the stop and not from an empty
  // folder.
  File("a.mp3");
  LocalMusicFileTool tool({}, nullptr, std::make_shared<ScriptedFileDialogs>());
  tool.StopScans();
  auto after = std::make_shared<Collector>();
  EXPECT_TRUE(Scan(&tool, Path(""), after).empty());
  EXPECT_EQ((std::vector<std::wstring>{L"begin", L"end"}), after->Events());
}

TEST_F(LocalMusicFileToolTest, DriveScanLooksWhereMusicLiesAndSkipsTheRest) {
  // Over the smallest size of the types expected here; the 10 KiB small.mp3 is under it.
  const off_t big = 4 * 1024 * 1024;
  LocalMusicFileTool::DriveLayout layout;
  layout.drives = {Path("d1"), Path("d2")};
  layout.music_folder = Path("d1/home/Music");
  layout.excluded_folders = {Path("d1/programs")};
  // deep.ape lies five folders below d1, the deepest a drive scan goes, and too_deep.mp3 six. Temp
  // Music shows that a skipped word outweighs "music" in a name, and the 100-byte sheet that size
  // limits differ by type.
  std::vector<std::wstring> expected = {
      File("d1/home/Music/song.mp3", big),
      File("d1/home/Music/album/song.flac", big),
      File("d2/我的音乐/song.wav", big), File("d1/a/b/c/d/e/deep.ape", big),
      File("d2/sheet.cue", 100)};
  File("d1/home/Music/small.mp3");
  File("d1/Temp Music/song.mp3", big);
  File("d1/programs/song.mp3", big);
  File("d1/.local/song.mp3", big);
  File("d1/a/b/c/d/e/f/too_deep.mp3", big);
  File("d1/x86/song.mp3", big);
  File("d2/song.ogg", big);
  LocalMusicFileTool tool(layout, nullptr,
                          std::make_shared<ScriptedFileDialogs>());
  auto collector = std::make_shared<Collector>();
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, Scan(&tool, L"", collector));

  // The music folder comes first and is not walked again with its drive.
  std::vector<std::wstring> events = collector->Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(L"begin", events[0]);
  EXPECT_EQ(L"dir " + Path("d1/home/Music"), events[1]);
  EXPECT_EQ(1, std::count(events.begin(), events.end(),
                          L"file " + Path("d1/home/Music/song.mp3")));
  EXPECT_EQ(L"end", events.back());
}

TEST_F(LocalMusicFileToolTest, DrivesAreThisPlatformsFileSystemsAndFolders) {
  test_support::TempHome home;
  LocalMusicFileTool::DriveLayout layout =
      LocalMusicFileTool::SystemDriveLayout();
  const std::wstring home_path = test_support::Wide(home.path());
  ASSERT_FALSE(layout.drives.empty());
  // The home folder stands for its own file system, and comes first.
  EXPECT_EQ(home_path, layout.drives[0]);
  EXPECT_EQ(home_path + L"/Music", layout.music_folder);
  // The application data folder, where the program and others keep theirs.
  EXPECT_NE(layout.excluded_folders.end(),
            std::find(layout.excluded_folders.begin(),
                      layout.excluded_folders.end(), home_path + L"/data"));
  EXPECT_NE(layout.excluded_folders.end(),
            std::find(layout.excluded_folders.begin(),
                      layout.excluded_folders.end(), home_path + L"/recycler"));
}

// |missing| needs no lock: the scan thread fills it before |done| is signalled, and the test reads
// it after the wait.
class MissingRecorder : public CheckSongItemCallback {
 public:
  void OnCheckEnd() override { done.Signal(); }
  void OnSongFileMissing(long list_id, long song_id) override {
    missing.emplace_back(list_id, song_id);
  }
  std::vector<std::pair<long, long>> missing;
  base::WaitableEvent done{true, false};
};

TEST_F(LocalMusicFileToolTest, FileCheckReportsSongsWithoutTheirFile) {
  DatabaseManager database;
  ASSERT_TRUE(database.Init(Path("qirvo.db")));
  SongItemCenter center(&database, nullptr);
  // The center asks for the new song's fields through this callback; only the file name is
  // answered.
  auto add = [&center](const std::wstring& path) {
    return center.AddSongItem([&](SongUpdateField field, void* value) {
      if (field == kSongFieldFileName)
        *static_cast<std::wstring*>(value) = path;
    });
  };
  // Of the four ids checked below only this one has a file on disk. The others stand for a path
  // without a file, an empty name and an id the center does not know.
  long present = add(File("here.mp3"));
  long gone = add(Path("gone.mp3"));
  long online = add(L"");
  LocalMusicFileTool tool({}, &center, std::make_shared<ScriptedFileDialogs>());
  MissingRecorder recorder;
  tool.CheckSongFileIsExists(7, {present, gone, online, 999}, &recorder);
  recorder.done.Wait();
  EXPECT_EQ(
      (std::vector<std::pair<long, long>>{{7, gone}, {7, online}, {7, 999}}),
      recorder.missing);
}

TEST_F(LocalMusicFileToolTest, DialogsAreAnsweredByTheirScript) {
  auto dialogs = std::make_shared<ScriptedFileDialogs>();
  LocalMusicFileTool tool({}, nullptr, dialogs);
  // Two folder answers for three calls: the third finds the script used up, which counts as a
  // cancel and leaves |folder| alone. The bare "/" shows that no second separator is added.
  dialogs->QueueFolderAnswer(L"/music/new");
  dialogs->QueueFolderAnswer(L"/");
  dialogs->QueueFilesAnswer({L"/music/a.mp3", L"/music/b.cue"});
  std::wstring folder = L"unchanged";
  EXPECT_TRUE(tool.ShowSelectFolderDialog(nullptr, &folder));
  EXPECT_EQ(L"/music/new/", folder);
  EXPECT_TRUE(tool.ShowSelectFolderDialog(nullptr, &folder));
  EXPECT_EQ(L"/", folder);
  EXPECT_FALSE(tool.ShowSelectFolderDialog(nullptr, &folder));
  EXPECT_EQ(L"/", folder);

  std::vector<std::wstring> paths = {L"old"};
  EXPECT_TRUE(tool.ShowAddFilesDialog(nullptr, &paths));
  EXPECT_EQ((std::vector<std::wstring>{L"/music/a.mp3", L"/music/b.cue"}),
            paths);
  EXPECT_EQ(L"添加文件", dialogs->last_open_options().title);
  EXPECT_EQ(L"*.mp3;*.ape;*.flac;*.m4a;*.wav;*.wma;*.cue",
            dialogs->last_open_options().filters[0].second);
  // A cancel here empties |paths|, unlike the folder picker, which keeps the old value.
  EXPECT_FALSE(tool.ShowAddFilesDialog(nullptr, &paths));
  EXPECT_TRUE(paths.empty());
}

}  // namespace
