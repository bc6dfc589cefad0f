// The shell's folder browser, returning one folder path: how the program
// asks for download, cache and scan folders. A modal call on the UI thread,
// between the framework's modal hooks.

#ifndef UI_FRAMEWORK_WIDGETS_DIALOGS_FOLDER_BROWSER_DIALOG_H_
#define UI_FRAMEWORK_WIDGETS_DIALOGS_FOLDER_BROWSER_DIALOG_H_

#include <string>

#include "platform/types.h"

namespace velk_ui {

struct FolderBrowserDialogOptions {
  std::wstring title;
  // Selected when the browser opens; may be empty.
  std::wstring initial_folder;
  // Whether the file system's root may not be chosen.
  bool no_root = false;
};

class FolderBrowserDialog {
 public:
  // The chosen folder; empty when cancelled, failed, or when the chosen
  // item has no file system path.
  static std::wstring Show(const FolderBrowserDialogOptions& options,
                           HWND owner);

  // The browser's callbacks: preselect the initial folder, show the
  // selection and enable OK only for items with a path (NoRoot: and not the
  // root). They answer 0.
  static int BrowseCallback(HWND window,
                            UINT message,
                            LPARAM item,
                            LPARAM data);
  static int BrowseCallbackNoRoot(HWND window,
                                  UINT message,
                                  LPARAM item,
                                  LPARAM data);
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_DIALOGS_FOLDER_BROWSER_DIALOG_H_
