// How the file tool's check and drive scan report to the disk scan dialog,
// on the file-scan thread. The dialog may go before the tool lets go of
// this object: Detach cuts the link under its lock, so once it returns no
// call reaches the dialog or its caller's lists again.

#ifndef APPUI_FORM_CHECK_AND_SCAN_LOCAL_FILE_CALLBACK_H_
#define APPUI_FORM_CHECK_AND_SCAN_LOCAL_FILE_CALLBACK_H_

#include <atomic>
#include <mutex>
#include <string>

#include "core/songcenter/local_music_file_tool.h"

class ScanDriverForm;

class CheckAndScanLocalFileCallback : public CheckSongItemCallback,
                                      public ScanLocalFileNotify {
 public:
  explicit CheckAndScanLocalFileCallback(ScanDriverForm* form);

  void Detach();
  // UI thread; the tool polls it before each song and each file.
  void Cancel() { cancelled_ = true; }

  // CheckSongItemCallback:
  void OnCheckBegin() override;
  void OnCheckEnd() override;
  bool IsCancelled() override { return cancelled_; }
  void OnSongFileMissing(long list_id, long song_id) override;
  // ScanLocalFileNotify:
  void OnScanBegin() override;
  void OnScanEnd() override;
  void OnScanDirectory(const std::wstring& folder) override;
  void OnFileFound(const std::wstring& path) override;

 private:
  // Guards |form_|; held while a call is in the dialog.
  std::mutex lock_;
  ScanDriverForm* form_;
  std::atomic<bool> cancelled_{false};
};

#endif  // APPUI_FORM_CHECK_AND_SCAN_LOCAL_FILE_CALLBACK_H_
