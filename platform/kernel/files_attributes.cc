// File attributes and times by path.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>

#include "platform/file_size.h"
#include "platform/kernel.h"
#include "platform/kernel/files_internal.h"

using platform::files::AttributesOf;
using platform::files::FailWith;
using platform::files::FailWithErrno;
using platform::files::kAttributesXattr;

namespace {

// The attributes that have no counterpart in the file mode and are kept in an extended attribute
// instead. AttributesOf reads them back through a mask of the same four bits, so change both
// together.
constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_TEMPORARY;

// The native path of |name| and its status, as the calls below read them;
// false with the thread's error set.
bool StatWide(LPCWSTR name,
              std::string* path,
              struct stat* info,
              bool* is_link) {
  // ToNativePath sets the last error itself, whereas StatEntry only leaves errno, which still has
  // to be translated.
  if (!platform::files::ToNativePath(name, path))
    return false;
  if (!platform::files::StatEntry(*path, info, is_link)) {
    FailWithErrno(*path);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// Works for a link whose target is gone as well, since StatEntry then describes the link itself.
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  std::string path;
  struct stat info;
  bool is_link = false;
  if (!StatWide(lpFileName, &path, &info, &is_link))
    return INVALID_FILE_ATTRIBUTES;
  return AttributesOf(path, info, is_link);
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName,
                                 GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                 LPVOID lpFileInformation) {
  // The standard level is the only one supported; nothing is written to the buffer for another.
  if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
    return FailWith(ERROR_INVALID_PARAMETER);
  std::string path;
  struct stat info;
  bool is_link = false;
  if (!StatWide(lpFileName, &path, &info, &is_link))
    return FALSE;
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  data->dwFileAttributes = AttributesOf(path, info, is_link);
  data->ftCreationTime =
      platform::files::CreationTime(AT_FDCWD, path.c_str(), info);
  data->ftLastAccessTime = platform::files::TimespecToFileTime(info.st_atim);
  data->ftLastWriteTime = platform::files::TimespecToFileTime(info.st_mtim);
  uint64_t size =
      S_ISDIR(info.st_mode) ? 0 : static_cast<uint64_t>(info.st_size);
  // A size of 5 GiB, 0x140000000, gives high 1 and low 0x40000000.
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

// Gives the size as one 64-bit number from the path alone, without opening the file, so read
// permission on it is not needed.
BOOL PlatformGetFileSize(LPCWSTR lpFileName, ULONGLONG* lpFileSize) {
  if (!lpFileSize)
    return FailWith(ERROR_INVALID_PARAMETER);
  std::string path;
  struct stat info;
  bool is_link = false;
  if (!StatWide(lpFileName, &path, &info, &is_link))
    return FALSE;
  *lpFileSize =
      S_ISDIR(info.st_mode) ? 0 : static_cast<ULONGLONG>(info.st_size);
  return TRUE;
}

// Replaces the whole set: an attribute left out of dwFileAttributes is cleared.
// FILE_ATTRIBUTE_READONLY goes into the mode's write bits and the stored attributes into the
// extended attribute.
BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::string path;
  if (!platform::files::ToNativePath(lpFileName, &path))
    return FALSE;
  struct stat info;
  // Follows links, so the target is changed, and a link without a target fails.
  if (stat(path.c_str(), &info) != 0)
    return FailWithErrno(path);

  // A folder keeps its mode, since removing its write bits would stop entries from being created
  // or deleted in it.
  if (!S_ISDIR(info.st_mode)) {
    mode_t mode = info.st_mode & 07777;
    // Read-only removes write permission for everyone, but clearing it gives it back to the owner
    // only: 0666 becomes 0444, then 0644.
    mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                        ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)
                        : mode | S_IWUSR;
    // Skipped when nothing changes, because chmod can fail for a user who may otherwise work with
    // the file.
    if (wanted != mode && chmod(path.c_str(), wanted) != 0)
      return FailWithErrno(path);
  }

  DWORD stored = dwFileAttributes & kStoredAttributes;
  if (stored == 0) {
    // Having nothing stored is already the wanted result, so neither a missing attribute nor a
    // file system without extended attributes is an error.
    if (removexattr(path.c_str(), kAttributesXattr) != 0 && errno != ENODATA &&
        errno != ENOTSUP)
      return FailWithErrno(path);
    return TRUE;
  }
  char text[16];
  // Written as decimal text, the form AttributesOf parses: hidden and archive together, 0x22,
  // become "34". The length leaves out the terminating null, which is not stored.
  int length = std::snprintf(text, sizeof(text), "%u", stored);
  // Unlike the removal above, a file system without extended attributes is a failure here, because
  // the request cannot be kept.
  if (setxattr(path.c_str(), kAttributesXattr, text, length, 0) != 0)
    return FailWithErrno(path);
  return TRUE;
}

}  // extern "C"
