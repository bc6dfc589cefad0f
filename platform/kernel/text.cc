/*
 * Converts between UTF-32 wide text and UTF-8 by hand, one code point at a time, with no state
 * kept between calls. Both directions replace what they cannot convert and carry on, so bad input
 * never stops them; only the decoder can report it, through its flag.
 */
#include "platform/kernel/text.h"

#include <stdint.h>

namespace platform {
namespace kernel {

std::string WideToUtf8(const wchar_t* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (!IsUnicodeScalar(c))
      c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+4F60 gives 0xE0 | 4, 0x80 | 0x3D and 0x80 | 0x20, that is E4 BD A0.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring Utf8ToWide(const char* text, size_t length, bool* valid) {
  std::wstring out;
  out.reserve(length);
  bool ok = true;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    int need;
    uint32_t c;
    unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // C0 and C1 are left out: they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      c = b & 0x0F;
      // A second byte below A0 would spell a value under U+0800, which is overlong.
      if (b == 0xE0)
        lo = 0xA0;
      if (b == 0xED)
        hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      c = b & 0x07;
      // Below 90 the value would be under U+10000; after F4, above 8F, it would pass U+10FFFF.
      if (b == 0xF0)
        lo = 0x90;
      if (b == 0xF4)
        hi = 0x8F;
    } else {
      out += L'\xFFFD';
      ok = false;
      ++i;
      continue;
    }
    size_t j = i + 1;
    int got = 0;
    while (got < need && j < length) {
      unsigned char t = s[j];
      unsigned char tlo = got == 0 ? lo : 0x80;
      unsigned char thi = got == 0 ? hi : 0xBF;
      if (t < tlo || t > thi)
        break;
      c = (c << 6) | (t & 0x3F);
      ++j;
      ++got;
    }
    if (got < need) {
      out += L'\xFFFD';  // one replacement per maximal invalid subpart
      ok = false;
      // The byte that broke the sequence is not consumed: C3 28 gives U+FFFD and then '('.
      i = j;
      continue;
    }
    out += static_cast<wchar_t>(c);
    i = j;
  }
  if (valid)
    *valid = ok;
  return out;
}

}  // namespace kernel
}  // namespace platform
