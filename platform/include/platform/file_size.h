// The size of a file by path, for callers that ask it of many files (an
// import of a music folder asks it of every file it adds).

#ifndef PLATFORM_FILE_SIZE_H_
#define PLATFORM_FILE_SIZE_H_

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The size as GetFileAttributesExW gives it (0 for a folder; a link's
// target's, or the link's own when the target is missing), from one status
// read: without the stored attributes and the birth time that call reads
// besides. Fails as it does, with the last error set.
PLATFORM_EXPORT BOOL PlatformGetFileSize(LPCWSTR lpFileName,
                                         ULONGLONG* lpFileSize);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_FILE_SIZE_H_
