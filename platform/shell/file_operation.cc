// SHFileOperationW without a user interface: deleting and copying files and
// folder trees.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "platform/shell.h"
#include "platform/shell/make_folders.h"
#include "platform/shell/trash.h"

namespace {

using platform::kernel::WideToUtf8;

// Splits a run of null-terminated names that ends with an empty one: "a\0b\0\0" gives "a" and "b".
// A null pointer, or a list that starts with its terminator, gives an empty vector.
std::vector<std::string> PathList(LPCWSTR list) {
  std::vector<std::string> paths;
  if (!list)
    return paths;
  for (const WCHAR* p = list; *p; p += wcslen(p) + 1)
    paths.push_back(WideToUtf8(std::wstring(p)));
  return paths;
}

bool HasWildcard(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.find_first_of("*?") != std::string::npos;
}

int ErrnoToError(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
      return ERROR_DISK_FULL;
    // An errno without a case of its own is reported as access denied, so a failure never turns
    // into 0.
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Removes a file, a link, or a folder tree (links are removed, never
// followed).
int RemoveTree(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return ErrnoToError(errno);
  if (!S_ISDIR(info.st_mode))
    return unlink(path.c_str()) == 0 ? 0 : ErrnoToError(errno);
  DIR* dir = opendir(path.c_str());
  if (!dir)
    return ErrnoToError(errno);
  int result = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
      continue;
    int error = RemoveTree(path + "/" + entry->d_name);
    if (error && !result)
      result = error;
  }
  closedir(dir);
  // rmdir takes only an empty folder, so it is tried only when the entries went without an error;
  // otherwise the folder stays with what is left in it.
  if (!result && rmdir(path.c_str()) != 0)
    result = ErrnoToError(errno);
  return result;
}

// The entries of a pattern's folder that match it (files only on request).
std::vector<std::string> Expand(const std::string& pattern, bool files_only) {
  std::vector<std::string> matches;
  size_t slash = pattern.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : pattern.substr(0, slash ? slash : 1);
  std::string name =
      slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return matches;
  while (struct dirent* entry = readdir(dir)) {
    if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
      continue;
    // Letter case is ignored, so "*.TXT" also matches "a.txt". Without FNM_PERIOD a leading dot is
    // nothing special, and "*" takes hidden files too.
    if (fnmatch(name.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
      continue;
    std::string path = (folder == "/" ? "" : folder) + "/" + entry->d_name;
    struct stat info;
    if (files_only && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      continue;
    matches.push_back(path);
  }
  closedir(dir);
  return matches;
}

int CopyFileContents(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return ErrnoToError(errno);
  struct stat info;
  fstat(in, &info);
  std::string temp = to + ".copying";
  // A newly made file takes the source's permission bits, less the umask. O_TRUNC empties a
  // ".copying" file that is already there.
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                 info.st_mode & 0777);
  if (out < 0) {
    int error = ErrnoToError(errno);
    close(in);
    return error;
  }
  char buffer[65536];
  int result = 0;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      if (n < 0)
        result = ErrnoToError(errno);
      break;
    }
    // write may take less than it was given: if 4096 of 65536 bytes go out, the next call starts
    // at buffer + 4096 with 61440 to go.
    for (ssize_t done = 0; done < n;) {
      ssize_t written =
          write(out, buffer + done, static_cast<size_t>(n - done));
      if (written < 0 && errno == EINTR)
        continue;
      if (written <= 0) {
        result = ErrnoToError(errno);
        break;
      }
      done += written;
    }
    if (result)
      break;
  }
  close(in);
  // close can be the first to report a failed write, so its result counts before the rename puts
  // the copy in place.
  if (close(out) != 0 && !result)
    result = ErrnoToError(errno);
  // Written beside the target and renamed, so the target is never half
  // a copy.
  if (!result && rename(temp.c_str(), to.c_str()) != 0)
    result = ErrnoToError(errno);
  // After a failure the partial copy is removed, and the old target, if there was one, has not
  // been touched.
  if (result)
    unlink(temp.c_str());
  return result;
}

int CopyTree(const std::string& from, const std::string& to) {
  struct stat info;
  // stat follows links, unlike lstat in RemoveTree: a link is copied as the file or folder it
  // points to, and a dangling one fails with ERROR_FILE_NOT_FOUND.
  if (stat(from.c_str(), &info) != 0)
    return ErrnoToError(errno);
  if (!S_ISDIR(info.st_mode))
    return CopyFileContents(from, to);
  // A folder already there is merged into: its other files stay, and files of the same name are
  // replaced.
  if (mkdir(to.c_str(), 0755) != 0 && errno != EEXIST)
    return ErrnoToError(errno);
  DIR* dir = opendir(from.c_str());
  if (!dir)
    return ErrnoToError(errno);
  int result = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
      continue;
    int error = CopyTree(from + "/" + entry->d_name, to + "/" + entry->d_name);
    if (error && !result)
      result = error;
  }
  closedir(dir);
  return result;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 0 or the platform error of the first folder that could not be made.
int MakeFoldersFor(const std::string& path) {
  int error = platform::shell::MakeFolders(path, 0755);
  return error == 0 ? 0 : ErrnoToError(error);
}

int Delete(const std::vector<std::string>& sources, FILEOP_FLAGS flags) {
  int result = 0;
  for (const std::string& source : sources) {
    // FOF_FILESONLY filters only what a pattern matches; a folder named outright is still deleted.
    std::vector<std::string> targets =
        HasWildcard(source) ? Expand(source, (flags & FOF_FILESONLY) != 0)
                            : std::vector<std::string>{source};
    for (const std::string& target : targets) {
      int error = (flags & FOF_ALLOWUNDO) ? platform::shell::MoveToTrash(target)
                                          : RemoveTree(target);
      if (error && !result)
        result = error;
    }
  }
  return result;
}

int Copy(const std::vector<std::string>& sources, const std::string& to) {
  if (to.empty())
    return ERROR_INVALID_PARAMETER;
  // Patterns are resolved first, so the choices below go by the number of real paths: "*.txt" with
  // one match is treated like that file named outright.
  std::vector<std::string> expanded;
  for (const std::string& source : sources) {
    if (HasWildcard(source)) {
      for (const std::string& match : Expand(source, false))
        expanded.push_back(match);
    } else {
      expanded.push_back(source);
    }
  }
  // One plain file onto a name that is not a folder: a copy under that name.
  bool into_folder =
      expanded.size() != 1 || IsFolder(to) || IsFolder(expanded[0]);
  if (!into_folder) {
    size_t slash = to.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      int error = MakeFoldersFor(to.substr(0, slash));
      if (error)
        return error;
    }
    return CopyTree(expanded[0], to);
  }
  // A single folder whose target is missing becomes that target: "/a/src" to "/b" fills "/b"
  // itself. When "/b" is already a folder, the loop below makes "/b/src" instead.
  if (IsFolder(expanded.empty() ? std::string() : expanded[0]) &&
      expanded.size() == 1 && !IsFolder(to)) {
    int error = MakeFoldersFor(to);  // a folder copied to a new name
    if (error)
      return error;
    return CopyTree(expanded[0], to);
  }
  int error = MakeFoldersFor(to);
  if (error)
    return error;
  int result = 0;
  for (const std::string& source : expanded) {
    error = CopyTree(source, to + "/" + BaseName(source));
    if (error && !result)
      result = error;
  }
  return result;
}

}  // namespace

extern "C" {

// The result is 0 or the error code itself. FO_DELETE and FO_COPY are carried out; other functions
// end in ERROR_CALL_NOT_IMPLEMENTED.
int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
  if (!operation || !operation->pFrom)
    return ERROR_INVALID_PARAMETER;
  operation->fAnyOperationsAborted = FALSE;
  std::vector<std::string> sources = PathList(operation->pFrom);
  if (sources.empty())
    return ERROR_INVALID_PARAMETER;
  switch (operation->wFunc) {
    case FO_DELETE:
      return Delete(sources, operation->fFlags);
    // pTo is read as one path, up to its first null, while pFrom is a list. A null pTo becomes an
    // empty string, which Copy refuses.
    case FO_COPY:
      return Copy(sources, operation->pTo
                               ? WideToUtf8(std::wstring(operation->pTo))
                               : std::string());
  }
  return ERROR_CALL_NOT_IMPLEMENTED;
}

}  // extern "C"
