// A breadth-first walk over a folder tree that yields file paths (and, on
// request, the folders themselves), with a depth limit, a minimum file size
// and excluded folders. One directory search is open at a time.

#ifndef COMMON_FILE_ENUMERATOR_H_
#define COMMON_FILE_ENUMERATOR_H_

#include <stdint.h>
#include <sys/types.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/path_util.h"
#include "platform/files.h"

namespace velk {

// Options shared between a scan's owner and its enumerators.
struct FileEnumeratorParameter {
  FileEnumeratorParameter();
  FileEnumeratorParameter(int max_depth, uint32_t excluded_attributes);

  void AddExcludedFolders(
      const std::set<std::wstring, PathComponentsLess>& folders);

  // Files smaller than this are skipped (the full 64-bit size counts).
  uint64_t min_size;
  // Folders deeper than this below the root are not entered; 0 or less:
  // no limit.
  int max_depth;
  // Folders with any of these attribute bits are not entered.
  uint32_t excluded_attributes;
  std::set<std::wstring, PathComponentsLess> excluded_folders;
  // Folders whose path below the root contains one of these (without
  // regard to case) are not entered.
  std::vector<std::wstring> excluded_path_parts;
};

class FileEnumerator {
 public:
  FileEnumerator(const std::wstring& root,
                 bool files_only,
                 std::shared_ptr<FileEnumeratorParameter> parameter);
  ~FileEnumerator();

  FileEnumerator(const FileEnumerator&) = delete;
  FileEnumerator& operator=(const FileEnumerator&) = delete;

  // The next path; empty when the walk is over (and from then on). The files
  // of a folder come as its listing meets them; folders are entered level
  // by level. A root that is a file yields that file once.
  std::wstring Next();

 private:
  bool ShouldEnter(const std::wstring& path, const WIN32_FIND_DATAW& data);
  void CloseSearch();

  std::wstring root_;
  std::wstring current_;
  bool files_only_;
  std::shared_ptr<FileEnumeratorParameter> parameter_;
  std::deque<std::pair<std::wstring, bool>> pending_;  // (folder, returned)
  // Folders already queued, so linked folders can't make the walk endless.
  std::set<std::pair<dev_t, ino_t>> queued_;
  HANDLE search_;
  WIN32_FIND_DATAW found_;
  bool checked_root_;
};

}  // namespace velk

// -1 when either is empty or |path| does not begin with |root| (compared as
// text without regard to case); else the number of components |path| has
// more than |root| (-1 when fewer).
int GetPathDepthBelow(const std::wstring& path, const std::wstring& root);

#endif  // COMMON_FILE_ENUMERATOR_H_
