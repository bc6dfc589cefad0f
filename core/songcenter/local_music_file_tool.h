// Finds music on disk for the local music features: scans a chosen folder,
// or the places music usually lies on every local drive, and streams each
// audio file it finds to a caller's notify object; tells which songs of a
// list have lost their file; shows the add-files and choose-folder dialogs.
// Scans and checks run one at a time on the thread pool's file-scan thread
// ("Velk_ScanFileThread"), and every notification is made there.
//
// On this platform the drives are the local file systems (the home folder
// stands for its own), the user's music folder is the XDG music folder,
// and folders named like "music" or "音乐" directly in a drive's root are
// looked at first.

#ifndef CORE_SONGCENTER_LOCAL_MUSIC_FILE_TOOL_H_
#define CORE_SONGCENTER_LOCAL_MUSIC_FILE_TOOL_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/tracked.h"
#include "common/singleton_adapter.h"
#include "core/songcenter/file_dialogs.h"
#include "platform/types.h"

class SongItemCenter;

class ScanLocalFileNotify {
 public:
  virtual ~ScanLocalFileNotify() {}
  virtual void OnScanBegin() {}
  // Also after a cancel.
  virtual void OnScanEnd() {}
  // A drive scan entered another folder.
  virtual void OnScanDirectory(const std::wstring& folder) {}
  virtual void OnFileFound(const std::wstring& path) = 0;
  // Asked before each path; true stops the scan.
  virtual bool IsCancelled() { return false; }
};

class CheckSongItemCallback {
 public:
  virtual ~CheckSongItemCallback() {}
  virtual void OnCheckBegin() {}
  // Also after a cancel.
  virtual void OnCheckEnd() {}
  virtual bool IsCancelled() { return false; }
  virtual void OnSongFileMissing(long list_id, long song_id) = 0;
};

class LocalMusicFileTool : public SingletonAdapter<LocalMusicFileTool> {
 public:
  // Where a drive scan looks and what it leaves out.
  struct DriveLayout {
    // Drive roots in the order they are scanned.
    std::vector<std::wstring> drives;
    // The user's music folder; empty when there is none.
    std::wstring music_folder;
    // Folders never entered (the system's own, program and data folders).
    std::vector<std::wstring> excluded_folders;
  };

  // GetInstance gives the program's tool: this platform's drives, the
  // program's song center and the scripted dialogs. Tests and tools make
  // their own.
  LocalMusicFileTool(const DriveLayout& layout,
                     SongItemCenter* songs,
                     std::shared_ptr<FileDialogs> dialogs);
  ~LocalMusicFileTool() override;

  // This platform's drives, music folder and system folders.
  static DriveLayout SystemDriveLayout();

  // Scans |folder| (three levels deep, any size); nothing for an empty
  // folder. Returns at once.
  void ScanDirectories(const std::wstring& folder,
                       std::shared_ptr<ScanLocalFileNotify> notify);
  // Scans the likely music folders, then every drive, each file once,
  // skipping files too small to be music. Returns at once.
  void ScanAllDrivers(std::shared_ptr<ScanLocalFileNotify> notify);
  // Reports the songs of list |list_id| whose file is missing (songs the
  // song center does not know count as missing). Returns at once;
  // |callback| must live until OnCheckEnd.
  void CheckSongFileIsExists(long list_id,
                             const std::vector<long>& song_ids,
                             CheckSongItemCallback* callback);
  // Ends the scans and checks for good: a running one stops at its next
  // file and queued ones end at once. The program calls it when its windows
  // are gone, before the pool runs out its queued work. Any thread; returns
  // at once.
  void StopScans();

  // Whether a scan reports the file: its extension is one a scan looks for
  // and, with |check_size|, it is at least that type's smallest size.
  bool IsSupportedMusicFile(const wchar_t* path, bool check_size) const;

  // The add-files dialog; replaces |paths| with the chosen files. False
  // when none was chosen.
  bool ShowAddFilesDialog(HWND owner, std::vector<std::wstring>* paths);
  // The folder picker; |path| gets the folder with a trailing separator.
  bool ShowSelectFolderDialog(HWND owner, std::wstring* path);

  FileDialogs* dialogs() const { return dialogs_.get(); }
  // Puts |dialogs| in the scripted ones' place: the program gives the
  // desktop's at start-up. UI thread.
  void SetDialogs(std::shared_ptr<FileDialogs> dialogs);

 private:
  friend struct DefaultSingletonTraits<LocalMusicFileTool>;

  LocalMusicFileTool();

  // On the file-scan thread.
  void DoScanDirectory(const std::wstring& folder,
                       std::shared_ptr<ScanLocalFileNotify> notify);
  void DoScanAllDrivers(std::shared_ptr<ScanLocalFileNotify> notify);
  void DoCheckFiles(long list_id,
                    std::vector<long> song_ids,
                    CheckSongItemCallback* callback);
  bool PostToScanThread(const tracked_objects::Location& from_here,
                        std::function<void()> work);
  SongItemCenter* songs();

  // Upper-case ".EXT" -> smallest size.
  std::map<std::wstring, int64_t> scan_types_;
  // Shared with the tasks on the file-scan thread, which the tool does not
  // own and which outlives it at exit: a task run after the tool went does
  // nothing, and the tool's end waits for a running one, which stops at its
  // next file.
  struct ScanGuard {
    base::Lock lock;
    bool alive = true;  // Under |lock|.
    std::atomic<bool> stopping{false};
  };
  std::shared_ptr<ScanGuard> guard_ = std::make_shared<ScanGuard>();
  std::vector<std::wstring> skipped_words_;
  DriveLayout layout_;
  SongItemCenter* songs_;
  std::shared_ptr<FileDialogs> dialogs_;
};

#endif  // CORE_SONGCENTER_LOCAL_MUSIC_FILE_TOOL_H_
