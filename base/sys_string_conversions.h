// Conversions through the system's code-page tables.

#ifndef BASE_SYS_STRING_CONVERSIONS_H_
#define BASE_SYS_STRING_CONVERSIONS_H_

#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/string_piece.h"

BASE_VARIANT_BEGIN

namespace base {

// The needed length is asked for first, then the text is converted into a
// string of exactly that length. An empty input, or a failed conversion,
// gives an empty result.
std::string SysWideToMultiByte(const std::wstring& wide, uint32 code_page);
std::wstring SysMultiByteToWide(const StringPiece& mb, uint32 code_page);

// The ANSI code page (936 here) and UTF-8.
std::string SysWideToNativeMB(const std::wstring& wide);
std::wstring SysNativeMBToWide(const StringPiece& native_mb);
std::string SysWideToUTF8(const std::wstring& wide);
std::wstring SysUTF8ToWide(const StringPiece& utf8);

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_SYS_STRING_CONVERSIONS_H_
