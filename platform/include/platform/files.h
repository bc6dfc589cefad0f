// File and folder calls of the platform layer (rules: platform/DESIGN.md).
//
// Notes on this platform:
// - Paths are POSIX paths with "/" (no drive letters); wide text is encoded
//   to UTF-8 for the file system. File names that are not valid UTF-8 come
//   back from FindFirstFileW/FindNextFileW with each bad byte as a code point
//   U+DC80..U+DCFF, which encode back to the same byte, so every name found
//   can be opened again.
// - File handles come from the layer's checked handle table: CloseHandle
//   closes them; FindClose closes find handles.
// - Share modes are accepted and not enforced (POSIX has no mandatory
//   locks); overlapped I/O is not provided (a non-NULL OVERLAPPED fails with
//   ERROR_INVALID_PARAMETER).
// - Attributes: FILE_ATTRIBUTE_DIRECTORY from the file type;
//   FILE_ATTRIBUTE_READONLY is the absence of the owner's write permission
//   (SetFileAttributesW changes the write permissions); HIDDEN is reported
//   for names starting with "." and, like SYSTEM, ARCHIVE and TEMPORARY, can
//   be set: those bits are kept in the extended attribute
//   "user.platform.attributes" (ERROR_NOT_SUPPORTED where the file system
//   has none).
// - A symbolic link answers for itself, as a reparse point does on the
//   platform: FILE_ATTRIBUTE_REPARSE_POINT, plus FILE_ATTRIBUTE_DIRECTORY when
//   it leads to a folder; sizes and times are those of its target (of the
//   link when the target is missing). DeleteFileW removes a link, never its
//   target.
// - Times are FILETIMEs (100 ns since 1601-01-01 UTC); the creation time is
//   the file's birth time where the file system records it, else its last
//   status change.

#ifndef PLATFORM_FILES_H_
#define PLATFORM_FILES_H_

#include "platform/errors.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Error codes of the file calls not in errors.h.
#ifndef ERROR_NOT_SAME_DEVICE
#define ERROR_NOT_SAME_DEVICE 17L
#endif
#ifndef ERROR_WRITE_PROTECT
#define ERROR_WRITE_PROTECT 19L
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_CANT_RESOLVE_FILENAME
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif

#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#endif

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// Accepted. FILE_FLAG_BACKUP_SEMANTICS opens a folder; with
// FILE_FLAG_DELETE_ON_CLOSE the file is removed once the last handle of this
// process to it (other opens of the same file included) closes, and a
// read-only file fails with ERROR_ACCESS_DENIED. The others are hints.
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

typedef enum _GET_FILEEX_INFO_LEVELS {
  GetFileExInfoStandard,
  GetFileExMaxInfoLevel
} GET_FILEEX_INFO_LEVELS;

typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

// ---------------------------------------------------------------------------
// Open files.

// dwCreationDisposition: CREATE_NEW fails with ERROR_FILE_EXISTS when the
// file exists; CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and
// set the last error to ERROR_ALREADY_EXISTS (else ERROR_SUCCESS);
// OPEN_EXISTING and TRUNCATE_EXISTING fail with ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND when the folder is missing). A folder opens only with
// FILE_FLAG_BACKUP_SEMANTICS (else ERROR_ACCESS_DENIED). Failure:
// INVALID_HANDLE_VALUE.
PLATFORM_EXPORT HANDLE WINAPI
CreateFileW(LPCWSTR lpFileName,
            DWORD dwDesiredAccess,
            DWORD dwShareMode,
            LPSECURITY_ATTRIBUTES lpSecurityAttributes,
            DWORD dwCreationDisposition,
            DWORD dwFlagsAndAttributes,
            HANDLE hTemplateFile);
// Reading at the end of the file succeeds with 0 bytes read.
PLATFORM_EXPORT BOOL WINAPI ReadFile(HANDLE hFile,
                                     LPVOID lpBuffer,
                                     DWORD nNumberOfBytesToRead,
                                     LPDWORD lpNumberOfBytesRead,
                                     LPOVERLAPPED lpOverlapped);
// Writes everything or fails (ERROR_DISK_FULL, ...); *lpNumberOfBytesWritten
// tells how much reached the file either way.
PLATFORM_EXPORT BOOL WINAPI WriteFile(HANDLE hFile,
                                      LPCVOID lpBuffer,
                                      DWORD nNumberOfBytesToWrite,
                                      LPDWORD lpNumberOfBytesWritten,
                                      LPOVERLAPPED lpOverlapped);
// Without lpDistanceToMoveHigh the distance is a signed 32-bit value and a
// new position at or above 4 GiB - 1 fails with ERROR_INVALID_PARAMETER.
// Returns the low part of the new position, or INVALID_SET_FILE_POINTER with
// the last error set (ERROR_NEGATIVE_SEEK before the start); a successful
// move whose low part equals INVALID_SET_FILE_POINTER sets NO_ERROR.
PLATFORM_EXPORT DWORD WINAPI SetFilePointer(HANDLE hFile,
                                            LONG lDistanceToMove,
                                            PLONG lpDistanceToMoveHigh,
                                            DWORD dwMoveMethod);
PLATFORM_EXPORT BOOL WINAPI SetFilePointerEx(HANDLE hFile,
                                             LARGE_INTEGER liDistanceToMove,
                                             PLARGE_INTEGER lpNewFilePointer,
                                             DWORD dwMoveMethod);
PLATFORM_EXPORT DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
PLATFORM_EXPORT BOOL WINAPI GetFileSizeEx(HANDLE hFile,
                                          PLARGE_INTEGER lpFileSize);
// Cuts or extends the file at the current position.
PLATFORM_EXPORT BOOL WINAPI SetEndOfFile(HANDLE hFile);
PLATFORM_EXPORT BOOL WINAPI FlushFileBuffers(HANDLE hFile);

// ---------------------------------------------------------------------------
// Attributes.

PLATFORM_EXPORT DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
PLATFORM_EXPORT BOOL WINAPI
GetFileAttributesExW(LPCWSTR lpFileName,
                     GET_FILEEX_INFO_LEVELS fInfoLevelId,
                     LPVOID lpFileInformation);
PLATFORM_EXPORT BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName,
                                               DWORD dwFileAttributes);

// ---------------------------------------------------------------------------
// Copy, move, delete, folders.

// The copy is written beside the target and renamed into place, so the
// target is never left half-written. bFailIfExists: ERROR_FILE_EXISTS when
// the target exists. A read-only target fails with ERROR_ACCESS_DENIED. The
// last-write time is copied.
PLATFORM_EXPORT BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName,
                                      LPCWSTR lpNewFileName,
                                      BOOL bFailIfExists);
// Renames; without MOVEFILE_REPLACE_EXISTING an existing target fails with
// ERROR_ALREADY_EXISTS. Across file systems a file is copied and the source
// deleted when MOVEFILE_COPY_ALLOWED is given (else ERROR_NOT_SAME_DEVICE);
// a folder fails with ERROR_NOT_SAME_DEVICE.
PLATFORM_EXPORT BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName,
                                        LPCWSTR lpNewFileName,
                                        DWORD dwFlags);
// MoveFileExW with MOVEFILE_COPY_ALLOWED.
PLATFORM_EXPORT BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName,
                                      LPCWSTR lpNewFileName);
// A read-only file fails with ERROR_ACCESS_DENIED, as does a folder.
PLATFORM_EXPORT BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
// ERROR_ALREADY_EXISTS when the path exists; ERROR_PATH_NOT_FOUND when the
// parent folder is missing.
PLATFORM_EXPORT BOOL WINAPI
CreateDirectoryW(LPCWSTR lpPathName,
                 LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// ERROR_DIR_NOT_EMPTY for a folder with entries, ERROR_DIRECTORY for a file.
PLATFORM_EXPORT BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);

// ---------------------------------------------------------------------------
// Folder enumeration. The pattern's last component may hold '*' and '?',
// matched without regard to ASCII case ("*.*" matches every name); the
// entries "." and ".." are listed like any other. No match:
// ERROR_FILE_NOT_FOUND; missing folder: ERROR_PATH_NOT_FOUND; end of the
// listing: FindNextFileW fails with ERROR_NO_MORE_FILES.
PLATFORM_EXPORT HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName,
                                             LPWIN32_FIND_DATAW lpFindFileData);
PLATFORM_EXPORT BOOL WINAPI FindNextFileW(HANDLE hFindFile,
                                          LPWIN32_FIND_DATAW lpFindFileData);
PLATFORM_EXPORT BOOL WINAPI FindClose(HANDLE hFindFile);

// ---------------------------------------------------------------------------
// Paths and volumes.

// $TMPDIR (or "/tmp") with a trailing "/". Returns the length without the
// terminator, or the size needed (terminator included) when the buffer is
// too small.
PLATFORM_EXPORT DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// The absolute form of the path (relative to the current folder), with "."
// and ".." resolved as text. Same return convention as GetTempPathW;
// *lpFilePart points at the last component (NULL when the path ends in "/").
PLATFORM_EXPORT DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName,
                                              DWORD nBufferLength,
                                              LPWSTR lpBuffer,
                                              LPWSTR* lpFilePart);
PLATFORM_EXPORT BOOL WINAPI
GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName,
                    PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                    PULARGE_INTEGER lpTotalNumberOfBytes,
                    PULARGE_INTEGER lpTotalNumberOfFreeBytes);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_FILES_H_
