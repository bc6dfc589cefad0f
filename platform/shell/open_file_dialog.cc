// GetOpenFileNameW on the desktop's chooser, and the common dialogs' last
// error.

#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/kernel/text.h"
#include "platform/shell/chooser.h"
#include "platform/shell/common_dialog_error.h"

namespace platform {
namespace shell {

namespace {

// Kept per thread, so a dialog on one thread cannot overwrite the error another thread is about to
// read.
thread_local DWORD g_last_error = 0;

BOOL Fail(DWORD error) {
  SetCommonDialogError(error);
  return FALSE;
}

std::wstring Wide(const std::string& utf8) {
  return kernel::Utf8ToWide(utf8);
}

// The folder every path lies in ("/" at least).
std::string CommonFolder(const std::vector<std::string>& paths) {
  // Needs at least one path. A file directly under the root leaves this empty, which the return
  // turns into "/".
  std::string folder = paths[0].substr(0, paths[0].rfind('/'));
  for (const std::string& path : paths) {
    // Comparing with the slash added keeps "/m/ab/x" from counting as inside "/m/a". Each pass
    // drops one component: "/m/a/1.mp3" and "/m/b/2.mp3" start at "/m/a" and end at "/m". Paths
    // must be absolute for the folder to shrink to empty.
    while (!folder.empty() &&
           path.compare(0, folder.size() + 1, folder + "/") != 0)
      folder = folder.substr(0, folder.rfind('/'));
  }
  return folder.empty() ? "/" : folder;
}

// The chooser's folder: the initial folder, else the folder of an initial
// file name.
std::wstring StartFolder(const OPENFILENAMEW& ofn) {
  if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir)
    return ofn.lpstrInitialDir;
  // A bare file name says nothing about a folder, so only an absolute path is used.
  if (ofn.lpstrFile && ofn.lpstrFile[0] == L'/') {
    std::wstring file = ofn.lpstrFile;
    // For "/song.mp3" the last slash is at 0; the minimum of 1 keeps the "/".
    return file.substr(0, std::max<size_t>(1, file.rfind(L'/')));
  }
  return std::wstring();
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

void SetCommonDialogError(DWORD error) {
  g_last_error = error;
}

}  // namespace shell
}  // namespace platform

extern "C" {

DWORD WINAPI CommDlgExtendedError(void) {
  return platform::shell::g_last_error;
}

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  using namespace platform::shell;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW))
    return Fail(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0)
    return Fail(CDERR_INITIALIZATION);
  // A caller that relies on a hook or template gets an error rather than a dialog without it.
  if (ofn->Flags &
      (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))
    return Fail(CDERR_DIALOGFAILURE);
  // Cancelling also returns FALSE, so a cleared error is what tells it apart from a failure.
  SetCommonDialogError(0);

  ChooserRequest request;
  request.kind = PLATFORM_CHOOSE_FILES;
  request.owner = ofn->hwndOwner;
  request.multiple = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
  request.title = ofn->lpstrTitle ? ofn->lpstrTitle : L"";
  request.folder = StartFolder(*ofn);
  request.filters = ParseFilterList(ofn->lpstrFilter);
  // The caller counts filters from 1, the request from 0. An index of 0 or past the list leaves
  // the request's default.
  if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= request.filters.size())
    request.filter_index = ofn->nFilterIndex - 1;
  ChooserAnswer answer = RunChooser(request);
  if (answer.status == ChooserAnswer::kFailed)
    return Fail(CDERR_DIALOGFAILURE);

  std::vector<std::string> paths;
  for (const ChosenItem& item : answer.items) {
    // Only files with a path can be opened; with OFN_FILEMUSTEXIST only
    // those that exist (a name typed into the chooser may not).
    if (item.has_path &&
        (!(ofn->Flags & OFN_FILEMUSTEXIST) || Exists(item.text)))
      paths.push_back(item.text);
  }
  if (answer.status != ChooserAnswer::kChosen || paths.empty())
    return FALSE;  // Cancelled.
  if (!request.multiple)
    paths.resize(1);

  std::wstring result;
  WORD offset = 0, extension = 0;
  if (paths.size() == 1) {
    result = Wide(paths[0]);
    size_t slash = result.rfind(L'/');
    size_t dot = result.rfind(L'.');
    offset = static_cast<WORD>(slash + 1);
    // A dot in a folder name is no extension: "/v1.2/song" has its dot at 3 and slash at 5, so the
    // extension stays 0. "/m/a.mp3" gives offset 3 and extension 5.
    if (dot != std::wstring::npos && dot > slash)
      extension = static_cast<WORD>(dot + 1);
    result += L'\0';
  } else {
    std::string folder = CommonFolder(paths);
    // Several files are returned as the folder, then each name relative to it, all NUL-terminated,
    // with one more NUL closing the list.
    result = Wide(folder) + L'\0';
    offset = static_cast<WORD>(result.size());
    // The root already ends in its slash, so only one character is skipped there.
    size_t skip = folder == "/" ? 1 : folder.size() + 1;
    for (const std::string& path : paths)
      result += Wide(path.substr(skip)) + L'\0';
  }
  result += L'\0';
  // The size counts both closing NULs: "/m/a.mp3" needs 10 characters. When it does not fit, the
  // first character carries the needed size and the other output fields stay untouched.
  if (result.size() > ofn->nMaxFile) {
    ofn->lpstrFile[0] = static_cast<WCHAR>(result.size());
    return Fail(FNERR_BUFFERTOOSMALL);
  }
  wmemcpy(ofn->lpstrFile, result.data(), result.size());
  ofn->nFileOffset = offset;
  ofn->nFileExtension = extension;
  ofn->nFilterIndex = static_cast<DWORD>(answer.filter_index + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::wstring name = paths.size() == 1 ? result.substr(offset) : L"";
    // Cuts the name at its first NUL, since the result carries its terminators along. Several
    // files give an empty title.
    name = name.c_str();
    size_t length = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
    wmemcpy(ofn->lpstrFileTitle, name.data(), length);
    ofn->lpstrFileTitle[length] = L'\0';
  }
  return TRUE;
}

}  // extern "C"
