// The song center's file dialogs shown with the framework's dialogs: the
// desktop's file chooser for songs to add, its folder chooser for folders
// to scan.

#ifndef APPCONTROL_FILE_DIALOGS_DESKTOP_FILE_DIALOGS_H_
#define APPCONTROL_FILE_DIALOGS_DESKTOP_FILE_DIALOGS_H_

#include <string>
#include <vector>

#include "core/songcenter/file_dialogs.h"

class DesktopFileDialogs : public FileDialogs {
 public:
  DesktopFileDialogs();
  ~DesktopFileDialogs() override;

  // The filters in their order (the first is the one shown first); the
  // title, the filter index and the initial folder are the system dialog's
  // own choice.
  std::vector<std::wstring> ShowOpenFiles(
      HWND owner,
      const OpenFileOptions& options) override;
  // The title and the initial folder; any folder, the root included.
  std::wstring ShowFolderBrowser(HWND owner,
                                 const FolderOptions& options) override;
};

#endif  // APPCONTROL_FILE_DIALOGS_DESKTOP_FILE_DIALOGS_H_
