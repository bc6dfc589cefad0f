// The shell's folder paths mapped to the user's XDG folders, and the path text
// call.

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>

#include <fstream>
#include <string>

#include "platform/gdi/font_catalog.h"
#include "platform/kernel/text.h"
#include "platform/modules.h"
#include "platform/shell.h"
#include "platform/shell/make_folders.h"
#include "platform/shell/xdg_folders.h"

namespace {

// A user folder from user-dirs.dirs (XDG_MUSIC_DIR="$HOME/Music"), else
// ~/<fallback>.
std::string UserFolder(const char* key, const char* fallback) {
  std::ifstream in(platform::shell::XdgConfigHome() + "/user-dirs.dirs");
  std::string line;
  std::string prefix = std::string(key) + "=\"";
  while (std::getline(in, line)) {
    // The prefix test comes first, so back() is not called on an empty line.
    if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"')
      continue;
    std::string value =
        line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.compare(0, 5, "$HOME") == 0)
      value = platform::shell::HomeFolder() + value.substr(5);
    // A relative or empty value is passed over, and the search goes on to a later line with the
    // same key.
    if (!value.empty() && value[0] == '/')
      return value;
  }
  return platform::shell::HomeFolder() + "/" + fallback;
}

std::string ProgramFolder() {
  WCHAR path[4096];
  // A failed call gives length 0, so the text is empty, has no slash and the answer is "/".
  DWORD length = GetModuleFileNameW(nullptr, path, 4096);
  std::wstring wide(path, length);
  size_t slash = wide.rfind(L'/');
  if (slash == std::wstring::npos)
    return "/";
  // "/opt/x/app" gives "/opt/x"; a program directly under the root gives "/", where the cut would
  // leave nothing.
  return platform::kernel::WideToUtf8(slash == 0 ? L"/"
                                                 : wide.substr(0, slash));
}

// The Windows folder's fonts/ holds the platform's font file names, linked
// to installed fonts that stand in for them; made whenever the Windows or
// fonts folder is looked up (a test's private world starts without it).
// The Windows folder itself is made only when asked to (or by
// GetWindowsDirectory, whose folder always exists on the platform).
void PrepareFontsFolder(const std::string& windows) {
  std::string fonts = windows + "/fonts";
  // Makes the Windows folder on the way. A failure is not reported, so the lookup still gives its
  // path, without the links.
  if (platform::shell::MakeFolders(fonts, 0755) == 0)
    platform::gdi::LinkPlatformFontFiles(fonts);
}

// Compares exact values, so callers strip CSIDL_FLAG_CREATE first. An unknown csidl returns false
// and leaves |path| as it was. The other cases only work out a path; CSIDL_FONTS also makes its
// folder.
bool FolderFor(int csidl, std::string* path) {
  std::string data = platform::shell::XdgDataHome();
  switch (csidl) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
      *path = data;
      return true;
    case CSIDL_WINDOWS:
      *path = data + "/platform/windows";
      return true;
    case CSIDL_SYSTEM:
      *path = data + "/platform/windows/system32";
      return true;
    case CSIDL_FONTS:
      PrepareFontsFolder(data + "/platform/windows");
      *path = data + "/platform/windows/fonts";
      return true;
    case CSIDL_MYMUSIC:
      *path = UserFolder("XDG_MUSIC_DIR", "Music");
      return true;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      *path = UserFolder("XDG_DESKTOP_DIR", "Desktop");
      return true;
    case CSIDL_PERSONAL:
      *path = UserFolder("XDG_DOCUMENTS_DIR", "Documents");
      return true;
    case CSIDL_PROGRAM_FILES:
      *path = ProgramFolder();
      return true;
  }
  return false;
}

bool IsExistingFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CopyOut(const std::string& path, LPWSTR out) {
  std::wstring wide = platform::kernel::Utf8ToWide(path);
  if (wide.size() >= MAX_PATH)
    return false;
  wmemcpy(out, wide.c_str(), wide.size() + 1);
  return true;
}

}  // namespace

extern "C" {

// Creation follows |create|; a CSIDL_FLAG_CREATE bit in |csidl| is masked out and has no effect.
BOOL WINAPI SHGetSpecialFolderPathW(HWND hwnd,
                                    LPWSTR path,
                                    int csidl,
                                    BOOL create) {
  std::string folder;
  if (!path || !FolderFor(csidl & ~CSIDL_FLAG_CREATE, &folder))
    return FALSE;
  if (create && platform::shell::MakeFolders(folder, 0755) != 0)
    return FALSE;
  if (create && (csidl & ~CSIDL_FLAG_CREATE) == CSIDL_WINDOWS)
    PrepareFontsFolder(folder);
  return CopyOut(folder, path) ? TRUE : FALSE;
}

HRESULT WINAPI
SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  std::string folder;
  if (!path || !FolderFor(csidl & ~CSIDL_FLAG_CREATE, &folder))
    return E_INVALIDARG;
  if ((csidl & CSIDL_FLAG_CREATE) &&
      platform::shell::MakeFolders(folder, 0755) != 0)
    return E_FAIL;
  if ((csidl & ~CSIDL_FLAG_CREATE) == CSIDL_WINDOWS &&
      (csidl & CSIDL_FLAG_CREATE))
    PrepareFontsFolder(folder);
  if (!CopyOut(folder, path))
    return E_FAIL;
  // S_FALSE still counts as success: |path| is filled, but no folder is there yet.
  return IsExistingFolder(folder) ? S_OK : S_FALSE;
}

// Cuts in place at the last slash: "/a/b" becomes "/a", "/a" becomes "/", "a" becomes empty, and
// "/a/" loses only its slash. FALSE means that nothing changed.
BOOL WINAPI PathRemoveFileSpecW(LPWSTR path) {
  if (!path || !*path)
    return FALSE;
  size_t length = wcslen(path);
  WCHAR* slash = wcsrchr(path, L'/');
  if (!slash) {
    path[0] = 0;  // a bare name
    return TRUE;
  }
  if (slash == path) {
    if (length == 1)
      return FALSE;  // "/" stays
    path[1] = 0;
    return TRUE;
  }
  *slash = 0;
  return TRUE;
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  std::string folder;
  FolderFor(CSIDL_WINDOWS, &folder);
  PrepareFontsFolder(folder);
  std::wstring wide = platform::kernel::Utf8ToWide(folder);
  // For a folder of 20 characters, a uSize of 20 returns 21, the size needed with the null, and
  // writes nothing; a uSize of 21 returns 20, the length without it.
  if (!lpBuffer || uSize <= wide.size())
    return static_cast<UINT>(wide.size() + 1);
  wmemcpy(lpBuffer, wide.c_str(), wide.size() + 1);
  return static_cast<UINT>(wide.size());
}

// Sizes here are bytes of UTF-8, so for a folder with non-ASCII letters they can be larger than
// those of the wide call.
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::string folder;
  FolderFor(CSIDL_WINDOWS, &folder);
  PrepareFontsFolder(folder);
  // File names on disk are UTF-8 (platform/DESIGN.md).
  if (!lpBuffer || uSize <= folder.size())
    return static_cast<UINT>(folder.size() + 1);
  memcpy(lpBuffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

// Accepts the notification and does nothing with it.
void WINAPI SHChangeNotify(LONG event_id,
                           UINT flags,
                           LPCVOID item1,
                           LPCVOID item2) {}

}  // extern "C"
