/*
 * Converts text between wide strings and a code page. Both directions pass the input's length
 * explicitly, so embedded null characters are converted like any others and no terminator is
 * counted. The four named helpers only fix the code page and hand on the result, including the
 * empty one after a failure.
 */
#include "base/sys_string_conversions.h"

#include "base/base_variant.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {

std::string SysWideToMultiByte(const std::wstring& wide, uint32 code_page) {
  int wide_length = static_cast<int>(wide.length());
  // The system call treats a zero length as an error, so empty input returns early.
  if (wide_length == 0)
    return std::string();
  int charcount = WideCharToMultiByte(code_page, 0, wide.data(), wide_length,
                                      nullptr, 0, nullptr, nullptr);
  if (charcount <= 0)
    return std::string();
  std::string mb(static_cast<size_t>(charcount), '\0');
  // A count that differs from the measured one discards the whole buffer, so no partly filled text
  // gets out.
  if (WideCharToMultiByte(code_page, 0, wide.data(), wide_length, &mb[0],
                          charcount, nullptr, nullptr) != charcount) {
    return std::string();
  }
  return mb;
}

std::wstring SysMultiByteToWide(const StringPiece& mb, uint32 code_page) {
  int mb_length = static_cast<int>(mb.length());
  if (mb_length == 0)
    return std::wstring();
  // Counts wide characters, not bytes: the two UTF-8 bytes C3 A9 give 1.
  int charcount =
      MultiByteToWideChar(code_page, 0, mb.data(), mb_length, nullptr, 0);
  if (charcount <= 0)
    return std::wstring();
  std::wstring wide(static_cast<size_t>(charcount), L'\0');
  if (MultiByteToWideChar(code_page, 0, mb.data(), mb_length, &wide[0],
                          charcount) != charcount) {
    return std::wstring();
  }
  return wide;
}

std::string SysWideToNativeMB(const std::wstring& wide) {
  return SysWideToMultiByte(wide, CP_ACP);
}

std::wstring SysNativeMBToWide(const StringPiece& native_mb) {
  return SysMultiByteToWide(native_mb, CP_ACP);
}

std::string SysWideToUTF8(const std::wstring& wide) {
  return SysWideToMultiByte(wide, CP_UTF8);
}

std::wstring SysUTF8ToWide(const StringPiece& utf8) {
  return SysMultiByteToWide(utf8, CP_UTF8);
}

}  // namespace base

BASE_VARIANT_END
