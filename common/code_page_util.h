// Conversions between the program's wide text and the code pages it meets
// at its borders: UTF-8, GBK (code page 936) and the ANSI code page. A
// character the target page can't hold becomes that page's default
// character; an empty input gives an empty output.

#ifndef COMMON_CODE_PAGE_UTIL_H_
#define COMMON_CODE_PAGE_UTIL_H_

#include <string>

std::string WideToGbk(const std::wstring& text);
std::wstring MultiByte936ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string GbkToUtf8(const std::string& text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);
// The sort form of a name: its ANSI bytes with control characters escaped
// ("\\n", "\\t", "\\xHH"; a backslash doubled) and single-byte letters
// upper-cased; the trail bytes of double-byte characters stay as they are.
std::string EscapeAnsiText(const std::wstring& text);
// WideToAnsi through a scratch buffer kept per thread (512 bytes at first,
// grown as needed), for frequent conversions.
std::string WideToAnsiShared(const std::wstring& text);

#endif  // COMMON_CODE_PAGE_UTIL_H_
