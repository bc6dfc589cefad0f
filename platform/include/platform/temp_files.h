// Unique temporary file names (the files area's GetTempFileNameW), kept in a
// header of its own so that the widely included files.h stays unchanged.

#ifndef PLATFORM_TEMP_FILES_H_
#define PLATFORM_TEMP_FILES_H_

#include "platform/errors.h"
#include "platform/types.h"

#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A file name in |lpPathName|: the first three characters of the prefix, a
// hexadecimal number and ".TMP", copied to |lpTempFileName| (MAX_PATH
// characters). With |uUnique| 0 the number is chosen so that the file does
// not exist yet and the file is created empty; otherwise the name is only
// formed. Returns the number, or 0 on failure (last error set).
PLATFORM_EXPORT UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName,
                                             LPCWSTR lpPrefixString,
                                             UINT uUnique,
                                             LPWSTR lpTempFileName);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_TEMP_FILES_H_
