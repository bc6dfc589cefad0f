// The few disk operations the program makes on paths: existence tests, copy,
// move, delete, recursive folder creation, file information and a recursive
// file enumerator. Each answers false on failure and leaves the thread's
// last error as the system set it.

#ifndef BASE_FILE_UTIL_H_
#define BASE_FILE_UTIL_H_

#include <stack>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/time.h"
#include "platform/files.h"

BASE_VARIANT_BEGIN

namespace file_util {

struct FileInfo {
  int64 size = 0;
  bool is_directory = false;
  base::Time last_modified;
  base::Time last_accessed;
  base::Time creation_time;
};

bool PathExists(const FilePath& path);
bool DirectoryExists(const FilePath& path);

// Both paths must be shorter than MAX_PATH. Replaces an existing target.
bool CopyFile(const FilePath& from_path, const FilePath& to_path);
// Renames, or copies across file systems; replaces an existing target file.
// A folder that can't be renamed is copied and then deleted. On failure the
// last error is the one of the first attempt.
bool Move(const FilePath& from_path, const FilePath& to_path);
// Deletes a file or a whole folder tree (read-only files included; links
// are removed, never followed). A path that does not exist counts as
// deleted.
bool Delete(const FilePath& path);
// Copies the files of |from_path| into |to_path| (created when missing),
// and with |recursive| the folders below as well. Linked folders are not
// followed.
bool CopyDirectory(const FilePath& from_path,
                   const FilePath& to_path,
                   bool recursive);
// Creates the folder and any missing parents; true when it exists
// afterwards. A file in the way is logged and gives false.
bool CreateDirectory(const FilePath& full_path);
bool GetFileInfo(const FilePath& file_path, FileInfo* info);

// Lists the entries below a root folder: the entries of a folder come before
// those of its subfolders, and subfolders are visited last-found first.
// Linked folders are listed but not entered, so a link cycle can't make the
// listing endless.
class FileEnumerator {
 public:
  enum FileType {
    FILES = 1 << 0,
    DIRECTORIES = 1 << 1,
    INCLUDE_DOT_DOT = 1 << 2,
  };

  FileEnumerator(const FilePath& root_path, bool recursive, int file_type);
  // |pattern| (wildcards '*' and '?') applies to the root folder only.
  FileEnumerator(const FilePath& root_path,
                 bool recursive,
                 int file_type,
                 const FilePath::StringType& pattern);
  ~FileEnumerator();

  FileEnumerator(const FileEnumerator&) = delete;
  FileEnumerator& operator=(const FileEnumerator&) = delete;

  // The next path, or an empty path at the end.
  FilePath Next();

 private:
  bool ShouldSkip(const FilePath::StringType& name) const;

  FilePath root_path_;
  bool recursive_;
  int file_type_;
  FilePath::StringType pattern_;
  std::stack<FilePath> pending_paths_;
  HANDLE find_handle_ = INVALID_HANDLE_VALUE;
  bool has_find_data_ = false;
  WIN32_FIND_DATAW find_data_;
};

}  // namespace file_util

BASE_VARIANT_END

#endif  // BASE_FILE_UTIL_H_
