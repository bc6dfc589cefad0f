/*
 * Carries out file operations on FilePath values through Win32-style calls. Deleting and copying a
 * tree both read a folder's full list with ListFolder and then recurse into the entries, telling
 * linked folders by their attributes so as not to enter them. Move falls back on CopyDirectory and
 * Delete when a folder can't be renamed. FileEnumerator instead keeps one search open between
 * calls to Next, with a stack of folders still to visit. A tree operation that fails midway leaves
 * its finished steps in place.
 */
#include "base/file_util.h"

#include <vector>

#include "base/base_variant.h"
#include "base/logging.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace file_util {

namespace {

// The length does not count the terminating null, so a path of exactly MAX_PATH characters is
// already refused.
bool TooLong(const FilePath& path) {
  return path.value().length() >= MAX_PATH;
}

// A character is read only after the one before it proved to be a dot, so a short name is not read
// past its end.
bool IsDots(const wchar_t* name) {
  return (name[0] == L'.' && name[1] == 0) ||
         (name[0] == L'.' && name[1] == L'.' && name[2] == 0);
}

// A linked folder carries both flags and fails here, which keeps the recursive callers from
// following it.
bool IsRealDirectory(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

struct Entry {
  FilePath path;
  DWORD attributes;
};

// The entries of |folder| except "." and "..". False when the folder can't
// be listed (an empty folder lists fine).
bool ListFolder(const FilePath& folder, std::vector<Entry>* entries) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(folder.Append(L"*").value().c_str(), &data);
  // Finding no match at all is taken as an empty folder; other errors mean that the listing
  // failed.
  if (find == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (!IsDots(data.cFileName))
      entries->push_back(
          {folder.Append(data.cFileName), data.dwFileAttributes});
  } while (FindNextFileW(find, &data));
  // Read before FindClose, which may change the last error, and set again afterwards so that
  // callers see why the listing ended.
  DWORD error = GetLastError();
  FindClose(find);
  SetLastError(error);
  return error == ERROR_NO_MORE_FILES;
}

bool DeleteTree(const FilePath& path, DWORD attributes) {
  // Links take this branch along with files, so what they point to is not listed.
  if (!IsRealDirectory(attributes)) {
    // DeleteFileW refuses read-only files, so the flag is cleared first. That result is not
    // checked, because the deletion decides.
    if (attributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(path.value().c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.value().c_str()) ||
           GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  // The list is complete and the search closed before the first deletion, so removing entries
  // can't disturb the listing.
  std::vector<Entry> entries;
  if (!ListFolder(path, &entries))
    return false;
  for (const Entry& entry : entries) {
    if (!DeleteTree(entry.path, entry.attributes))
      return false;
  }
  // Comes last because only an empty folder can be removed. One that has vanished in the meantime
  // counts as deleted.
  return RemoveDirectoryW(path.value().c_str()) ||
         GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool PathExists(const FilePath& path) {
  return GetFileAttributesW(path.value().c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const FilePath& path) {
  DWORD attributes = GetFileAttributesW(path.value().c_str());
  // The invalid value has all bits set and would pass the folder test if it were not ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFile(const FilePath& from_path, const FilePath& to_path) {
  if (TooLong(from_path) || TooLong(to_path))
    return false;
  return CopyFileW(from_path.value().c_str(), to_path.value().c_str(), FALSE) !=
         FALSE;
}

bool Move(const FilePath& from_path, const FilePath& to_path) {
  if (TooLong(from_path) || TooLong(to_path))
    return false;
  if (MoveFileExW(from_path.value().c_str(), to_path.value().c_str(),
                  MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
    return true;
  // Kept here because the calls of the fallback overwrite it.
  DWORD first_error = GetLastError();
  // The source is deleted only after the copy reports success. If that deletion fails, the answer
  // is false and the copy stays.
  if (DirectoryExists(from_path) && CopyDirectory(from_path, to_path, true) &&
      Delete(from_path))
    return true;
  SetLastError(first_error);
  return false;
}

bool Delete(const FilePath& path) {
  // An empty path is refused, not counted as already deleted.
  if (TooLong(path) || path.empty())
    return false;
  // Attributes of the entry itself: a link is removed, not followed.
  DWORD attributes = GetFileAttributesW(path.value().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  return DeleteTree(path.StripTrailingSeparators(), attributes);
}

bool CopyDirectory(const FilePath& from_path,
                   const FilePath& to_path,
                   bool recursive) {
  if (TooLong(from_path) || TooLong(to_path))
    return false;
  // Tested before the target is made, so a source that is no folder leaves no empty target behind.
  if (!DirectoryExists(from_path))
    return false;
  if (!CreateDirectory(to_path))
    return false;
  std::vector<Entry> entries;
  if (!ListFolder(from_path, &entries))
    return false;
  for (const Entry& entry : entries) {
    FilePath target = to_path.Append(entry.path.BaseName());
    // Without |recursive| folders are passed over, and linked ones are in both modes; neither
    // makes the copy fail.
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (recursive && IsRealDirectory(entry.attributes) &&
          !CopyDirectory(entry.path, target, true))
        return false;
    } else if (!CopyFile(entry.path, target)) {
      return false;
    }
  }
  return true;
}

bool CreateDirectory(const FilePath& full_path) {
  DWORD attributes = GetFileAttributesW(full_path.value().c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      return true;
    LOG(WARNING) << "CreateDirectory(" << full_path.value() << "), "
                 << "conflicts with existing file.";
    return false;
  }
  // Climbs to the first ancestor that exists and creates on the way back: for "/a/b/c" with only
  // "/a" present, "/a/b" is made first, then "/a/b/c".
  FilePath parent_path = full_path.DirName();
  // A root or "." is its own parent, so without this test the recursion would not end when even
  // that can't be found.
  if (parent_path.value() == full_path.value())
    return false;
  if (!CreateDirectory(parent_path))
    return false;
  if (!CreateDirectoryW(full_path.value().c_str(), nullptr)) {
    // Read at once, since DirectoryExists and the logging may replace it.
    DWORD error_code = GetLastError();
    // Another creator may have won the race.
    if (error_code == ERROR_ALREADY_EXISTS && DirectoryExists(full_path))
      return true;
    LOG(WARNING) << "Failed to create directory " << full_path.value()
                 << ", last error is " << error_code << ".";
    return false;
  }
  return true;
}

bool GetFileInfo(const FilePath& file_path, FileInfo* info) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file_path.value().c_str(), GetFileExInfoStandard,
                            &data))
    return false;
  // Joins two 32-bit halves: a high part of 1 and a low part of 0 make 4294967296 bytes. |info| is
  // left untouched when the query fails.
  ULARGE_INTEGER size;
  size.HighPart = data.nFileSizeHigh;
  size.LowPart = data.nFileSizeLow;
  info->size = static_cast<int64>(size.QuadPart);
  info->is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info->last_modified = base::Time::FromFileTime(data.ftLastWriteTime);
  info->last_accessed = base::Time::FromFileTime(data.ftLastAccessTime);
  info->creation_time = base::Time::FromFileTime(data.ftCreationTime);
  return true;
}

FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type)
    : FileEnumerator(root_path, recursive, file_type, FilePath::StringType()) {}

FileEnumerator::FileEnumerator(const FilePath& root_path,
                               bool recursive,
                               int file_type,
                               const FilePath::StringType& pattern)
    : root_path_(root_path),
      recursive_(recursive),
      file_type_(file_type),
      pattern_(pattern) {
  // Only queues the root; the disk is first read in Next.
  pending_paths_.push(root_path);
}

// Next closes the search at the end of a folder, so one is still open here only if the caller
// stopped early.
FileEnumerator::~FileEnumerator() {
  if (find_handle_ != INVALID_HANDLE_VALUE)
    FindClose(find_handle_);
}

bool FileEnumerator::ShouldSkip(const FilePath::StringType& name) const {
  if (name == FilePath::kCurrentDirectory)
    return true;
  return name == FilePath::kParentDirectory && !(file_type_ & INCLUDE_DOT_DOT);
}

FilePath FileEnumerator::Next() {
  // While has_find_data_ is set a search is open, and the call first steps past the entry handled
  // last; otherwise it opens the folder on top of the stack. Once both run out, further calls keep
  // returning an empty path.
  while (has_find_data_ || !pending_paths_.empty()) {
    if (!has_find_data_) {
      root_path_ = pending_paths_.top();
      pending_paths_.pop();
      // With a pattern, subfolders of the root are found only if their own names match: "*.mp3"
      // does not lead into a folder named "x".
      FilePath search = root_path_.Append(
          pattern_.empty() ? FilePath::StringType(L"*") : pattern_);
      find_handle_ = FindFirstFileW(search.value().c_str(), &find_data_);
      has_find_data_ = true;
    } else if (!FindNextFileW(find_handle_, &find_data_)) {
      FindClose(find_handle_);
      find_handle_ = INVALID_HANDLE_VALUE;
    }

    // Reached both when a folder is used up and when it could not be opened, so an unreadable
    // folder is passed over without an error.
    if (find_handle_ == INVALID_HANDLE_VALUE) {
      has_find_data_ = false;
      pattern_.clear();  // The pattern applies to the root only.
      continue;
    }

    FilePath::StringType name = find_data_.cFileName;
    if (ShouldSkip(name))
      continue;
    FilePath current = root_path_.Append(name);
    if (find_data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Queued before the DIRECTORIES test, so a listing of files alone still descends. Queuing
      // ".." would climb out of the root.
      if (recursive_ && IsRealDirectory(find_data_.dwFileAttributes) &&
          name != FilePath::kParentDirectory)
        pending_paths_.push(current);
      if (file_type_ & DIRECTORIES)
        return current;
    } else if (file_type_ & FILES) {
      return current;
    }
  }
  return FilePath();
}

}  // namespace file_util

BASE_VARIANT_END
