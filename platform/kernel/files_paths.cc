// The temporary folder, full path names and free space.

#include <errno.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/files_internal.h"

using platform::files::FailWith;
using platform::files::FailWithErrno;

namespace {

// Copies |text| out with the platform's convention: the length without the
// terminator, or the size needed with it when the buffer is short.
DWORD CopyOut(const std::wstring& text, DWORD buffer_length, LPWSTR buffer) {
  // A result below |buffer_length| means the text was copied. "/tmp/" with room for 5 returns 6
  // and writes nothing; with room for 6 it returns 5.
  if (!buffer || buffer_length < text.size() + 1)
    return static_cast<DWORD>(text.size() + 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace

extern "C" {

DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  const char* tmpdir = getenv("TMPDIR");
  // An unset and an empty TMPDIR both give "/tmp", so back() below has a character to look at.
  std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
  if (folder.back() != '/')
    folder.push_back('/');
  SetLastError(ERROR_SUCCESS);
  return CopyOut(platform::files::FromNativeName(folder), nBufferLength,
                 lpBuffer);
}

// Works on the text alone apart from getcwd(), so the named file need not exist.
DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName,
                              DWORD nBufferLength,
                              LPWSTR lpBuffer,
                              LPWSTR* lpFilePart) {
  // Cleared first, so that errors, a short buffer and a result ending in '/' all leave it NULL.
  if (lpFilePart)
    *lpFilePart = nullptr;
  if (!lpFileName || !*lpFileName) {
    FailWith(ERROR_INVALID_NAME);
    return 0;
  }
  std::wstring input = lpFileName;
  if (input[0] != L'/') {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
      // ERANGE means the buffer was too small, and it doubles from 4096 until the folder fits.
      if (errno != ERANGE) {
        FailWithErrno();
        return 0;
      }
      cwd.resize(cwd.size() * 2);
    }
    input =
        platform::files::FromNativeName(std::string(cwd.data())) + L"/" + input;
  }
  // Resolve "." and ".." as text, as the platform does.
  std::vector<std::wstring> parts;
  size_t start = 0;
  // Noted here because splitting drops empty pieces, and with them the final slash.
  bool trailing_slash = input.back() == L'/';
  while (start <= input.size()) {
    size_t slash = input.find(L'/', start);
    if (slash == std::wstring::npos)
      slash = input.size();
    std::wstring part = input.substr(start, slash - start);
    if (part == L"..") {
      // ".." at the root has nothing to remove and is ignored, so "/../.." ends as "/".
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::wstring full;
  for (const std::wstring& part : parts)
    full += L"/" + part;
  if (full.empty() || trailing_slash)
    full += L"/";
  DWORD result = CopyOut(full, nBufferLength, lpBuffer);
  // A result below the buffer size proves that |lpBuffer| was filled. For "/x/y.z" the last slash
  // is at 2, so the file part starts at 3.
  if (lpFilePart && result < nBufferLength && full.back() != L'/')
    *lpFilePart = lpBuffer + full.find_last_of(L'/') + 1;
  return result;
}

BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName,
                                PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes,
                                PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  // A NULL or empty name asks about the current folder.
  std::string path = ".";
  if (lpDirectoryName && *lpDirectoryName &&
      !platform::files::ToNativePath(lpDirectoryName, &path))
    return FALSE;
  struct statvfs info;
  if (statvfs(path.c_str(), &info) != 0)
    return FailWithErrno(path);
  // statvfs() counts blocks in f_frsize units. The 64-bit type keeps the products from overflowing
  // where the fields are narrower.
  uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
  if (lpFreeBytesAvailableToCaller)
    lpFreeBytesAvailableToCaller->QuadPart = unit * info.f_bavail;
  if (lpTotalNumberOfBytes)
    lpTotalNumberOfBytes->QuadPart = unit * info.f_blocks;
  if (lpTotalNumberOfFreeBytes)
    lpTotalNumberOfFreeBytes->QuadPart = unit * info.f_bfree;
  return TRUE;
}

}  // extern "C"
