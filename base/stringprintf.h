// printf-style formatting with the system's own conventions, the same for
// narrow and wide formats:
// - in a wide format "%s" and "%c" take wide text ("%hs"/"%S"/"%hc"/"%C"
//   narrow); in a narrow format they take narrow text ("%ls"/"%ws"/"%S"/
//   "%lc"/"%C" wide). Text crossing widths is converted as UTF-8;
// - "%ld"/"%lu"/"%lx" take 32-bit values (LONG, DWORD), "%I64d"/"%lld"
//   64-bit ones, "%Id"/"%Iu"/"%zu" pointer-sized ones;
// - "%p" prints the address in upper-case hexadecimal, zero-padded;
// - a null text pointer prints "(null)"; "%n" is refused.
// A malformed format, or a result of 32 MiB or more, appends nothing.

#ifndef BASE_STRINGPRINTF_H_
#define BASE_STRINGPRINTF_H_

#include <stdarg.h>

#include <string>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

std::string StringPrintf(const char* format, ...);
std::wstring StringPrintf(const wchar_t* format, ...);

std::string StringPrintV(const char* format, va_list ap);
std::wstring StringPrintV(const wchar_t* format, va_list ap);

// Replaces |*dst| with the formatted text and returns it.
const std::string& SStringPrintf(std::string* dst, const char* format, ...);
const std::wstring& SStringPrintf(std::wstring* dst,
                                  const wchar_t* format,
                                  ...);

void StringAppendF(std::string* dst, const char* format, ...);
void StringAppendF(std::wstring* dst, const wchar_t* format, ...);

void StringAppendV(std::string* dst, const char* format, va_list ap);
void StringAppendV(std::wstring* dst, const wchar_t* format, va_list ap);

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_STRINGPRINTF_H_
