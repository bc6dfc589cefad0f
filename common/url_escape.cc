/*
 * Turns bytes into "%XX" escapes in two styles: a strict one that keeps only ASCII letters and
 * digits, and a form style that keeps some marks too and writes a space as '+'. Both work byte by
 * byte, so one UTF-8 character outside ASCII becomes several escapes. The string versions reserve
 * three characters per byte, the worst case.
 */
#include "common/url_escape.h"

#include <string.h>

#include <vector>

#include "common/code_page_util.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Written as ranges so that the locale plays no part and bytes from 0x80 up are never kept.
bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string PercentEscapeNonAlnum(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15: 0xE4 gives the digits 14
  // and 4, "%E4". A negative char would index before the table.
  for (unsigned char c : text) {
    if (IsAsciiAlnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  return out;
}

std::wstring ToUtf8UrlEscaped(const std::wstring& text) {
  std::string escaped = PercentEscapeNonAlnum(WideToUtf8(text));
  // The escaped text is pure ASCII, so widening it character by character loses nothing.
  return std::wstring(escaped.begin(), escaped.end());
}

size_t UrlEscape(const char* input, char* output, size_t capacity) {
  if (!output || capacity == 0)
    return 0;
  size_t length = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(input);
       p && *p; ++p) {
    unsigned char c = *p;
    bool plain = IsAsciiAlnum(c) || strchr("-_.!~*'", c) != nullptr;
    size_t need = (plain || c == ' ') ? 1 : 3;
    // The 1 keeps room for the terminating NUL, and an escape is written whole or not at all. With
    // "a&b" and a capacity of 5, "%26" fits after "a" (1 + 3 + 1 = 5), but "b" would need 4 + 1 +
    // 1 = 6.
    if (length + need + 1 > capacity)
      break;  // never past the buffer, whatever the caller sized
    if (c == ' ') {
      output[length++] = '+';
    } else if (plain) {
      output[length++] = static_cast<char>(c);
    } else {
      output[length++] = '%';
      output[length++] = kHexDigits[c >> 4];
      output[length++] = kHexDigits[c & 15];
    }
  }
  output[length] = '\0';
  return length;
}

std::string UrlEscapeString(const std::string& text) {
  std::vector<char> buffer(text.size() * 3 + 1);
  size_t length = UrlEscape(text.c_str(), buffer.data(), buffer.size());
  return std::string(buffer.data(), length);
}
