// Folder enumeration: FindFirstFileW, FindNextFileW, FindClose.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/kernel.h"
#include "platform/kernel/files_internal.h"

using platform::HandleTable;
using platform::ObjectType;
using platform::files::FailWith;
using platform::files::FailWithErrno;
using platform::files::FindObject;

namespace platform {
namespace files {

namespace {

// Folds only A to Z; other letters must match exactly, so an accented capital does not match its
// small form.
wchar_t FoldAscii(wchar_t c) {
  return (c >= L'A' && c <= L'Z') ? c + (L'a' - L'A') : c;
}

}  // namespace

bool MatchesPattern(const std::wstring& name, const std::wstring& pattern) {
  // "*.*" stands for every name, even one without a dot, which the matcher below would turn down.
  if (pattern == L"*" || pattern == L"*.*")
    return true;
  // Iterative wildcard match with one back-track point for the last '*'.
  size_t n = 0, p = 0, star = std::wstring::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == L'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      // The star first stands for nothing; its place and the current name position are kept for
      // later retries.
      star = p++;
      star_n = n;
    } else if (star != std::wstring::npos) {
      // On a mismatch the last star takes one more character and matching restarts after it. For
      // "*ab" against "abab", the first "ab" uses up the pattern too early, and the retries from
      // positions 1 and 2 end with the star standing for "ab".
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  // The name is used up, so what remains of the pattern matches only if it is all stars.
  while (p < pattern.size() && pattern[p] == L'*')
    ++p;
  return p == pattern.size();
}

bool FillFindData(int dir_fd,
                  const std::string& path,
                  const std::string& name,
                  WIN32_FIND_DATAW* data) {
  // Read by the open folder: a scan reads thousands of entries.
  struct stat info;
  bool is_link = false;
  // Fails when the entry is gone or cannot be read; FindObject::Next then moves on to the next
  // one.
  if (!StatEntryAt(dir_fd, name.c_str(), &info, &is_link))
    return false;
  // Clears the fields not filled below, so the caller does not get stale bytes in them.
  std::memset(data, 0, sizeof(*data));
  // Takes the full path because the stored attributes are read by path, unlike the status and
  // times, which go through dir_fd.
  data->dwFileAttributes = AttributesOf(path, info, is_link);
  data->ftCreationTime = CreationTime(dir_fd, name.c_str(), info);
  data->ftLastAccessTime = TimespecToFileTime(info.st_atim);
  data->ftLastWriteTime = TimespecToFileTime(info.st_mtim);
  uint64_t size =
      S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  std::wstring wide = FromNativeName(name);
  // Leaves room for the terminating null: with MAX_PATH at 260, a name of 300 characters is cut to
  // 259. copy does not add the null itself.
  if (wide.size() >= MAX_PATH)
    wide.resize(MAX_PATH - 1);
  wide.copy(data->cFileName, wide.size());
  data->cFileName[wide.size()] = 0;
  return true;
}

// Runs when the last reference goes, which also covers a FindFirstFileW that fails after opening
// the folder.
FindObject::~FindObject() {
  if (dir_)
    closedir(dir_);
}

bool FindObject::Next(WIN32_FIND_DATAW* data) {
  // The folder stream has a single read position, so threads sharing a find handle must take
  // turns.
  std::lock_guard<std::mutex> hold(lock_);
  while (dir_) {
    errno = 0;
    struct dirent* entry = readdir(dir_);
    if (!entry)
      break;
    std::string name = entry->d_name;
    // Tested before FillFindData, so names that do not match cost no status calls. "." and ".."
    // are treated like other entries.
    if (!MatchesPattern(FromNativeName(name), pattern_))
      continue;
    // Avoids a double slash for entries of the root folder.
    std::string path = folder_ == "/" ? "/" + name : folder_ + "/" + name;
    // An entry removed since the listing was read is skipped.
    if (FillFindData(dirfd(dir_), path, name, data))
      return true;
  }
  return false;
}

}  // namespace files
}  // namespace platform

extern "C" {

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName,
                             LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFindFileData) {
    FailWith(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName || !*lpFileName) {
    FailWith(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::wstring full = lpFileName;
  size_t slash = full.find_last_of(L'/');
  std::wstring folder_wide = slash == std::wstring::npos ? L"."
                             : slash == 0                ? L"/"
                                          : full.substr(0, slash);
  std::wstring pattern =
      slash == std::wstring::npos ? full : full.substr(slash + 1);
  if (pattern.empty()) {
    // "folder/" names no entry.
    FailWith(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder;
  if (!platform::files::ToNativePath(folder_wide.c_str(), &folder))
    return INVALID_HANDLE_VALUE;

  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    // A missing folder is reported as a bad path. ErrnoToWin32 alone would answer
    // ERROR_FILE_NOT_FOUND when the folder's parent exists.
    FailWith(errno == ENOENT || errno == ENOTDIR
                 ? ERROR_PATH_NOT_FOUND
                 : platform::files::ErrnoToWin32(errno, folder));
    return INVALID_HANDLE_VALUE;
  }
  // The FindObject owns dir from here on, so the failures below need no closedir.
  auto find = std::make_shared<FindObject>(dir, folder, pattern);
  // The first match is read before a handle is made, so a search that finds nothing leaves no
  // handle to close.
  if (!find->Next(lpFindFileData)) {
    FailWith(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = HandleTable::Get().Insert(find);
  if (!handle)
    return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFindFileData)
    return FailWith(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FindObject> find =
      HandleTable::Get().LookupAs<FindObject>(hFindFile, ObjectType::kFindFile);
  if (!find)
    return FailWith(ERROR_INVALID_HANDLE);
  // The handle stays valid after the last entry and must still be given to FindClose.
  if (!find->Next(lpFindFileData))
    return FailWith(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // Checks the type first, so a handle of another kind is refused rather than removed from the
  // table. A FindNextFileW running in another thread holds its own reference, and the folder
  // closes only after that call ends.
  std::shared_ptr<platform::Object> object =
      HandleTable::Get().Lookup(hFindFile, ObjectType::kFindFile);
  if (!object)
    return FailWith(ERROR_INVALID_HANDLE);
  HandleTable::Get().Remove(hFindFile);
  return TRUE;
}

}  // extern "C"
