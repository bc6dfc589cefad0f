/*
 * Stands in for the real dialogs by handing out prepared answers, first in, first out, from one
 * queue for files and another for folders. A lock guards the queues, the count and the last
 * options, so answers may be queued on one thread and dialogs shown on another.
 */
#include "core/songcenter/file_dialogs.h"

ScriptedFileDialogs::ScriptedFileDialogs() {}

ScriptedFileDialogs::~ScriptedFileDialogs() {}

void ScriptedFileDialogs::QueueFilesAnswer(std::vector<std::wstring> files) {
  base::AutoLock lock(lock_);
  files_answers_.push_back(std::move(files));
}

void ScriptedFileDialogs::QueueFolderAnswer(std::wstring folder) {
  base::AutoLock lock(lock_);
  folder_answers_.push_back(std::move(folder));
}

std::vector<std::wstring> ScriptedFileDialogs::ShowOpenFiles(
    HWND owner,
    const OpenFileOptions& options) {
  base::AutoLock lock(lock_);
  ++shown_count_;
  last_open_options_ = options;
  // The call has already been counted and its options kept, so a cancelled dialog still shows up
  // in both.
  if (files_answers_.empty())
    return {};
  std::vector<std::wstring> answer = std::move(files_answers_.front());
  files_answers_.pop_front();
  return answer;
}

std::wstring ScriptedFileDialogs::ShowFolderBrowser(
    HWND owner,
    const FolderOptions& options) {
  base::AutoLock lock(lock_);
  ++shown_count_;
  if (folder_answers_.empty())
    return std::wstring();
  std::wstring answer = std::move(folder_answers_.front());
  folder_answers_.pop_front();
  return answer;
}

// Returns a copy made under the lock, which a later dialog cannot change.
FileDialogs::OpenFileOptions ScriptedFileDialogs::last_open_options() const {
  base::AutoLock lock(lock_);
  return last_open_options_;
}

int ScriptedFileDialogs::shown_count() const {
  base::AutoLock lock(lock_);
  return shown_count_;
}
