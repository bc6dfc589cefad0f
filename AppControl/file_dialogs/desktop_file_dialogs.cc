/*
 * Turns the song center's dialog options into those of the framework's dialogs and returns what
 * the dialogs answer.
 */
#include "AppControl/file_dialogs/desktop_file_dialogs.h"

#include "ui_framework/widgets/dialogs/folder_browser_dialog.h"
#include "ui_framework/widgets/dialogs/open_file_dialog.h"

DesktopFileDialogs::DesktopFileDialogs() {}

DesktopFileDialogs::~DesktopFileDialogs() {}

std::vector<std::wstring> DesktopFileDialogs::ShowOpenFiles(
    HWND owner,
    const OpenFileOptions& options) {
  velk_ui::OpenFileDialogOptions dialog;
  dialog.title = options.title;
  // Each filter becomes two strings, label and pattern, each ended by a NUL.
  for (const auto& filter : options.filters) {
    dialog.filter += filter.first;
    // The NUL is pushed as a character because appending it as a string literal would add nothing:
    // the append would stop at that same NUL.
    dialog.filter.push_back(L'\0');
    dialog.filter += filter.second;
    dialog.filter.push_back(L'\0');
  }
  // The second terminator ending the list is the string's own.
  return velk_ui::OpenFileDialog::Show(dialog, owner);
}

std::wstring DesktopFileDialogs::ShowFolderBrowser(
    HWND owner,
    const FolderOptions& options) {
  velk_ui::FolderBrowserDialogOptions dialog;
  dialog.title = options.title;
  dialog.initial_folder = options.initial_folder;
  return velk_ui::FolderBrowserDialog::Show(dialog, owner);
}
