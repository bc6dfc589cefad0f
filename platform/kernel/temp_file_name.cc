/*
 * Builds a temporary file name from a folder, at most three prefix characters, a hexadecimal
 * number and ".TMP". A nonzero uUnique only formats the name and leaves the disk alone. Zero tries
 * successive numbers until one new, empty file can be created, and that file stays on disk for the
 * caller.
 */
#include "platform/temp_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/kernel/files_internal.h"

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName,
                             LPCWSTR lpPrefixString,
                             UINT uUnique,
                             LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring folder(lpPathName);
  if (!folder.empty() && folder.back() != L'/')
    folder.push_back(L'/');
  std::wstring prefix = lpPrefixString ? lpPrefixString : L"";
  if (prefix.size() > 3)
    prefix.resize(3);
  // Unique numbers are 16 bits wide; start from the time and the process so
  // that two processes rarely try the same names.
  UINT number = uUnique & 0xFFFF;
  const bool create = uUnique == 0;
  UINT first = static_cast<UINT>((time(nullptr) ^ getpid()) & 0xFFFF);
  for (UINT attempt = 0; attempt < 0x10000; ++attempt) {
    if (create) {
      // Wraps at 16 bits: a start of 0xFFFE goes on to 0xFFFF, skips 0, then tries 1. Zero is
      // skipped because returning it means failure.
      number = (first + attempt) & 0xFFFF;
      if (number == 0)
        continue;
    }
    wchar_t suffix[16];
    swprintf(suffix, 16, L"%X.TMP", number);
    const std::wstring name = folder + prefix + suffix;
    if (name.size() + 1 > MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    if (!create) {
      name.copy(lpTempFileName, name.size());
      lpTempFileName[name.size()] = L'\0';
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    std::string native;
    if (!platform::files::ToNativePath(name.c_str(), &native))
      return 0;
    // O_EXCL makes the existence check and the creation one step, so two processes cannot both get
    // the same name.
    const int fd =
        open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      name.copy(lpTempFileName, name.size());
      lpTempFileName[name.size()] = L'\0';
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    // A taken name moves on to the next number; other errors would most likely repeat, so they end
    // the search.
    if (errno != EEXIST) {
      platform::files::FailWithErrno(native);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
