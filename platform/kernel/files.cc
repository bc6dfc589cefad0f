// Opening, reading, writing and positioning files.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/kernel/files_internal.h"

using platform::HandleTable;
using platform::files::FailWith;
using platform::files::FailWithErrno;
using platform::files::FileObject;
using platform::files::LookupFile;

namespace {

// GENERIC_ALL counts as both reading and writing. Access without any of the three generic bits, 0
// included, opens read-only, since open has no mode that grants neither.
int OpenFlags(DWORD access) {
  bool read = access & (GENERIC_READ | GENERIC_ALL);
  bool write = access & (GENERIC_WRITE | GENERIC_ALL);
  if (read && write)
    return O_RDWR;
  return write ? O_WRONLY : O_RDONLY;
}

// Opens with O_CREAT|O_EXCL first so whether the file existed is known
// without a race; *existed tells which happened.
int OpenOrCreate(const std::string& path, int flags, bool* existed) {
  while (true) {
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      *existed = false;
      return fd;
    }
    // Only EEXIST leads on to a plain open. Other errors, a missing folder or no permission for
    // example, are final and left in errno for the caller.
    if (errno != EEXIST)
      return -1;
    fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT) {
      *existed = true;
      return fd;
    }
    // Deleted in between: try creating again.
  }
}

// Shared by both SetFilePointer calls. Works out the absolute target first and moves only in the
// last lseek, so a refused request leaves the position where it was. In a file of 100 bytes,
// FILE_END with -10 goes to 90, while -101 gives -1 and ERROR_NEGATIVE_SEEK. A target past the end
// is allowed and does not by itself make the file longer.
BOOL Seek(HANDLE file_handle,
          int64_t distance,
          DWORD method,
          int64_t limit,
          int64_t* new_position) {
  std::shared_ptr<FileObject> file = LookupFile(file_handle);
  if (!file)
    return FALSE;
  int64_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    // Moving by zero only reports the current position.
    base = lseek(file->fd(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat info;
    base = fstat(file->fd(), &info) == 0 ? info.st_size : -1;
  } else {
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  // Both lseek and fstat leave errno set when base is -1, which FailWithErrno needs.
  if (base < 0)
    return FailWithErrno();
  int64_t target = base + distance;
  if (target < 0)
    return FailWith(ERROR_NEGATIVE_SEEK);
  // Lets SetFilePointer refuse positions it could not return; SetFilePointerEx passes INT64_MAX,
  // which no target exceeds.
  if (target > limit)
    return FailWith(ERROR_INVALID_PARAMETER);
  if (lseek(file->fd(), target, SEEK_SET) < 0)
    return FailWithErrno();
  *new_position = target;
  return TRUE;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName,
                          DWORD dwDesiredAccess,
                          DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                          DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes,
                          HANDLE hTemplateFile) {
  std::string path;
  if (!platform::files::ToNativePath(lpFileName, &path))
    return INVALID_HANDLE_VALUE;
  int flags = OpenFlags(dwDesiredAccess) | O_CLOEXEC;
  // The access mode is a field rather than a single bit, and O_RDONLY is zero, so it has to be
  // masked out before comparing.
  bool writes = (flags & O_ACCMODE) != O_RDONLY;

  struct stat info;
  // stat follows links, so a link to a folder is treated as a folder. If stat fails, the open
  // below finds and reports the reason.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    // A folder opens only for its handle, never for data.
    if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || writes ||
        dwCreationDisposition == CREATE_NEW ||
        dwCreationDisposition == TRUNCATE_EXISTING) {
      FailWith(dwCreationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS
                                                   : ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // O_DIRECTORY makes the open fail if the folder has been replaced by something else since the
    // stat.
    flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  }

  int fd = -1;
  bool existed = false;
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      // Handled here because FailWithErrno would turn EEXIST into ERROR_ALREADY_EXISTS, while
      // CREATE_NEW reports ERROR_FILE_EXISTS.
      if (fd < 0 && errno == EEXIST) {
        FailWith(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case CREATE_ALWAYS:
      fd = OpenOrCreate(path, flags, &existed);
      // Only a file that was already there has contents to drop; a new one is empty.
      if (fd >= 0 && existed && ftruncate(fd, 0) != 0) {
        // The error is recorded before close, which may change errno.
        FailWithErrno(path);
        close(fd);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case OPEN_EXISTING:
      fd = open(path.c_str(), flags);
      break;
    case OPEN_ALWAYS:
      fd = OpenOrCreate(path, flags, &existed);
      break;
    case TRUNCATE_EXISTING:
      // Emptying a file needs write access, so a read-only request is refused before the file is
      // touched.
      if (!writes) {
        FailWith(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      fd = open(path.c_str(), flags | O_TRUNC);
      break;
    default:
      FailWith(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // errno still comes from the open in the switch; do not put a call between them.
  if (fd < 0) {
    FailWithErrno(path);
    return INVALID_HANDLE_VALUE;
  }
  const bool delete_on_close = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
  if (delete_on_close) {
    // A read-only file cannot be given up for deletion, as DeleteFileW.
    struct stat opened;
    // Checked on the open descriptor, so it is the file really opened that is judged. No
    // FileObject owns fd yet, which is why this path closes it by hand.
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        !(opened.st_mode & S_IWUSR)) {
      close(fd);
      FailWith(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
  }
  // From here the FileObject owns fd and its destructor closes it. The path is passed on only for
  // delete-on-close.
  HANDLE handle = HandleTable::Get().Insert(
      std::make_shared<FileObject>(fd, delete_on_close ? path : std::string()));
  if (!handle)
    return INVALID_HANDLE_VALUE;  // The table set the last error.
  bool reports_existing = dwCreationDisposition == CREATE_ALWAYS ||
                          dwCreationDisposition == OPEN_ALWAYS;
  // Set on success as well. OPEN_ALWAYS on an existing file returns a good handle with
  // ERROR_ALREADY_EXISTS, while OPEN_EXISTING on the same file gives ERROR_SUCCESS.
  SetLastError(reports_existing && existed ? ERROR_ALREADY_EXISTS
                                           : ERROR_SUCCESS);
  return handle;
}

// Repeats read until the count is met or the file ends, so a short read is not passed on as such.
// With 10 bytes left and 16 asked for, it returns TRUE with a count of 10; at the end of the file,
// TRUE with 0.
BOOL WINAPI ReadFile(HANDLE hFile,
                     LPVOID lpBuffer,
                     DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  // Cleared first, so the early failures below report zero bytes.
  if (lpNumberOfBytesRead)
    *lpNumberOfBytesRead = 0;
  // Overlapped requests are not supported. A null buffer is accepted only with a count of zero.
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead))
    return FailWith(ERROR_INVALID_PARAMETER);
  // Holding the shared_ptr keeps the descriptor open through the loop, even if another thread
  // closes the handle meanwhile.
  std::shared_ptr<FileObject> file = LookupFile(hFile);
  if (!file)
    return FALSE;
  char* out = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(file->fd(), out + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      // A signal arrived before any data was read; the same read is simply made again.
      if (errno == EINTR)
        continue;
      // Bytes read before the error are already in the buffer, so their count is reported along
      // with the failure.
      if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
      return FailWithErrno();
    }
    if (n == 0)
      break;  // End of file.
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead)
    *lpNumberOfBytesRead = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile,
                      LPCVOID lpBuffer,
                      DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten)
    *lpNumberOfBytesWritten = 0;
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite))
    return FailWith(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FileObject> file = LookupFile(hFile);
  if (!file)
    return FALSE;
  const char* in = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  // write may take only part of the buffer, so the loop goes on from the first byte not yet
  // written.
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(file->fd(), in + done, nNumberOfBytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      // Tells the caller how much reached the file before the error.
      if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
      return FailWithErrno();
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten)
    *lpNumberOfBytesWritten = done;
  return TRUE;
}

// Has two forms. With a high part the distance is a full 64-bit number; without one it is a signed
// 32-bit number and the result must fit in the returned DWORD.
DWORD WINAPI SetFilePointer(HANDLE hFile,
                            LONG lDistanceToMove,
                            PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
  int64_t distance = lDistanceToMove;
  int64_t limit = INT64_MAX;
  if (lpDistanceToMoveHigh) {
    // The low half is taken as unsigned, or its sign would spread over the high half. High -1 with
    // low -10 becomes 0xFFFFFFFFFFFFFFF6, which is -10.
    distance = static_cast<int64_t>(
        static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh))
            << 32 |
        static_cast<uint32_t>(lDistanceToMove));
  } else {
    // Gives 0xFFFFFFFE: the largest position that fits in 32 bits and is not the failure value.
    limit = static_cast<int64_t>(INVALID_SET_FILE_POINTER) - 1;
  }
  int64_t position = 0;
  if (!Seek(hFile, distance, dwMoveMethod, limit, &position))
    return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh)
    *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  DWORD low = static_cast<DWORD>(position);
  // With a high part, a good position such as 0x1FFFFFFFF has a low half equal to the failure
  // value. Clearing the last error lets the caller tell the two apart.
  if (low == INVALID_SET_FILE_POINTER)
    SetLastError(NO_ERROR);
  return low;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile,
                             LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  int64_t position = 0;
  if (!Seek(hFile, liDistanceToMove.QuadPart, dwMoveMethod, INT64_MAX,
            &position))
    return FALSE;
  // The new position is optional. A distance of 0 with FILE_CURRENT reads the position without
  // moving it.
  if (lpNewFilePointer)
    lpNewFilePointer->QuadPart = position;
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  if (!lpFileSize)
    return FailWith(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FileObject> file = LookupFile(hFile);
  if (!file)
    return FALSE;
  struct stat info;
  if (fstat(file->fd(), &info) != 0)
    return FailWithErrno();
  // A folder's st_size is a detail of the file system, so folders report 0.
  lpFileSize->QuadPart = S_ISDIR(info.st_mode) ? 0 : info.st_size;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size))
    return INVALID_FILE_SIZE;
  // A size of 0x100000005 gives high 1 and low 5. Without the high pointer the upper half is lost.
  if (lpFileSizeHigh)
    *lpFileSizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
  DWORD low = static_cast<DWORD>(size.QuadPart);
  // A file of 0xFFFFFFFF bytes returns the same value as a failure; NO_ERROR marks it as a real
  // size.
  if (low == INVALID_FILE_SIZE)
    SetLastError(NO_ERROR);
  return low;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  std::shared_ptr<FileObject> file = LookupFile(hFile);
  if (!file)
    return FALSE;
  off_t position = lseek(file->fd(), 0, SEEK_CUR);
  // Cuts or extends the file to the current position. With 100 bytes and the position at 150, the
  // 50 added bytes read as zero.
  if (position < 0 || ftruncate(file->fd(), position) != 0)
    return FailWithErrno();
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  std::shared_ptr<FileObject> file = LookupFile(hFile);
  if (!file)
    return FALSE;
  if (fsync(file->fd()) != 0)
    return FailWithErrno();
  return TRUE;
}

}  // extern "C"
