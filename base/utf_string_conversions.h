// Conversions between wide text and UTF-8. Invalid input is never dropped
// silently: every bad sequence becomes U+FFFD and the converters that report
// validity answer false.

#ifndef BASE_UTF_STRING_CONVERSIONS_H_
#define BASE_UTF_STRING_CONVERSIONS_H_

#include <stddef.h>

#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/string16.h"
#include "base/string_piece.h"

BASE_VARIANT_BEGIN

// True for a Unicode scalar value (not a surrogate, not above U+10FFFF).
inline bool IsValidCodepoint(uint32 code_point) {
  return code_point < 0xD800u ||
         (code_point > 0xDFFFu && code_point < 0x110000u);
}

// Appends one code point and returns the number of units written: 1-4 bytes
// of UTF-8; one wide unit; one UTF-16 unit or a surrogate pair.
size_t WriteUnicodeCharacter(uint32 code_point, std::string* output);
size_t WriteUnicodeCharacter(uint32 code_point, std::wstring* output);
size_t WriteUnicodeCharacter(uint32 code_point, std::u16string* output);

// Reads the code point starting at |*index| of |src| and leaves |*index| on
// its last unit. Answers false (and U+FFFD) for an invalid sequence.
bool ReadUnicodeCharacter(const char* src,
                          size_t src_len,
                          size_t* index,
                          uint32* code_point);
bool ReadUnicodeCharacter(const wchar_t* src,
                          size_t src_len,
                          size_t* index,
                          uint32* code_point);

// Wide (with surrogate pairs tolerated) to UTF-8, appended to |output|.
bool ConvertUTF16ToUTF8(const wchar_t* src,
                        size_t src_len,
                        std::string* output);

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output);
std::string WideToUTF8(const std::wstring& wide);
bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output);
std::wstring UTF8ToWide(const base::StringPiece& utf8);

inline std::string UTF16ToUTF8(const string16& utf16) {
  return WideToUTF8(utf16);
}
inline string16 UTF8ToUTF16(const base::StringPiece& utf8) {
  return UTF8ToWide(utf8);
}

// UTF-16 strings for the places that count 16-bit units.
std::u16string WideToUTF16String(const std::wstring& wide);
std::wstring UTF16StringToWide(const std::u16string& utf16);

// Each byte widened to one unit; the input is expected to be ASCII.
std::wstring ASCIIToWide(const base::StringPiece& ascii);
inline string16 ASCIIToUTF16(const base::StringPiece& ascii) {
  return ASCIIToWide(ascii);
}
// The low 8 bits of each unit; the input is expected to be ASCII.
std::string WideToASCII(const std::wstring& wide);
inline std::string UTF16ToASCII(const string16& utf16) {
  return WideToASCII(utf16);
}

BASE_VARIANT_END

#endif  // BASE_UTF_STRING_CONVERSIONS_H_
