// Copying, moving and deleting files; creating and removing folders.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/files_internal.h"

using platform::files::FailWith;
using platform::files::FailWithErrno;
using platform::files::ToNativePath;

namespace {

// Because lstat() does not follow links, a link counts as existing even when its target is
// missing, and callers act on the link rather than on what it points to. On failure errno is left
// for the caller.
bool Exists(const std::string& path, struct stat* info) {
  return lstat(path.c_str(), info) == 0;
}

// A name beside |target| for the copy in progress.
std::string TemporarySibling(const std::string& target) {
  // The process id keeps processes apart and the shared counter keeps threads apart. For "/x/b" in
  // process 42 the first name is "/x/b.~copy.42.0". It lies in the target's folder because link()
  // and rename() can't cross file systems.
  static std::atomic<unsigned> counter{0};
  return target + ".~copy." + std::to_string(getpid()) + "." +
         std::to_string(counter.fetch_add(1));
}

// Copies the bytes, permissions and modification time of |source| into a
// new file at |temporary|. On failure the temporary file is gone and errno
// tells why.
bool CopyContents(int source_fd,
                  const struct stat& source_info,
                  const std::string& temporary) {
  // O_EXCL refuses a name that is already taken, so the unlink() on failure below can only remove
  // a file that this call created.
  int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 source_info.st_mode & 0777);
  if (out < 0)
    return false;
  char buffer[65536];
  bool ok = true;
  while (ok) {
    ssize_t n = read(source_fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // Zero bytes is the end of the source and means success; a negative count keeps the errno of
      // read().
      ok = n == 0;
      break;
    }
    // write() may take less than it was offered. If it takes 40000 of 65536 bytes, the next round
    // offers the remaining 25536 from that offset.
    for (ssize_t done = 0; done < n;) {
      ssize_t written = write(out, buffer + done, n - done);
      if (written < 0 && errno == EINTR)
        continue;
      if (written < 0) {
        ok = false;
        break;
      }
      done += written;
    }
  }
  // The times go on after the last write, since each write would move the modification time again.
  if (ok) {
    struct timespec times[2] = {source_info.st_atim, source_info.st_mtim};
    futimens(out, times);
  }
  // close() and unlink() can both change errno, so the code that explains the failure is kept
  // aside first.
  int saved = errno;
  // close() can report a delayed write error. It counts only when all went well before, so the
  // first error is the one reported.
  if (close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    errno = saved;
  }
  return ok;
}

// Builds the whole copy under a temporary name and then gives it the target name in one step. A
// copy that fails halfway therefore leaves an existing target as it was.
BOOL CopyNative(const std::string& from,
                const std::string& to,
                bool fail_if_exists) {
  int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return FailWithErrno(from);
  struct stat source_info;
  if (fstat(source, &source_info) != 0) {
    close(source);
    return FailWithErrno(from);
  }
  // Opening a folder for reading succeeds, so folders have to be turned away here.
  if (S_ISDIR(source_info.st_mode)) {
    close(source);
    return FailWith(ERROR_ACCESS_DENIED);
  }
  struct stat target_info;
  if (stat(to.c_str(), &target_info) == 0) {
    DWORD error = ERROR_SUCCESS;
    // This test comes first, so with |fail_if_exists| an existing folder or read-only file also
    // gives ERROR_FILE_EXISTS.
    if (fail_if_exists)
      error = ERROR_FILE_EXISTS;
    else if (S_ISDIR(target_info.st_mode) || !(target_info.st_mode & S_IWUSR))
      error = ERROR_ACCESS_DENIED;
    else if (target_info.st_dev == source_info.st_dev &&
             target_info.st_ino == source_info.st_ino)
      error = ERROR_SHARING_VIOLATION;  // A copy onto itself.
    if (error != ERROR_SUCCESS) {
      close(source);
      return FailWith(error);
    }
  }

  std::string temporary = TemporarySibling(to);
  bool copied = CopyContents(source, source_info, temporary);
  close(source);
  if (!copied)
    return FailWithErrno(to);
  // link() fails when the target appeared meanwhile; rename() replaces it.
  int result = fail_if_exists ? link(temporary.c_str(), to.c_str())
                              : rename(temporary.c_str(), to.c_str());
  // The unlink() below may overwrite the errno of link() or rename().
  int saved = errno;
  // After a successful link() the file has two names and the temporary one must go. After a
  // successful rename() that name no longer exists.
  if (fail_if_exists || result != 0)
    unlink(temporary.c_str());
  if (result != 0) {
    if (saved == EEXIST)
      return FailWith(ERROR_FILE_EXISTS);
    errno = saved;
    return FailWithErrno(to);
  }
  return TRUE;
}

}  // namespace

extern "C" {

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName,
                      LPCWSTR lpNewFileName,
                      BOOL bFailIfExists) {
  std::string from, to;
  // ToNativePath() has already set the last error when it returns false.
  if (!ToNativePath(lpExistingFileName, &from) ||
      !ToNativePath(lpNewFileName, &to))
    return FALSE;
  return CopyNative(from, to, bFailIfExists);
}

// Tries a plain rename first and falls back to copy and delete only when the kernel answers EXDEV.
BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName,
                        LPCWSTR lpNewFileName,
                        DWORD dwFlags) {
  std::string from, to;
  if (!ToNativePath(lpExistingFileName, &from) ||
      !ToNativePath(lpNewFileName, &to))
    return FALSE;
  struct stat source_info;
  if (!Exists(from, &source_info))
    return FailWithErrno(from);
  bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
  struct stat target_info;
  bool target_exists = Exists(to, &target_info);
  // Equal device and inode mean that both names lead to one object, so the replacement checks are
  // skipped and the rename call decides.
  bool same_object = target_exists &&
                     target_info.st_dev == source_info.st_dev &&
                     target_info.st_ino == source_info.st_ino;
  if (target_exists && !same_object) {
    if (!replace)
      return FailWith(ERROR_ALREADY_EXISTS);
    // Only a file replaces a file.
    if (S_ISDIR(target_info.st_mode) || S_ISDIR(source_info.st_mode))
      return FailWith(ERROR_ACCESS_DENIED);
  }

  // RENAME_NOREPLACE makes the kernel itself refuse a target that appeared after the check above.
  int result = replace ? rename(from.c_str(), to.c_str())
                       : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                                   RENAME_NOREPLACE);
  if (result == 0)
    return TRUE;
  if (errno == EEXIST)
    return FailWith(ERROR_ALREADY_EXISTS);
  if (errno != EXDEV)
    return FailWithErrno(to);

  // Another file system: files may be copied, folders never.
  if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(source_info.st_mode))
    return FailWith(ERROR_NOT_SAME_DEVICE);
  // The source is removed only after the copy is complete under its new name. If that removal
  // fails, both files remain and the call returns FALSE.
  if (!CopyNative(from, to, !replace))
    return FALSE;
  if (unlink(from.c_str()) != 0)
    return FailWithErrno(from);
  return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  std::string path;
  if (!ToNativePath(lpFileName, &path))
    return FALSE;
  struct stat info;
  if (!Exists(path, &info))
    return FailWithErrno(path);
  // The mode comes from lstat(), so a link to a folder passes this test and only the link is
  // removed.
  if (S_ISDIR(info.st_mode))
    return FailWith(ERROR_ACCESS_DENIED);
  // A read-only file is protected from deletion, as on the platform.
  if (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))
    return FailWith(ERROR_ACCESS_DENIED);
  if (unlink(path.c_str()) != 0)
    return FailWithErrno(path);
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName,
                             LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::string path;
  if (!ToNativePath(lpPathName, &path))
    return FALSE;
  if (mkdir(path.c_str(), 0777) != 0) {
    // mkdir() expects the last name to be missing, so ENOENT is about the folders leading to it.
    if (errno == ENOENT)
      return FailWith(ERROR_PATH_NOT_FOUND);
    return FailWithErrno(path);
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string path;
  if (!ToNativePath(lpPathName, &path))
    return FALSE;
  if (rmdir(path.c_str()) != 0) {
    // rmdir() gives ENOTDIR both for "d/f" where f is a file and for "d/f/x" below it. Only in the
    // first case does lstat() find the path.
    if (errno == ENOTDIR) {
      struct stat info;
      // The path itself is a file (not a missing folder on the way).
      if (lstat(path.c_str(), &info) == 0)
        return FailWith(ERROR_DIRECTORY);
    }
    return FailWithErrno(path);
  }
  return TRUE;
}

}  // extern "C"
