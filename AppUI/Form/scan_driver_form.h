// The dialog that brings the local music list up to date with the disks:
// first the list's songs whose file is gone, then every drive's music
// files the list does not hold. The file tool does both on its file-scan
// thread and reports through CheckAndScanLocalFileCallback; the dialog
// shows the progress and collects the results in its caller's two lists,
// which ApplyResults then takes to the local list. A close while the scan
// runs cancels it and lets go of it at once (it may wait behind a folder
// import on its thread): what it reports afterwards reaches neither the
// dialog nor the lists. UI thread, apart from the entry points marked.

#ifndef APPUI_FORM_SCAN_DRIVER_FORM_H_
#define APPUI_FORM_SCAN_DRIVER_FORM_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/synchronization/waitable_event.h"
#include "ui_framework/core/windows/form.h"

class CheckAndScanLocalFileCallback;
class CommonFormPanelBase;
class LocalMusicFileTool;
class PlaylistManager;
class SongItemCenter;

namespace velk_ui {
class AnimateImage;
class Label;
}  // namespace velk_ui

class ScanDriverForm : public velk_ui::Form {
 public:
  // The scan message (WM_USER + 1001) and its codes in wParam.
  static constexpr UINT kScanMessage = 0x0400 + 1001;
  enum ScanCode {
    kCheckBegin = 0,
    kCheckEnd = 2,
    kScanBegin = 3,
    kFileFound = 4,
    kFolder = 5,
    kScanEnd = 6,
  };
  static constexpr long kLocalMusicListId = 1;

  struct Services {
    // The program's tool, lists and song center.
    static Services Program();
    LocalMusicFileTool* files = nullptr;
    PlaylistManager* lists = nullptr;
    SongItemCenter* songs = nullptr;
  };

  static const wchar_t kTitle[];
  static const wchar_t kChecking[];
  static const wchar_t kChecked[];
  static const wchar_t kScanning[];
  static const wchar_t kScanned[];
  static const wchar_t kCancelling[];
  static const wchar_t kFolderPrefix[];

  // The lists stay the caller's and must outlive the dialog.
  ScanDriverForm(std::vector<long>* missing,
                 std::vector<std::wstring>* found,
                 Services services);
  ScanDriverForm(std::vector<long>* missing, std::vector<std::wstring>* found);
  ~ScanDriverForm() override;

  // The launcher's step after the dialog: the missing songs leave the
  // local list, the found files join it.
  static void ApplyResults(PlaylistManager* lists,
                           const std::vector<long>& missing,
                           const std::vector<std::wstring>& found);

  void OnWindowCreated() override;
  void OnClose() override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  // Close and Cancel.
  void StopAndClose();

  // Any thread (the callback's).
  void PostScanMessage(int code);
  void AddMissingSong(long song_id);
  // Keeps |path| unless the file already is in the local list. True when
  // the count shown needs a kFileFound message: none is on its way.
  bool AddFoundFile(const std::wstring& path);
  void SetScanningFolder(const std::wstring& folder);
  void SignalScanEnd();
  bool cancelling() const { return cancelling_; }

  // Any thread: the scan thread reported its end.
  bool scan_ended() { return end_event_.IsSignaled(); }
  bool finished() const { return finished_; }
  bool scan_started() const { return started_; }
  CommonFormPanelBase* panel() const { return panel_; }
  velk_ui::Label* count_label() const { return count_; }
  velk_ui::Label* folder_label() const { return folder_; }
  velk_ui::AnimateImage* animation() const { return animation_; }

 private:
  void StartScan();
  void OnScanMessage(int code);
  void ShowCheckBegin();
  void ShowCheckEnd();
  void ShowScanBegin();
  void ShowFolder();
  void ShowScanEnd();
  // The kFileFound message: the next found file may post another.
  void ShowFoundCount();
  void UpdateFoundCount();
  // Cancels a running scan and cuts it off from the dialog and the lists;
  // returns at once.
  void StopScan();

  const Services services_;
  // The controls belong to the panel, the panel to the form.
  CommonFormPanelBase* panel_ = nullptr;
  velk_ui::AnimateImage* animation_ = nullptr;
  velk_ui::Label* count_ = nullptr;
  velk_ui::Label* folder_ = nullptr;
  std::shared_ptr<CheckAndScanLocalFileCallback> callback_;
  std::vector<long>* const missing_;
  std::vector<std::wstring>* const found_;
  // Manual reset; set by the scan's end.
  base::WaitableEvent end_event_;
  bool started_ = false;
  bool finished_ = false;
  std::atomic<bool> cancelling_{false};
  // The window the scan thread posts to; null until it exists.
  std::atomic<HWND> hwnd_{nullptr};
  // Guards |missing_|, |found_|, |folder_text_|, |count_pending_| and the
  // local list's ids.
  std::mutex lock_;
  // A kFileFound message is posted and not yet handled.
  bool count_pending_ = false;
  std::wstring folder_text_;
  std::set<long> local_ids_;
};

#endif  // APPUI_FORM_SCAN_DRIVER_FORM_H_
