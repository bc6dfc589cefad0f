// Small text helpers of the kernel area (internal): UTF-8 <-> wide (UTF-32)
// without a locale, for names, the environment and debug output.

#ifndef PLATFORM_KERNEL_TEXT_H_
#define PLATFORM_KERNEL_TEXT_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "platform/kernel.h"

namespace platform {
namespace kernel {

// False for surrogates and values above U+10FFFF, which no encoding carries.
inline bool IsUnicodeScalar(uint32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// How a conversion call answers with its result |out| and the caller's
// buffer of |capacity| units: the units needed when |capacity| is 0, else
// the units copied; 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit
// (ERROR_INVALID_PARAMETER when no int can count them).
template <typename Char>
int AnswerConverted(const std::basic_string<Char>& out,
                    Char* buffer,
                    int capacity) {
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(out.size());
  if (capacity == 0)
    return needed;
  if (needed > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (needed > 0)
    memcpy(buffer, out.data(), out.size() * sizeof(Char));
  return needed;
}

// Invalid code points (surrogates, above U+10FFFF) become U+FFFD.
std::string WideToUtf8(const wchar_t* text, size_t length);
inline std::string WideToUtf8(const std::wstring& text) {
  return WideToUtf8(text.data(), text.size());
}
// Each maximal invalid subpart becomes U+FFFD; *valid (if given) tells
// whether the input was valid UTF-8.
std::wstring Utf8ToWide(const char* text, size_t length, bool* valid = nullptr);
inline std::wstring Utf8ToWide(const std::string& text) {
  return Utf8ToWide(text.data(), text.size());
}

}  // namespace kernel
}  // namespace platform

#endif  // PLATFORM_KERNEL_TEXT_H_
