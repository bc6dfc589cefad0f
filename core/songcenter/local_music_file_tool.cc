/*
 * Turns a folder, or a layout of drives, into a stream of music file paths, and finds which songs
 * have lost their file. A public scan or check only posts a task; the work runs on the scan thread
 * under the guard's lock. A scan walks its folders with an enumerator, judges each path by
 * extension (for drives also by size) and hands it to a FolderFiles, which reports a folder's
 * files once that folder is complete. The stop flag and the caller's IsCancelled are asked along
 * the way, and the end is announced in either case.
 */
#include "core/songcenter/local_music_file_tool.h"

#include <wctype.h>

#include <set>
#include <utility>

#include "base/file_path.h"
#include "base/message_loop.h"
#include "common/audio_file_type.h"
#include "common/file_enumerator.h"
#include "common/path_util.h"
#include "common/thread_in_self.h"
#include "common/thread_pool.h"
#include "core/songcenter/cue_sheet.h"
#include "core/songcenter/song_item_center.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace {

// Counted in folders below the start: with 3, top/1/2/3/a.mp3 is found and top/1/2/3/4/a.mp3 is
// not.
const int kFolderScanDepth = 3;
const int kDriveScanDepth = 5;
const uint32_t kSkippedAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

std::wstring UpperAscii(std::wstring text) {
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(towupper(c));
  return text;
}

std::wstring LowerText(std::wstring text) {
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(towlower(c));
  return text;
}

std::wstring StripTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && path.back() == L'/')
    path.pop_back();
  return path;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'/')
    return folder + name;
  return folder + L"/" + name;
}

std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {0};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE))
    return std::wstring();
  return StripTrailingSeparators(path);
}

// The folders directly in |root| whose name says they hold music, except
// those with a skipped word in their name.
std::vector<std::wstring> MusicFoldersIn(
    const std::wstring& root,
    const std::vector<std::wstring>& skipped_words) {
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(Join(root, L"*.*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE)
    return folders;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..")
      continue;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (data.dwFileAttributes & kSkippedAttributes)) {
      continue;
    }
    // The skipped words are lower case, so they are sought in the lowered name: "Temp Music" holds
    // "music" but is dropped for "temp".
    std::wstring lower = LowerText(name);
    bool skipped = false;
    for (const std::wstring& word : skipped_words)
      skipped = skipped || lower.find(word) != std::wstring::npos;
    if (!skipped && (lower.find(L"music") != std::wstring::npos ||
                     name.find(L"音乐") != std::wstring::npos)) {
      folders.push_back(Join(root, name));
    }
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return folders;
}

// The files a scan found in one folder, held until the folder's listing
// ends: an audio file that a CUE sheet beside it cuts into tracks is found
// as the sheet, whose tracks are its songs, not as a song of its own. The
// scan lists a folder's files together, so its sheets are known once the
// next folder begins, without listing the folder a second time.
class FolderFiles {
 public:
  // |stop| is asked before each file is reported.
  FolderFiles(ScanLocalFileNotify* notify, std::function<bool()> stop)
      : notify_(notify), stop_(std::move(stop)) {}

  // Every file the scan lists, in order; |wanted| when the scan reports it.
  // False when the scan was stopped while the last folder was reported.
  bool Add(const std::wstring& path, bool wanted) {
    const std::wstring folder = FilePath(path).DirName().value();
    bool going = true;
    // A path from another folder means the previous folder is complete, so its files are reported
    // while its own sheets' images are still in place. The new path is recorded after that, or the
    // flush would report it too early and clear it with the rest.
    if (folder != folder_) {
      going = Flush();
      folder_ = folder;
    }
    // The image may be listed before or after its sheet, so its path is only noted here and
    // compared in Flush.
    if (IsCueSheetFile(path))
      images_.insert(GetCueSheetAudioFile(path));
    if (wanted)
      files_.push_back(path);
    return going;
  }

  // Reports the files of the folder listed last, but the images of its
  // sheets; false when the scan was stopped.
  bool Flush() {
    bool going = true;
    for (const std::wstring& path : files_) {
      if (stop_()) {
        going = false;
        break;
      }
      if (IsCueSheetFile(path) || !images_.count(path))
        notify_->OnFileFound(path);
    }
    // Also after a stop: the files left over are dropped, and a second Flush reports nothing from
    // this folder.
    files_.clear();
    images_.clear();
    return going;
  }

 private:
  ScanLocalFileNotify* const notify_;
  const std::function<bool()> stop_;
  std::wstring folder_;
  std::vector<std::wstring> files_;
  std::set<std::wstring> images_;
};

}  // namespace

LocalMusicFileTool::LocalMusicFileTool()
    : LocalMusicFileTool(SystemDriveLayout(),
                         nullptr,
                         std::make_shared<ScriptedFileDialogs>()) {}

// The words must be lower case, as MusicFoldersIn compares them with lowered names. A null |songs|
// stands for the program's song center, which songs() looks up when a check needs it.
LocalMusicFileTool::LocalMusicFileTool(const DriveLayout& layout,
                                       SongItemCenter* songs,
                                       std::shared_ptr<FileDialogs> dialogs)
    : skipped_words_{L"listen",     L"temp", L"musiccache",
                     L"kugoucache", L"x86",  L"amd64"},
      layout_(layout),
      songs_(songs),
      dialogs_(std::move(dialogs)) {
  for (size_t i = 0; i < kAudioFileTypeCount; ++i) {
    const AudioFileType& type = AudioFileTypeTable[i];
    if (type.ScanEnabled)
      scan_types_[L"." + std::wstring(type.Extension)] = type.MinScanSize;
  }
}

// The flag goes up before the lock is asked for: a running task holds that lock until it is done
// and would otherwise walk to its end first. Once |alive| is false, queued tasks skip their work,
// which uses a pointer to this tool.
LocalMusicFileTool::~LocalMusicFileTool() {
  StopScans();
  base::AutoLock hold(guard_->lock);
  guard_->alive = false;
}

void LocalMusicFileTool::StopScans() {
  // Set without the lock, which a running task holds. It is not cleared again, so a scan started
  // later only begins and ends.
  guard_->stopping = true;
}

LocalMusicFileTool::DriveLayout LocalMusicFileTool::SystemDriveLayout() {
  DriveLayout layout;
  layout.drives = GetFixedDrives();
  layout.music_folder = SpecialFolder(CSIDL_MYMUSIC);
  for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_COMMON_APPDATA,
                    CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_PROGRAM_FILES}) {
    std::wstring folder = SpecialFolder(csidl);
    if (!folder.empty())
      layout.excluded_folders.push_back(folder);
  }
  for (const std::wstring& drive : layout.drives) {
    layout.excluded_folders.push_back(Join(drive, L"recycler"));
    layout.excluded_folders.push_back(Join(drive, L"programdata"));
    // A drive that is the system's root holds the system's own files.
    if (drive == L"/") {
      for (const wchar_t* system :
           {L"/bin", L"/boot", L"/dev", L"/etc", L"/lib", L"/lib32", L"/lib64",
            L"/libx32", L"/opt", L"/proc", L"/run", L"/sbin", L"/snap", L"/srv",
            L"/sys", L"/tmp", L"/usr", L"/var"}) {
        layout.excluded_folders.push_back(system);
      }
    }
  }
  return layout;
}

SongItemCenter* LocalMusicFileTool::songs() {
  return songs_ ? songs_ : SongItemCenter::GetInstance();
}

// Wraps |work| so that it runs under the guard's lock and only while the tool lives. The task has
// its own reference to the guard, because |alive| must still be readable after the tool's members
// are gone. The lock is held for the whole of |work|, which is what makes the destructor wait.
// False when the pool gives no loop for the scan thread.
bool LocalMusicFileTool::PostToScanThread(
    const tracked_objects::Location& from_here,
    std::function<void()> work) {
  MessageLoop* loop =
      ThreadPool::GetInstance()->GetMessageLoop(ThreadPool::kScanFileThread);
  if (!loop)
    return false;
  std::shared_ptr<ScanGuard> guard = guard_;
  loop->PostTask(from_here,
                 baseutils::NewFunctionTask([guard, work = std::move(work)] {
                   base::AutoLock hold(guard->lock);
                   if (guard->alive)
                     work();
                 }));
  return true;
}

bool LocalMusicFileTool::IsSupportedMusicFile(const wchar_t* path,
                                              bool check_size) const {
  if (!path)
    return false;
  // The extension is taken from the last dot of the file's own name, so a dot in a folder's name
  // does not count: "/a.b/Song.mp3" gives ".MP3", the form of the map's keys, and "/a.b/mp3" is
  // refused.
  std::wstring name =
      FilePath(StripTrailingSeparators(path)).BaseName().value();
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos)
    return false;
  auto found = scan_types_.find(UpperAscii(name.substr(dot)));
  if (found == scan_types_.end())
    return false;
  if (!check_size)
    return true;
  return static_cast<int64_t>(GetFileSize64(path)) >= found->second;
}

void LocalMusicFileTool::ScanDirectories(
    const std::wstring& folder,
    std::shared_ptr<ScanLocalFileNotify> notify) {
  // No task is posted here, so |notify| hears nothing, not even OnScanEnd.
  if (folder.empty())
    return;
  PostToScanThread(FROM_HERE, [=] { DoScanDirectory(folder, notify); });
}

void LocalMusicFileTool::DoScanDirectory(
    const std::wstring& folder,
    std::shared_ptr<ScanLocalFileNotify> notify) {
  auto parameter = std::make_shared<velk::FileEnumeratorParameter>(
      kFolderScanDepth, kSkippedAttributes);
  velk::FileEnumerator enumerator(folder, true, parameter);
  auto stop = [this, &notify] {
    return notify->IsCancelled() || guard_->stopping;
  };
  FolderFiles files(notify.get(), stop);
  notify->OnScanBegin();
  for (std::wstring path = enumerator.Next(); !path.empty();
       path = enumerator.Next()) {
    // Unsupported files are handed over too, as Add learns from any path that the folder has
    // changed. Size is not checked, so even an empty file counts in a folder scan.
    if (stop() || !files.Add(path, IsSupportedMusicFile(path.c_str(), false)))
      break;
  }
  // The last folder has no follower to trigger its report. After a cancel this asks stop() again
  // before each file.
  files.Flush();
  notify->OnScanEnd();
}

void LocalMusicFileTool::ScanAllDrivers(
    std::shared_ptr<ScanLocalFileNotify> notify) {
  PostToScanThread(FROM_HERE, [=] { DoScanAllDrivers(notify); });
}

void LocalMusicFileTool::DoScanAllDrivers(
    std::shared_ptr<ScanLocalFileNotify> notify) {
  // The drives come last, so by the time one is walked the music folders inside it are already on
  // the excluded list. With music folder /home/Music and drive /home, MusicFoldersIn names
  // /home/Music again, and the count below skips that second entry.
  std::vector<std::wstring> folders;
  if (!layout_.music_folder.empty())
    folders.push_back(layout_.music_folder);
  for (const std::wstring& drive : layout_.drives) {
    for (const std::wstring& folder : MusicFoldersIn(drive, skipped_words_))
      folders.push_back(folder);
  }
  folders.insert(folders.end(), layout_.drives.begin(), layout_.drives.end());

  auto parameter = std::make_shared<velk::FileEnumeratorParameter>(
      kDriveScanDepth, kSkippedAttributes);
  parameter->excluded_folders.insert(layout_.excluded_folders.begin(),
                                     layout_.excluded_folders.end());
  parameter->excluded_path_parts = skipped_words_;

  auto stop = [this, &notify] {
    return notify->IsCancelled() || guard_->stopping;
  };
  FolderFiles files(notify.get(), stop);
  notify->OnScanBegin();
  std::wstring announced;
  bool cancelled = false;
  for (const std::wstring& folder : folders) {
    if (cancelled)
      break;
    // A folder already scanned (or inside one) is not entered again.
    if (parameter->excluded_folders.count(folder))
      continue;
    velk::FileEnumerator enumerator(folder, true, parameter);
    for (std::wstring path = enumerator.Next(); !path.empty();
         path = enumerator.Next()) {
      std::wstring directory = FilePath(path).DirName().value();
      // The last folder's files are reported before the next is announced.
      if (stop() || (directory != announced && !files.Flush())) {
        cancelled = true;
        break;
      }
      if (directory != announced) {
        announced = directory;
        notify->OnScanDirectory(directory);
      }
      // The result can be dropped: at a new folder the flush above has already emptied the list,
      // so Add's own flush finds nothing to report.
      files.Add(path, IsSupportedMusicFile(path.c_str(), true));
    }
    parameter->excluded_folders.insert(folder);
  }
  files.Flush();
  notify->OnScanEnd();
}

void LocalMusicFileTool::CheckSongFileIsExists(
    long list_id,
    const std::vector<long>& song_ids,
    CheckSongItemCallback* callback) {
  PostToScanThread(FROM_HERE,
                   [=] { DoCheckFiles(list_id, song_ids, callback); });
}

void LocalMusicFileTool::DoCheckFiles(long list_id,
                                      std::vector<long> song_ids,
                                      CheckSongItemCallback* callback) {
  callback->OnCheckBegin();
  for (long song_id : song_ids) {
    if (callback->IsCancelled() || guard_->stopping)
      break;
    SongItem song;
    bool known = songs()->GetSongItemCopy(song_id, &song);
    // An id the song center does not know, an empty file name and a path without attributes all
    // fall through to the report. The tests run in that order, so the disk is not asked about an
    // unknown song.
    if (known && !song.FileName.empty() &&
        GetFileAttributesW(song.FileName.c_str()) != INVALID_FILE_ATTRIBUTES) {
      continue;
    }
    callback->OnSongFileMissing(list_id, song_id);
  }
  callback->OnCheckEnd();
}

void LocalMusicFileTool::SetDialogs(std::shared_ptr<FileDialogs> dialogs) {
  dialogs_ = std::move(dialogs);
}

bool LocalMusicFileTool::ShowAddFilesDialog(HWND owner,
                                            std::vector<std::wstring>* paths) {
  FileDialogs::OpenFileOptions options;
  options.filters = AudioFileDialogFilter();
  options.filter_index = 1;
  options.title = L"添加文件";
  std::vector<std::wstring> chosen = dialogs_->ShowOpenFiles(owner, options);
  *paths = chosen;
  return !chosen.empty();
}

bool LocalMusicFileTool::ShowSelectFolderDialog(HWND owner,
                                                std::wstring* path) {
  std::wstring folder =
      dialogs_->ShowFolderBrowser(owner, FileDialogs::FolderOptions());
  // |path| is left as it was when no folder is chosen.
  if (folder.empty())
    return false;
  // "/" already ends in a separator and stays as it is, while "/music/new" becomes "/music/new/".
  if (folder.back() != L'/')
    folder.push_back(L'/');
  *path = folder;
  return true;
}
