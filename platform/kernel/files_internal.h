// Shared pieces of the file calls (internal to the layer): path encoding,
// errno translation, times and the objects behind file and find handles.

#ifndef PLATFORM_KERNEL_FILES_INTERNAL_H_
#define PLATFORM_KERNEL_FILES_INTERNAL_H_

#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <string>

#include "platform/files.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/open_files.h"

namespace platform {
namespace files {

// Where the HIDDEN, SYSTEM, ARCHIVE and TEMPORARY bits are kept.
constexpr char kAttributesXattr[] = "user.platform.attributes";

// Wide path to the bytes the file system takes: UTF-8, with U+DC80..U+DCFF
// giving back the single bytes they stand for. False (last error
// ERROR_INVALID_NAME, or ERROR_PATH_NOT_FOUND for NULL/empty) when the path
// can't be encoded.
bool ToNativePath(LPCWSTR path, std::string* native);
// A file name from the file system as wide text; bytes that are not valid
// UTF-8 become U+DC80..U+DCFF.
std::wstring FromNativeName(const char* name, size_t length);
inline std::wstring FromNativeName(const std::string& name) {
  return FromNativeName(name.data(), name.size());
}

// The Win32 code for an errno value. For ENOENT the code depends on whether
// the folder part of |native_path| exists (ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND); pass it where a path was involved.
DWORD ErrnoToWin32(int error, const std::string& native_path = std::string());
// Sets the last error from errno (see above) and returns FALSE.
BOOL FailWithErrno(const std::string& native_path = std::string());
BOOL FailWith(DWORD error);

FILETIME TimespecToFileTime(const struct timespec& time);
// Birth time where recorded, else the status-change time.
FILETIME CreationTime(int dir_fd, const char* path, const struct stat& info);

// stat() of the entry itself: for a symbolic link *is_link is set and |info|
// describes the target (the link when the target is missing). False with
// errno set when the entry does not exist.
bool StatEntry(const std::string& native_path,
               struct stat* info,
               bool* is_link);
// The same for the entry |name| of the folder open as |dir_fd|: the kernel
// looks up the one name, not every folder of a whole path again.
bool StatEntryAt(int dir_fd,
                 const char* name,
                 struct stat* info,
                 bool* is_link);

// The attributes the layer reports for an entry (see files.h).
DWORD AttributesOf(const std::string& native_path,
                   const struct stat& info,
                   bool is_link);
// The base name starts with '.' (and is not "." or "..").
bool IsDotName(const std::string& native_path);

class FileObject : public Object {
 public:
  // A non-empty |delete_path| removes the file from there once the last
  // handle of this process to it closes (FILE_FLAG_DELETE_ON_CLOSE).
  explicit FileObject(int fd, const std::string& delete_path = std::string())
      : Object(ObjectType::kFile),
        fd_(fd),
        identity_(OpenFiles::Get().Opened(fd, delete_path)) {}
  ~FileObject() override;

  int fd() const { return fd_; }

 private:
  const int fd_;
  const OpenFiles::Key identity_;
};

class FindObject : public Object {
 public:
  FindObject(DIR* dir, std::string folder, std::wstring pattern)
      : Object(ObjectType::kFindFile),
        dir_(dir),
        folder_(std::move(folder)),
        pattern_(std::move(pattern)) {}
  ~FindObject() override;

  // The next entry that matches, filled into |data|; false at the end.
  bool Next(WIN32_FIND_DATAW* data);

 private:
  std::mutex lock_;
  DIR* dir_;
  const std::string folder_;
  const std::wstring pattern_;
};

// Case-insensitive (ASCII) wildcard match with '*' and '?'.
bool MatchesPattern(const std::wstring& name, const std::wstring& pattern);
// Fills |data| for the entry |name| of the folder open as |dir_fd|, whose
// full path is |path|.
bool FillFindData(int dir_fd,
                  const std::string& path,
                  const std::string& name,
                  WIN32_FIND_DATAW* data);

std::shared_ptr<FileObject> LookupFile(HANDLE handle);

}  // namespace files
}  // namespace platform

#endif  // PLATFORM_KERNEL_FILES_INTERNAL_H_
