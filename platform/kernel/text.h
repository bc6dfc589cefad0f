// Small text helpers of the kernel area (internal): UTF-8 <-> wide (UTF-32)
// without a locale, for names, the environment and debug output.

#ifndef PLATFORM_KERNEL_TEXT_H_
#define PLATFORM_KERNEL_TEXT_H_

#include <stddef.h>

#include <string>

namespace platform {
namespace kernel {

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
