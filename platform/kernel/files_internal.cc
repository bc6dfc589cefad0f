/*
 * Translates between the Windows view of files and the Linux one: names, errors, times and
 * attributes. ToNativePath and FromNativeName undo each other, so a name found by enumeration can
 * be opened again even if its bytes are not valid UTF-8. Failures travel through errno until
 * FailWithErrno turns them into the thread's last error, so it must be called before anything else
 * can change errno. StatEntryAt supplies the status from which AttributesOf builds the attribute
 * bits. Open files are reached through LookupFile, whose shared reference keeps the descriptor
 * open during a call.
 */
#include "platform/kernel/files_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"

namespace platform {
namespace files {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifferenceSeconds = 11644473600LL;

// Expects a code point that ToNativePath has checked: no surrogate and nothing above 0x10FFFF.
// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Length of the valid UTF-8 sequence at |p| (0 when invalid).
size_t Utf8SequenceLength(const unsigned char* p, size_t left, uint32_t* c) {
  unsigned char b = p[0];
  size_t length;
  uint32_t value;
  if (b < 0x80) {
    *c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07;
  } else {
    // Reached by continuation bytes with no lead byte, by C0 and C1, which could only begin
    // overlong forms, and by F5 and up, which would go beyond U+10FFFF.
    return 0;
  }
  // A sequence cut off by the end of the name is invalid; this also keeps the loop within the
  // buffer.
  if (left < length)
    return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29, which is 0xE9.
    value = value << 6 | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are invalid.
  if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) ||
      value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *c = value;
  return length;
}

}  // namespace

bool ToNativePath(LPCWSTR path, std::string* native) {
  native->clear();
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  for (const WCHAR* p = path; *p; ++p) {
    uint32_t c = static_cast<uint32_t>(*p);
    // Undoes FromNativeName: 0xDCFF stands for the raw byte FF and is written back as that byte.
    if (c >= 0xDC80 && c <= 0xDCFF) {
      native->push_back(static_cast<char>(c - 0xDC00));
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      // Other surrogates have no UTF-8 form. By now native may hold the part before the bad
      // character, so callers must not use it after a failure.
      SetLastError(ERROR_INVALID_NAME);
      return false;
    } else {
      AppendUtf8(c, native);
    }
  }
  return true;
}

std::wstring FromNativeName(const char* name, size_t length) {
  std::wstring wide;
  wide.reserve(length);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
  size_t i = 0;
  while (i < length) {
    uint32_t c;
    size_t n = Utf8SequenceLength(p + i, length - i, &c);
    if (n == 0) {
      // Keeps an undecodable byte as a lone surrogate. Such bytes are 0x80 or more, so the result
      // lies in 0xDC80 to 0xDCFF, which valid UTF-8 can never produce.
      wide.push_back(static_cast<wchar_t>(0xDC00 + p[i]));
      // Only one byte is skipped, so a valid sequence that starts right after it is still decoded.
      ++i;
    } else {
      wide.push_back(static_cast<wchar_t>(c));
      i += n;
    }
  }
  return wide;
}

DWORD ErrnoToWin32(int error, const std::string& native_path) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    // Windows tells a missing file from a missing folder, but ENOENT does not. For "/a/b/c" the
    // answer is ERROR_FILE_NOT_FOUND if "/a/b" is a folder and ERROR_PATH_NOT_FOUND otherwise.
    case ENOENT: {
      if (native_path.empty())
        return ERROR_FILE_NOT_FOUND;
      size_t slash = native_path.find_last_of('/');
      // The parent is the current folder or the root, so only the last name can be missing.
      if (slash == std::string::npos || slash == 0)
        return ERROR_FILE_NOT_FOUND;
      struct stat info;
      std::string folder = native_path.substr(0, slash);
      if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ERROR_FILE_NOT_FOUND;
      return ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      // CreateFileW reports ERROR_FILE_EXISTS for CREATE_NEW and therefore handles this case
      // itself.
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Returns FALSE so that a failing call can end with a single return statement.
BOOL FailWithErrno(const std::string& native_path) {
  SetLastError(ErrnoToWin32(errno, native_path));
  return FALSE;
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

FILETIME TimespecToFileTime(const struct timespec& time) {
  // Counts steps of 100 ns since 1601. The Unix epoch itself becomes 116444736000000000, and
  // anything finer than 100 ns is dropped.
  int64_t ticks =
      (static_cast<int64_t>(time.tv_sec) + kEpochDifferenceSeconds) *
          10000000LL +
      time.tv_nsec / 100;
  // Times before 1601 have no FILETIME and become zero.
  if (ticks < 0)
    ticks = 0;
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(ticks);
  result.dwHighDateTime =
      static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return result;
}

FILETIME CreationTime(int dir_fd, const char* path, const struct stat& info) {
  struct statx extended;
  // The mask must be tested too: statx can succeed on a file system that keeps no birth time. The
  // time of the last status change is then used instead, as it is when statx fails on a link
  // without a target.
  if (statx(dir_fd, path, AT_STATX_SYNC_AS_STAT, STATX_BTIME, &extended) == 0 &&
      (extended.stx_mask & STATX_BTIME)) {
    struct timespec birth;
    birth.tv_sec = extended.stx_btime.tv_sec;
    birth.tv_nsec = extended.stx_btime.tv_nsec;
    return TimespecToFileTime(birth);
  }
  return TimespecToFileTime(info.st_ctim);
}

bool IsDotName(const std::string& native_path) {
  size_t slash = native_path.find_last_of('/');
  std::string name =
      slash == std::string::npos ? native_path : native_path.substr(slash + 1);
  // ".git" counts as hidden, but "." and ".." do not.
  return name.size() > 1 && name[0] == '.' && name != "..";
}

bool StatEntry(const std::string& native_path,
               struct stat* info,
               bool* is_link) {
  return StatEntryAt(AT_FDCWD, native_path.c_str(), info, is_link);
}

bool StatEntryAt(int dir_fd,
                 const char* name,
                 struct stat* info,
                 bool* is_link) {
  // Looks at the entry itself first, since following links straight away would hide that it is one
  // and would fail if its target is gone.
  if (fstatat(dir_fd, name, info, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  *is_link = S_ISLNK(info->st_mode);
  if (*is_link) {
    struct stat target;
    // Read into a separate struct, so that a link without a target keeps its own status in *info.
    if (fstatat(dir_fd, name, &target, 0) == 0)
      *info = target;
  }
  return true;
}

DWORD AttributesOf(const std::string& native_path,
                   const struct stat& info,
                   bool is_link) {
  // For a link the other bits describe the target, because StatEntryAt has put the target's status
  // in info.
  DWORD attributes = is_link ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
  if (S_ISDIR(info.st_mode))
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  else if (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))
    attributes |= FILE_ATTRIBUTE_READONLY;
  if (IsDotName(native_path))
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  char stored[16] = {};
  // One byte is held back so the text always ends in a null for strtoul. A missing attribute, or
  // one too long for the buffer, gives a negative length and is ignored.
  ssize_t length = getxattr(native_path.c_str(), kAttributesXattr, stored,
                            sizeof(stored) - 1);
  if (length > 0) {
    // The mask keeps a stored number from claiming bits that come from the file itself, such as
    // directory or read-only.
    attributes |= static_cast<DWORD>(std::strtoul(stored, nullptr, 10)) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY);
  }
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used just when no other bit is set.
  if (attributes == 0)
    attributes = FILE_ATTRIBUTE_NORMAL;
  return attributes;
}

// Runs when the last reference goes, so closing a handle does not pull the descriptor from under a
// read or write still in progress.
FileObject::~FileObject() {
  close(fd_);
  OpenFiles::Get().Closed(identity_);
}

// Sets the last error itself, so callers just return their failure value. A handle of another type
// counts as invalid too.
std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  std::shared_ptr<FileObject> file =
      HandleTable::Get().LookupAs<FileObject>(handle, ObjectType::kFile);
  if (!file)
    SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

}  // namespace files
}  // namespace platform
