// The two file-system dialogs of the local music features: pick files to
// add, pick a folder to scan. The UI widgets answer them once they exist;
// until then ScriptedFileDialogs does, from answers queued beforehand.

#ifndef CORE_SONGCENTER_FILE_DIALOGS_H_
#define CORE_SONGCENTER_FILE_DIALOGS_H_

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/synchronization/lock.h"
#include "platform/types.h"

class FileDialogs {
 public:
  struct OpenFileOptions {
    // (label, patterns) pairs.
    std::vector<std::pair<std::wstring, std::wstring>> filters;
    // 1-based, as the system dialog counts: the pair selected at first.
    int filter_index = 1;
    std::wstring title;
    std::wstring initial_folder;
  };
  struct FolderOptions {
    std::wstring title;
    std::wstring initial_folder;
  };

  virtual ~FileDialogs() {}
  // Existing files, several allowed; empty when cancelled.
  virtual std::vector<std::wstring> ShowOpenFiles(
      HWND owner,
      const OpenFileOptions& options) = 0;
  // Empty when cancelled.
  virtual std::wstring ShowFolderBrowser(HWND owner,
                                         const FolderOptions& options) = 0;
};

// Answers each dialog with the next queued answer of its kind (cancelled
// when none is left) and keeps the options it was shown with.
class ScriptedFileDialogs : public FileDialogs {
 public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs() override;

  void QueueFilesAnswer(std::vector<std::wstring> files);
  void QueueFolderAnswer(std::wstring folder);

  std::vector<std::wstring> ShowOpenFiles(
      HWND owner,
      const OpenFileOptions& options) override;
  std::wstring ShowFolderBrowser(HWND owner,
                                 const FolderOptions& options) override;

  OpenFileOptions last_open_options() const;
  int shown_count() const;

 private:
  mutable base::Lock lock_;
  std::deque<std::vector<std::wstring>> files_answers_;
  std::deque<std::wstring> folder_answers_;
  OpenFileOptions last_open_options_;
  int shown_count_ = 0;
};

#endif  // CORE_SONGCENTER_FILE_DIALOGS_H_
