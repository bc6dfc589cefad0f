/*
 * Runs the shell's folder picker and turns the chosen item into a path string. Show fills one
 * BROWSEINFOW and blocks in SHBrowseForFolderW, which calls back while it is open; the callback
 * picked by no_root passes its messages to Browse, which steers the dialog by sending messages
 * back to its window. The modal hooks enclose COM's start and end as well as the dialog, and the
 * token of the first must reach the second.
 */
#include "ui_framework/widgets/dialogs/folder_browser_dialog.h"

#include "platform/com.h"
#include "platform/shell.h"
#include "ui_framework/core/windows/modal_hooks.h"

namespace velk_ui {

namespace {

// The browser's messages both callbacks handle; |no_root| refuses the
// file system's root.
int Browse(HWND window, UINT message, LPARAM item, LPARAM data, bool no_root) {
  // The data is info.lParam from Show, the initial folder's characters; 0 leaves the starting
  // place to the shell. TRUE says that it is a path, not an item list.
  if (message == BFFM_INITIALIZED && data) {
    SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  } else if (message == BFFM_SELCHANGED) {
    WCHAR path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(item), path)) {
      SendMessageW(window, BFFM_SETSTATUSTEXTW, 0,
                   reinterpret_cast<LPARAM>(path));
      BOOL ok = !no_root || !PathIsRootW(path);
      SendMessageW(window, BFFM_ENABLEOK, 0, ok);
    } else {
      SendMessageW(window, BFFM_ENABLEOK, 0, FALSE);
    }
  }
  return 0;
}

}  // namespace

int FolderBrowserDialog::BrowseCallback(HWND window,
                                        UINT message,
                                        LPARAM item,
                                        LPARAM data) {
  return Browse(window, message, item, data, false);
}

int FolderBrowserDialog::BrowseCallbackNoRoot(HWND window,
                                              UINT message,
                                              LPARAM item,
                                              LPARAM data) {
  return Browse(window, message, item, data, true);
}

std::wstring FolderBrowserDialog::Show(
    const FolderBrowserDialogOptions& options,
    HWND owner) {
  WCHAR display_name[MAX_PATH + 1] = {};
  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.pszDisplayName = display_name;
  info.lpszTitle = options.title.c_str();
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_VALIDATE | BIF_EDITBOX |
                 BIF_RETURNFSANCESTORS | BIF_DONTGOBELOWDOMAIN;
  info.lpfn = options.no_root ? &BrowseCallbackNoRoot : &BrowseCallback;
  info.lParam = options.initial_folder.empty()
                    ? 0
                    : reinterpret_cast<LPARAM>(options.initial_folder.c_str());
  void* token = CallEnterModalHook();
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The new dialog style needs a single-threaded apartment.
  if (com == RPC_E_CHANGED_MODE)
    info.ulFlags &= ~BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  // S_FALSE, for a thread already initialized, counts as success and needs its CoUninitialize too;
  // RPC_E_CHANGED_MODE is a failure and must not be balanced.
  if (SUCCEEDED(com))
    CoUninitialize();
  std::wstring path;
  if (chosen) {
    WCHAR buffer[MAX_PATH + 1] = {};
    if (SHGetPathFromIDListW(chosen, buffer))
      path = buffer;
    // The caller frees the shell's item list, whether or not it had a path.
    CoTaskMemFree(chosen);
  }
  CallLeaveModalHook(token);
  return path;
}

}  // namespace velk_ui
