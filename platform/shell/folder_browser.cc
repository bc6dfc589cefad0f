// SHBrowseForFolderW on the desktop's chooser. The callback talks to a
// hidden window standing for the dialog, as it would to the real one: it
// picks the folder the chooser starts in and enables or refuses each
// choice.

#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/com.h"
#include "platform/kernel.h"
#include "platform/kernel/text.h"
#include "platform/shell.h"
#include "platform/shell/chooser.h"
#include "platform/shell/common_dialog_error.h"
#include "platform/shell/item_id_list.h"
#include "platform/window_manager.h"

namespace platform {
namespace shell {

namespace {

const wchar_t kDialogClass[] = L"PlatformFolderBrowser";

// What the callback told the dialog.
struct DialogState {
  std::wstring selection;
  bool ok_enabled = true;
  std::wstring status;
};

// The state hangs on the window's user data, which SHBrowseForFolderW sets only after creation.
// Messages sent while the window is being made find null there and go to DefWindowProcW.
LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* state =
      reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!state)
    return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case BFFM_SETSELECTIONW: {
      // wp tells the two forms of lp apart. An item list without a path, or one that
      // ReadItemIdList rejects, leaves the selection as it was.
      if (wp) {  // A path.
        state->selection = lp ? reinterpret_cast<LPCWSTR>(lp) : L"";
      } else {  // An item list.
        ChosenItem item;
        if (ReadItemIdList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp), &item) &&
            item.has_path)
          state->selection = kernel::Utf8ToWide(item.text);
      }
      return TRUE;
    }
    case BFFM_ENABLEOK:
      state->ok_enabled = lp != 0;
      return 0;
    case BFFM_SETSTATUSTEXTW:
      state->status = lp ? reinterpret_cast<LPCWSTR>(lp) : L"";
      return 0;
    case BFFM_SETOKTEXT:
    case BFFM_SETEXPANDED:
      return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = DialogProc;
    cls.lpszClassName = kDialogClass;
    RegisterClassW(&cls);
  });
}

// The chosen item's last name, for pszDisplayName.
std::wstring DisplayName(const ChosenItem& item) {
  std::wstring text = kernel::Utf8ToWide(item.text);
  // Trailing slashes go first, but one character is kept: "/home/me/" gives "me" and "/" stays
  // "/".
  while (text.size() > 1 && text.back() == L'/')
    text.pop_back();
  size_t slash = text.rfind(L'/');
  if (slash == std::wstring::npos || text.size() == 1)
    return text;
  return text.substr(slash + 1);
}

}  // namespace

}  // namespace shell
}  // namespace platform

extern "C" {

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi) {
  using namespace platform::shell;
  if (!lpbi) {
    SetCommonDialogError(CDERR_INITIALIZATION);
    return nullptr;
  }
  // Cleared first, so an error from an earlier call is not taken for this one's.
  SetCommonDialogError(0);
  RegisterDialogClass();
  DialogState state;
  HWND dialog = CreateWindowExW(
      0, kDialogClass, lpbi->lpszTitle ? lpbi->lpszTitle : L"", WS_POPUP, 0, 0,
      0, 0, lpbi->hwndOwner, nullptr, nullptr, nullptr);
  if (!dialog) {
    SetCommonDialogError(CDERR_DIALOGFAILURE);
    return nullptr;
  }
  // This comes before BFFM_INITIALIZED, because the callback may answer that with
  // BFFM_SETSELECTIONW, which DialogProc can store only once the state is attached. The state
  // lives on this stack frame, so the window must be destroyed before the return.
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  if (lpbi->lpfn)
    lpbi->lpfn(dialog, BFFM_INITIALIZED, 0, lpbi->lParam);

  ChooserRequest request;
  request.kind = PLATFORM_CHOOSE_FOLDER;
  request.owner = lpbi->hwndOwner;
  request.title = lpbi->lpszTitle ? lpbi->lpszTitle : L"";
  PIDLIST_ABSOLUTE chosen = nullptr;
  for (;;) {
    // Read afresh on each pass: at first the callback's starting folder, if it set one, later the
    // folder it refused.
    request.folder = state.selection;
    ChooserAnswer answer = RunChooser(request);
    if (answer.status == ChooserAnswer::kFailed)
      SetCommonDialogError(CDERR_DIALOGFAILURE);
    if (answer.status != ChooserAnswer::kChosen)
      break;
    // The callback gets this list only on loan: a refused one is freed at the end of the pass, an
    // accepted one goes to the caller, who frees it with CoTaskMemFree.
    PIDLIST_ABSOLUTE item = MakeItemIdList(answer.items[0]);
    if (!item)
      break;
    // The callback sees the choice as a selection and may refuse it.
    state.ok_enabled = true;
    if (lpbi->lpfn)
      lpbi->lpfn(dialog, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item),
                 lpbi->lParam);
    if (state.ok_enabled) {
      chosen = item;
      if (lpbi->pszDisplayName) {
        std::wstring name = DisplayName(answer.items[0]);
        // pszDisplayName is taken to hold MAX_PATH characters; a longer name is cut to leave room
        // for the null.
        size_t length = std::min<size_t>(name.size(), MAX_PATH - 1);
        wmemcpy(lpbi->pszDisplayName, name.data(), length);
        lpbi->pszDisplayName[length] = L'\0';
      }
      break;
    }
    // Refused: the chooser opens again where the person was.
    if (answer.items[0].has_path)
      state.selection = platform::kernel::Utf8ToWide(answer.items[0].text);
    CoTaskMemFree(item);
  }
  DestroyWindow(dialog);
  return chosen;
}

// The buffer is emptied first, so a FALSE for a rejected list, a URI item or a path too long
// leaves an empty string and not old text.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath) {
  if (!pszPath)
    return FALSE;
  pszPath[0] = L'\0';
  platform::shell::ChosenItem item;
  if (!platform::shell::ReadItemIdList(pidl, &item) || !item.has_path)
    return FALSE;
  std::wstring path = platform::kernel::Utf8ToWide(item.text);
  if (path.size() >= MAX_PATH)
    return FALSE;
  wmemcpy(pszPath, path.c_str(), path.size() + 1);
  return TRUE;
}

// TRUE for text made of slashes alone, such as "/" or "//"; "/a", an empty string and null give
// FALSE.
BOOL WINAPI PathIsRootW(LPCWSTR pszPath) {
  if (!pszPath || pszPath[0] != L'/')
    return FALSE;
  for (LPCWSTR at = pszPath; *at; ++at) {
    if (*at != L'/')
      return FALSE;
  }
  return TRUE;
}

}  // extern "C"
