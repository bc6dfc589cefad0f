/*
 * Walks a folder tree level by level, handing out one path for each call of Next. Folders wait in
 * the queue pending_; Next takes the front one, lists it through search_, returns its files and
 * appends the subfolders that ShouldEnter admits. The position lives in members between calls, so
 * a listing resumes where the last call left it. The identities in queued_ keep a folder reached
 * by two paths from being listed twice.
 */
#include "common/file_enumerator.h"

#include <sys/stat.h>
#include <wctype.h>

#include "base/file_path.h"
#include "common/code_page_util.h"
#include "platform/kernel.h"

namespace {

const int kDefaultMaxDepth = 5;

std::wstring Fold(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    c = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
  return out;
}

// Device and inode together name a folder whatever path led to it, since stat follows links. False
// when the path can't be examined.
bool FolderIdentity(const std::wstring& path, std::pair<dev_t, ino_t>* id) {
  struct stat info;
  if (stat(WideToUtf8(path).c_str(), &info) != 0)
    return false;
  *id = std::make_pair(info.st_dev, info.st_ino);
  return true;
}

bool IsDots(const wchar_t* name) {
  return !wcscmp(name, L".") || !wcscmp(name, L"..");
}

}  // namespace

namespace velk {

FileEnumeratorParameter::FileEnumeratorParameter()
    : FileEnumeratorParameter(kDefaultMaxDepth, 0) {}

FileEnumeratorParameter::FileEnumeratorParameter(int depth, uint32_t attributes)
    : min_size(0), max_depth(depth), excluded_attributes(attributes) {}

void FileEnumeratorParameter::AddExcludedFolders(
    const std::set<std::wstring, PathComponentsLess>& folders) {
  excluded_folders.insert(folders.begin(), folders.end());
}

FileEnumerator::FileEnumerator(
    const std::wstring& root,
    bool files_only,
    std::shared_ptr<FileEnumeratorParameter> parameter)
    : root_(root),
      files_only_(files_only),
      parameter_(std::move(parameter)),
      search_(INVALID_HANDLE_VALUE),
      checked_root_(false) {
  // The root is queued without passing ShouldEnter, so the filters don't apply to it. Its identity
  // is recorded too, so that a link back up to it is refused.
  pending_.emplace_back(root, false);
  std::pair<dev_t, ino_t> id;
  if (FolderIdentity(root, &id))
    queued_.insert(id);
}

FileEnumerator::~FileEnumerator() {
  CloseSearch();
}

void FileEnumerator::CloseSearch() {
  if (search_ != INVALID_HANDLE_VALUE) {
    FindClose(search_);
    search_ = INVALID_HANDLE_VALUE;
  }
}

bool FileEnumerator::ShouldEnter(const std::wstring& path,
                                 const WIN32_FIND_DATAW& data) {
  if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
    return false;
  int max_depth = parameter_ ? parameter_->max_depth : kDefaultMaxDepth;
  // The depth is that of the folder, not of its files: with a limit of 1, root/sub has depth 1 and
  // is listed, while root/sub/deeper has depth 2 and is not.
  if (max_depth > 0 && GetPathDepthBelow(path, root_) > max_depth)
    return false;
  if (parameter_) {
    if (data.dwFileAttributes & parameter_->excluded_attributes)
      return false;
    if (parameter_->excluded_folders.count(path))
      return false;
    // Only the part below the start folder: a user whose home folder
    // happens to contain a word would otherwise find nothing at all.
    std::wstring below =
        path.size() > root_.size() &&
                Fold(path.substr(0, root_.size())) == Fold(root_)
            ? path.substr(root_.size())
            : path;
    std::wstring folded = Fold(below);
    for (const std::wstring& part : parameter_->excluded_path_parts) {
      if (!part.empty() && folded.find(Fold(part)) != std::wstring::npos)
        return false;
    }
  }
  std::pair<dev_t, ino_t> id;
  // Insertion fails for an identity already present. This test comes last because it also records
  // the folder: one turned away by a filter above stays unrecorded and can still be entered by
  // another path. A folder that can't be identified is let in.
  if (FolderIdentity(path, &id) && !queued_.insert(id).second)
    return false;  // reached again through a link
  return true;
}

std::wstring FileEnumerator::Next() {
  if (!checked_root_) {
    checked_root_ = true;
    DWORD attributes = GetFileAttributesW(root_.c_str());
    if (!root_.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // A single file is yielded once, whatever the parameter says.
      std::wstring file = root_;
      // With the queue empty and checked_root_ set, later calls find nothing and return an empty
      // path.
      pending_.clear();
      root_.clear();
      current_.clear();
      return file;
    }
  }
  // Each turn takes one entry, from the open listing or from the next queued folder, and loops
  // until a path can be returned or the queue is empty.
  for (;;) {
    bool have_entry = false;
    if (search_ != INVALID_HANDLE_VALUE) {
      if (FindNextFileW(search_, &found_))
        have_entry = true;
      else
        CloseSearch();
    }
    if (!have_entry) {
      if (pending_.empty())
        return std::wstring();
      // A folder is returned before its contents: the flag is set while it stays at the front, and
      // the next call opens it.
      if (!files_only_ && !pending_.front().second) {
        pending_.front().second = true;
        return pending_.front().first;
      }
      current_ = pending_.front().first;
      pending_.pop_front();
      std::wstring pattern = FilePath(current_).Append(L"*").value();
      search_ = FindFirstFileW(pattern.c_str(), &found_);
      if (search_ == INVALID_HANDLE_VALUE)
        continue;  // an unreadable folder is skipped
    }
    if (IsDots(found_.cFileName))
      continue;
    std::wstring path = FilePath(current_).Append(found_.cFileName).value();
    if (!(found_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // Both halves are needed: a high part of 1 and a low part of 10 make 4294967306 bytes, which
      // the low part alone would show as 10.
      uint64_t size = (static_cast<uint64_t>(found_.nFileSizeHigh) << 32) |
                      found_.nFileSizeLow;
      if (!parameter_ || size >= parameter_->min_size)
        return path;
      continue;
    }
    // Subfolders go to the back of the queue, behind the folders of the current level, which makes
    // the walk breadth-first.
    if (ShouldEnter(path, found_))
      pending_.emplace_back(path, false);
  }
}

}  // namespace velk

int GetPathDepthBelow(const std::wstring& path, const std::wstring& root) {
  if (path.empty() || root.empty() || path.size() < root.size())
    return -1;
  if (Fold(path.substr(0, root.size())) != Fold(root))
    return -1;
  std::vector<std::wstring> path_parts;
  std::vector<std::wstring> root_parts;
  FilePath(path).GetComponents(&path_parts);
  FilePath(root).GetComponents(&root_parts);
  // Both paths are split the same way, so a leading slash cancels out: /Music/a/b has two
  // components more than /Music, giving 2.
  int depth =
      static_cast<int>(path_parts.size()) - static_cast<int>(root_parts.size());
  return depth < 0 ? -1 : depth;
}
