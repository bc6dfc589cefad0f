/*
 * Turns a path back into its bytes on disk and, if any were escaped, opens the file so it can be
 * named in plain ASCII.
 */
#include "core/songcenter/openable_name.h"

#include <fcntl.h>
#include <unistd.h>

#include "base/utf_string_conversions.h"

std::string NativeFileName(const std::wstring& path, bool* escaped) {
  std::string native;
  bool any = false;
  for (wchar_t c : path) {
    if (c >= 0xDC80 && c <= 0xDCFF) {
      // U+DCE9 becomes byte 0xE9.
      native.push_back(static_cast<char>(c - 0xDC00));
      any = true;
    } else {
      native += WideToUTF8(std::wstring(1, c));
    }
  }
  if (escaped)
    *escaped = any;
  return native;
}

OpenableName::OpenableName(const std::wstring& path) : name_(path) {
  bool escaped = false;
  const std::string native = NativeFileName(path, &escaped);
  if (!escaped)
    return;
  fd_ = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  // After a failed open the name stays the path as given.
  if (fd_ >= 0)
    name_ = L"/proc/self/fd/" + std::to_wstring(fd_);
}

OpenableName::~OpenableName() {
  // Closing ends the /proc name, so this object must outlive its use.
  if (fd_ >= 0)
    close(fd_);
}
